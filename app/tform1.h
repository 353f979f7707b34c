#pragma once

#include "app/programinfo.h"
#include "chart/chartstate.h"
#include "chart/readout.h"
#include "chart/renderer.h"
#include "settings/registry.h"
#include "settings/settingsstore.h"

#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPushButton;

namespace kelvara {

class ChartSound;
class ColorBox;
class DatePicker;
class ImageView;
class ScrollBar;
class StatusBar;
class TForm2;
class TrackBar;

// The main window: builds its controls, wires their events, runs the start-up sequence and asks
// the close query on every way out. Each handler runs through guarded(), so an error that escapes
// one becomes the error report and the next event is handled as usual.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // The current date picker's designed value, shown until the start-up puts today in: 31 August
    // 2005, 17:14:52.
    static constexpr DateTime DesignedCurrent = 38595.718658669;
    // Builds the window at the screen's scale, runs FormCreate with the settings of the given
    // registry, and creates the hidden period dialog; the window stays hidden.
    explicit TForm1(std::unique_ptr<Registry> registry = createUserRegistry(), QWidget *parent = nullptr);
    ~TForm1() override;

    // The controls, by their designer names.
    DatePicker *DateTimePicker1;
    DatePicker *DateTimePicker2;
    ImageView *Image1;
    ColorBox *ColorBox1;
    ColorBox *ColorBox2;
    ColorBox *ColorBox3;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    QPushButton *Button2;
    QLabel *Label4;
    QLabel *Label5;
    QLabel *Label6;
    ColorBox *ColorBox4;
    QPushButton *BitBtn1;
    TrackBar *TrackBar1;
    TrackBar *TrackBar2;
    QObject *ActionList1;
    QAction *Redraw;
    ScrollBar *ScrollBar1;
    QLabel *Label7;
    QLabel *Label8;
    ColorBox *ColorBox5;
    QPushButton *Button1;
    StatusBar *StatusBar1;

    // The period dialog, owned by this window and hidden between openings.
    TForm2 *Form2 = nullptr;

    // Event handlers. Each may throw; the wiring reports what escapes.
    void Button2Click(QObject *Sender);
    void BitBtn1Click(QObject *Sender);
    void RedrawExecute(QObject *Sender);
    void ScrollBar1Change(QObject *Sender);
    void Button1Click(QObject *Sender);
    void Image1MouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void FormCreate(QObject *Sender);
    void FormCloseQuery(QObject *Sender, bool &CanClose);

    // Asks the close query once: true when the window may close. A failure has been reported.
    bool closeQuery();
    // The desktop session is ending: the close query runs so the settings are written.
    bool sessionEnding();
    // True once the application has been asked to terminate.
    bool terminating() const { return m_terminating; }

    ChartState &chartState() { return m_state; }
    const ChartState &chartState() const { return m_state; }
    // The control values a redraw reads, as they are now.
    ChartControls chartControls() const;

    // The chart by ear: its tones and its spoken summary, on the keys KeysDescription names.
    ChartSound *chartSound() const { return m_sound; }
    static const char *const KeysDescription;

    // Design pixels (96 dpi) in this window's logical pixels.
    int scaled(int designPixels) const;

signals:
    // A redraw finished.
    void redrawn();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void createControls();
    void wireEvents();
    void loadSettings();
    // The origin at the centre of the chart image, in the device pixels of its canvas.
    void centreOrigin();
    void placeOnDesktop();
    void terminateApplication();
    void setSizeFixed(bool fixed);
    QLabel *createLabel(const char *name, const QString &text, int left, int top);
    // "<date>: <cycleReading>" for the day `days` after the current date, as the last redraw left
    // the chart; or for the day a mouse read-out names.
    QString dayReading(std::int64_t days) const;
    QString dayReading(const CursorReadout &readout) const;
    // What assistive technology reads beyond what is shown: the day offset's caption and the
    // chart's values at its centre, as the scroll bar's description.
    void describeDayOffset();
    void createSoundKeys();

    ChartState m_state;
    ChartRenderer m_renderer;
    std::unique_ptr<Registry> m_registry;
    SettingsStore m_settings;
    qreal m_scale = 1;
    bool m_terminating = false;
    ChartSound *m_sound = nullptr;
};

// The application's main window, the first TForm1 created.
extern TForm1 *Form1;

} // namespace kelvara

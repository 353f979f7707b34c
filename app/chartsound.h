#pragma once

#include "chart/audiograph.h"
#include "chart/chartstate.h"
#include "widgets/soundoutput.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <vector>

class QWidget;

namespace kelvara {

// The chart by ear, for the main window: plays the shown days as tones, one curve after another
// with each curve's name spoken first, and says a summary of the chart in levels. It reads the
// ChartState as the last redraw left it. Everything it says goes to the screen reader.
class ChartSound : public QObject
{
    Q_OBJECT

public:
    // What a play plays: all four curves one after another, or one alone.
    enum class Choice
    {
        All,
        Physical,
        Emotional,
        Intellectual,
        Summary
    };
    // The pause after a curve's name, for the screen reader to say it before the tones.
    static constexpr int NamePauseMilliseconds = 1200;

    // `window` is what the spoken texts go out from.
    ChartSound(const ChartState &state, QWidget *window);
    ~ChartSound() override;

    bool isPlaying() const { return m_playing; }
    Choice choice() const { return m_choice; }
    int speed() const { return m_speed; }

    // Plays the chosen curves, or stops when they play.
    void togglePlay();
    void stop();
    // The next choice of curves, said.
    void chooseNext();
    void faster();
    void slower();
    // Says the summary's next level; after the last, the first again. A new chart starts at the first.
    void sayNextLevel();
    void chartChanged();

    // The summary's levels as said, for the chart as it is: what is shown; the centre day with each
    // cycle's value, direction and next critical day; the peaks and troughs shown; the critical days
    // that cycles share.
    QStringList summaryLevels() const;
    static QString choiceName(Choice choice);
    static QString curveName(Curve curve);

signals:
    // A curve's tones start, and every play ends here (also when stopped or without a device).
    void curveStarted(kelvara::Curve curve);
    void playingChanged(bool playing);
    // Everything said, as it is said.
    void said(const QString &text);

private:
    void say(const QString &text);
    void setPlaying(bool playing);
    void playNextCurve();
    void curveFinished(SoundOutput::Result result, quint64 generation);
    QString longDate(std::int64_t day) const;

    const ChartState &m_state;
    QWidget *m_window;
    SoundOutput m_output;
    QTimer m_namePause;
    std::vector<Curve> m_queue;
    Choice m_choice = Choice::All;
    int m_speed = DefaultSpeed;
    int m_level = 0;
    bool m_playing = false;
    bool m_saidNoDevice = false;
    quint64 m_generation = 0;
};

} // namespace kelvara

#include "app/tform1.h"

#include "app/chartsound.h"
#include "app/programicon.h"
#include "app/tform2.h"
#include "chart/readout.h"
#include "periods/periodset.h"
#include "widgets/accessibleevents.h"
#include "widgets/accessiblerole.h"
#include "widgets/colorbox.h"
#include "widgets/datepicker.h"
#include "widgets/designscale.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/statusbar.h"
#include "widgets/stockglyphs.h"
#include "widgets/trackbar.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QShortcut>

#include <utility>

namespace kelvara {

TForm1 *Form1 = nullptr;

const char *const TForm1::KeysDescription =
    "Ctrl+Shift+P plays the chart as sound or stops it, Escape stops it; Ctrl+Shift+C chooses the curves it "
    "plays; Ctrl+Shift+F plays faster, Ctrl+Shift+L slower; Ctrl+Shift+S says a summary of the chart, pressed "
    "again the next part";

namespace {
constexpr int ClientWidth = DesignClientWidth;
constexpr int ClientHeight = DesignClientHeight;
constexpr int StatusBarHeight = 19;
} // namespace

TForm1::TForm1(std::unique_ptr<Registry> registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(std::move(registry))
    , m_settings(*m_registry)
{
    if (!Form1)
        Form1 = this;
    setObjectName(QStringLiteral("Form1"));
    // A top-level window to assistive technology, which otherwise sees a plain pane.
    setAccessibleRole(staticMetaObject, QAccessible::Window);
    setWindowTitle(QString::fromLatin1(ProgramTitle));
    // The program sets the same icon for the whole application before it builds the window, and a
    // window without one of its own shows that; reading the pictures again would only cost time.
    if (QGuiApplication::windowIcon().isNull())
        setWindowIcon(programIcon());

    // Scaled before the start-up sequence reads the image's size; the period dialog scales alike.
    m_scale = designScale();

    // In place of an 8 pt bitmap sans font 11 pixels high.
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arial"), QStringLiteral("Helvetica")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(scaled(11));
    setFont(font);

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    setPalette(palette);
    setAutoFillBackground(true);

    createControls();
    resize(scaled(ClientWidth), scaled(ClientHeight));
    setSizeFixed(true);
    m_sound = new ChartSound(m_state, this);
    createSoundKeys();
    wireEvents();

    guarded([this] { FormCreate(this); });
    placeOnDesktop();
    Form2 = new TForm2(this);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

int TForm1::scaled(int designPixels) const
{
    return qRound(designPixels * m_scale);
}

QLabel *TForm1::createLabel(const char *name, const QString &text, int left, int top)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QString::fromLatin1(name));
    label->move(scaled(left), scaled(top));
    label->adjustSize();
    return label;
}

void TForm1::createControls()
{
    const auto place = [this](QWidget *widget, const char *name, int left, int top, int width, int height) {
        widget->setObjectName(QString::fromLatin1(name));
        widget->setGeometry(scaled(left), scaled(top), scaled(width), scaled(height));
    };

    DateTimePicker1 = new DatePicker(this);
    place(DateTimePicker1, "DateTimePicker1", 0, 24, 81, 21);
    DateTimePicker1->setValue(SettingsStore::DesignedStart);
    DateTimePicker2 = new DatePicker(this);
    place(DateTimePicker2, "DateTimePicker2", 88, 24, 81, 21);
    DateTimePicker2->setValue(DesignedCurrent);

    Image1 = new ImageView(this);
    place(Image1, "Image1", DesignChartRect.left, DesignChartRect.top, DesignChartRect.width, DesignChartRect.height);

    ColorBox1 = new ColorBox(ColorBox::Style::StandardColors, this);
    place(ColorBox1, "ColorBox1", 784, 136, 145, 22);
    const ChartColors defaults;
    ColorBox1->setColor(defaults.physical);
    ColorBox2 = new ColorBox(ColorBox::Style::StandardColors, this);
    place(ColorBox2, "ColorBox2", 784, 192, 145, 22);
    ColorBox2->setColor(defaults.emotional);
    ColorBox3 = new ColorBox(ColorBox::Style::StandardColors, this);
    place(ColorBox3, "ColorBox3", 784, 248, 145, 22);
    ColorBox3->setColor(defaults.intellectual);

    Label1 = createLabel("Label1", QStringLiteral("Physical biorythm color"), 784, 112);
    Label2 = createLabel("Label2", QStringLiteral("Emotional biorythm color"), 784, 168);
    Label3 = createLabel("Label3", QStringLiteral("Intellectual biorythm color"), 784, 224);

    Button2 = new QPushButton(QStringLiteral("&Apply and redraw"), this);
    place(Button2, "Button2", 784, 344, 145, 25);

    Label4 = createLabel("Label4", QStringLiteral("Start date"), 8, 8);
    Label5 = createLabel("Label5", QStringLiteral("Current date"), 88, 8);
    Label6 = createLabel("Label6", QStringLiteral("Background color"), 784, 56);

    ColorBox4 = new ColorBox(ColorBox::Style::StandardColors, this);
    place(ColorBox4, "ColorBox4", 784, 80, 145, 22);
    ColorBox4->setColor(defaults.background);

    BitBtn1 = new QPushButton(crossGlyph(), QStringLiteral("Quit"), this);
    place(BitBtn1, "BitBtn1", DesignQuitRect.left, DesignQuitRect.top, DesignQuitRect.width, DesignQuitRect.height);

    TrackBar1 = new TrackBar(Qt::Vertical, this);
    place(TrackBar1, "TrackBar1", 0, 232, 33, 161);
    TrackBar1->setValue(22);
    TrackBar2 = new TrackBar(Qt::Horizontal, this);
    place(TrackBar2, "TrackBar2", 328, 576, 161, 33);
    TrackBar2->setValue(2);

    ActionList1 = new QObject(this);
    ActionList1->setObjectName(QStringLiteral("ActionList1"));
    Redraw = new QAction(QStringLiteral("Redraw"), ActionList1);
    Redraw->setObjectName(QStringLiteral("Redraw"));

    ScrollBar1 = new ScrollBar(this);
    place(ScrollBar1, "ScrollBar1", 176, 24, 457, 25);

    Label7 = createLabel("Label7", QStringLiteral("Current date"), 640, 32);
    Label8 = createLabel("Label8", QStringLiteral("Summary biorythm color"), 784, 280);

    ColorBox5 = new ColorBox(ColorBox::Style::WithCustomColor, this);
    place(ColorBox5, "ColorBox5", 784, 304, 145, 22);
    ColorBox5->setColor(defaults.summary);

    Button1 = new QPushButton(QStringLiteral("Change period values"), this);
    place(Button1, "Button1", DesignPeriodsRect.left, DesignPeriodsRect.top, DesignPeriodsRect.width,
          DesignPeriodsRect.height);

    StatusBar1 = new StatusBar(scaled(150), scaled(300), this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    // The status bar keeps the system's status font rather than the window's.
    QFont statusFont = QApplication::font();
    statusFont.setResolveMask(QFont::AllPropertiesResolved);
    StatusBar1->setFont(statusFont);
    StatusBar1->setPanelText(2, QStringLiteral("Mouse cursor at"));

    // Each label names the control below it for assistive technology (the "labelled by" relation,
    // which is how a colour box is named on Linux, where its name is the current colour). No label
    // has an access key, so nothing shows.
    const std::pair<QLabel *, QWidget *> labelled[] = {
        {Label4, DateTimePicker1}, {Label5, DateTimePicker2}, {Label1, ColorBox1}, {Label2, ColorBox2},
        {Label3, ColorBox3},       {Label6, ColorBox4},       {Label8, ColorBox5},
    };
    for (const auto &[label, control] : labelled)
        label->setBuddy(control);
    // What assistive technology reads for each input control: the label above it or its caption.
    DateTimePicker1->setAccessibleName(Label4->text());
    DateTimePicker2->setAccessibleName(Label5->text());
    ColorBox1->setAccessibleName(Label1->text());
    ColorBox2->setAccessibleName(Label2->text());
    ColorBox3->setAccessibleName(Label3->text());
    ColorBox4->setAccessibleName(Label6->text());
    ColorBox5->setAccessibleName(Label8->text());
    Button1->setAccessibleName(QStringLiteral("Change period values"));
    Button2->setAccessibleName(QStringLiteral("Apply and redraw"));
    BitBtn1->setAccessibleName(QStringLiteral("Quit"));
    TrackBar1->setAccessibleName(QStringLiteral("Unit height"));
    TrackBar2->setAccessibleName(QStringLiteral("Day width"));
    ScrollBar1->setAccessibleName(QStringLiteral("Day offset"));
    Image1->setAccessibleName(QStringLiteral("Chart"));

    // No button is the window's default or cancel button.
    for (QPushButton *button : {Button1, Button2, BitBtn1}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    Image1->setFocusPolicy(Qt::NoFocus);
    StatusBar1->setFocusPolicy(Qt::NoFocus);
    QWidget *tabOrder[] = {DateTimePicker1, DateTimePicker2, ColorBox1, ColorBox2,  ColorBox3, Button2, ColorBox4,
                           BitBtn1,         TrackBar1,       TrackBar2, ScrollBar1, ColorBox5, Button1};
    for (std::size_t i = 0; i + 1 < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i], tabOrder[i + 1]);
}

void TForm1::createSoundKeys()
{
    // Keys of the whole window, whatever has the focus; the screen reader finds them in its
    // description. Ctrl+Shift with a letter: no control here takes them, and the common screen
    // readers keep to their own modifier keys.
    setAccessibleDescription(QString::fromLatin1(KeysDescription));
    const auto key = [this](QKeySequence sequence, void (ChartSound::*action)()) {
        auto *shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, m_sound, action);
        return shortcut;
    };
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &ChartSound::togglePlay);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &ChartSound::chooseNext);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &ChartSound::faster);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), &ChartSound::slower);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &ChartSound::sayNextLevel);
    // Escape belongs to the controls (a date picker's calendar, a colour list) except while the
    // chart plays.
    QShortcut *escape = key(QKeySequence(Qt::Key_Escape), &ChartSound::stop);
    escape->setEnabled(false);
    connect(m_sound, &ChartSound::playingChanged, escape, &QShortcut::setEnabled);
    // A new drawing starts the spoken summary again at its first level.
    connect(this, &TForm1::redrawn, m_sound, &ChartSound::chartChanged);
}

void TForm1::wireEvents()
{
    // A change of date, slider or day offset stops the sound first.
    connect(DateTimePicker1, &DatePicker::changed, m_sound, &ChartSound::stop);
    connect(DateTimePicker2, &DatePicker::changed, m_sound, &ChartSound::stop);
    connect(TrackBar1, &TrackBar::changed, m_sound, &ChartSound::stop);
    connect(TrackBar2, &TrackBar::changed, m_sound, &ChartSound::stop);
    connect(ScrollBar1, &ScrollBar::changed, m_sound, &ChartSound::stop);

    const auto redrawOn = [this](QObject *sender) {
        return [this, sender] { guarded([this, sender] { RedrawExecute(sender); }); };
    };
    connect(DateTimePicker1, &DatePicker::changed, this, redrawOn(DateTimePicker1));
    connect(DateTimePicker2, &DatePicker::changed, this, redrawOn(DateTimePicker2));
    for (ColorBox *box : {ColorBox1, ColorBox2, ColorBox3, ColorBox4})
        connect(box, &ColorBox::changed, this, redrawOn(box));
    connect(TrackBar1, &TrackBar::changed, this, redrawOn(TrackBar1));
    connect(TrackBar2, &TrackBar::changed, this, redrawOn(TrackBar2));
    connect(Redraw, &QAction::triggered, this, redrawOn(Redraw));

    connect(ScrollBar1, &ScrollBar::changed, this, [this] { guarded([this] { ScrollBar1Change(ScrollBar1); }); });
    // A new device pixel ratio gives the chart image another size in device pixels: the origin and
    // the chart follow at once, as the start-up would have set them at that ratio.
    connect(Image1, &ImageView::canvasRemade, this, [this] {
        guarded([this] {
            centreOrigin();
            RedrawExecute(Image1);
        });
    });
    connect(Image1, &ImageView::mouseMoved, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers modifiers, int x, int y) {
                guarded([&] { Image1MouseMove(Image1, modifiers, x, y); });
            });
    Image1->setPartAt([this](QPoint at) -> ImagePart {
        const CursorReadout readout = cursorReadout(at.x(), at.y(), m_state.OriginX, m_state.DayStep,
                                                    ScrollBar1->value(), DateTimePicker2->value());
        if (!readout.hasDate)
            return {};
        const DayColumns columns = dayColumns(at.x(), m_state.OriginX, m_state.DayStep);
        const QRect image(QPoint(0, 0), Image1->deviceSize());
        const QRect day(QPoint(int(columns.first), 0), QPoint(int(columns.last), image.bottom()));
        return {day & image, dayReading(readout)};
    });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(Button2); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guarded([this] { BitBtn1Click(BitBtn1); }); });

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &manager) {
            if (!sessionEnding() && manager.allowsInteraction())
                manager.cancel();
        });
    }
}

ChartControls TForm1::chartControls() const
{
    ChartControls controls;
    controls.startDate = DateTimePicker1->value();
    controls.currentDate = DateTimePicker2->value();
    controls.dayWidthPosition = TrackBar2->value();
    controls.unitHeightPosition = TrackBar1->value();
    controls.scrollPosition = ScrollBar1->value();
    controls.colors.background = ColorBox4->color();
    controls.colors.physical = ColorBox1->color();
    controls.colors.emotional = ColorBox2->color();
    controls.colors.intellectual = ColorBox3->color();
    controls.colors.summary = ColorBox5->color();
    return controls;
}

void TForm1::FormCreate(QObject *)
{
    // Everything the first drawing reads is in place before it: the stored settings (or their
    // defaults), today as the current date, and the origin at the image's centre, set here and
    // again only when the device pixel ratio gives the image another size.
    loadSettings();
    DateTimePicker2->setValue(nowDateTime());
    centreOrigin();
    RedrawExecute(this);
}

void TForm1::centreOrigin()
{
    const QSize image = Image1->deviceSize();
    m_state.OriginX = image.width() / 2;
    m_state.OriginY = image.height() / 2;
}

void TForm1::loadSettings()
{
    // Every setting that is missing or unreadable has taken its default, so the start-up goes on
    // to a drawn chart; what could not be read is reported once each.
    DateTime start = SettingsStore::DesignedStart;
    const SettingsLoadResult loaded = m_settings.load(m_state, start);
    DateTimePicker1->setValue(start);
    for (const std::string &message : loaded.messages)
        showErrorReport(QString::fromStdString(message));
}

void TForm1::RedrawExecute(QObject *)
{
    // Whatever was drawn, also before a failure, shows at the next repaint.
    struct Repaint
    {
        ImageView *view;
        ~Repaint() { view->update(); }
    } repaint{Image1};
    m_renderer.redraw(m_state, chartControls(), Image1->canvas());
    describeDayOffset();
    emit redrawn();
}

QString TForm1::dayReading(const CursorReadout &readout) const
{
    return dayReading(std::int64_t(toTimeStamp(readout.date).Date) - m_state.CurrentStamp.Date);
}

QString TForm1::dayReading(std::int64_t days) const
{
    const CivilDate day = civilDate(DayNumber(m_state.CurrentStamp.Date + days));
    const QDate date(day.year, day.month, day.day);
    const std::int64_t fromStart = std::int64_t(dayDifference(m_state)) + days;
    return QLocale().toString(date, QLocale::LongFormat) + QStringLiteral(": ")
           + QString::fromStdString(cycleReading(m_state, fromStart));
}

void TForm1::describeDayOffset()
{
    // Screen readers speak a scroll bar's bare number on each change, and its description when it
    // changes while it has the focus, so the caption's meaning and the centre's values go there.
    const int position = ScrollBar1->value();
    setSpokenDescription(ScrollBar1, QString::fromStdString(scrollCaption(position)) + QStringLiteral(". Chart centre ")
                                         + dayReading(position));
}

void TForm1::Button2Click(QObject *Sender)
{
    RedrawExecute(Sender);
}

void TForm1::BitBtn1Click(QObject *)
{
    if (closeQuery())
        terminateApplication();
}

void TForm1::ScrollBar1Change(QObject *Sender)
{
    const int position = ScrollBar1->value();
    ScrollBar1->setToolTip(QString::fromStdString(scrollHint(position)));
    Label7->setText(QString::fromStdString(scrollCaption(position)));
    Label7->adjustSize();
    RedrawExecute(Sender);
}

void TForm1::Button1Click(QObject *)
{
    // New frequencies show at the next redraw; a zero period stops at its cycle with an error.
    if (Form2->execModal()) {
        m_sound->stop();
        applyPeriods(Form2->periodSet(), m_state);
    }
}

void TForm1::Image1MouseMove(QObject *, Qt::KeyboardModifiers, int X, int Y)
{
    const CursorReadout readout = cursorReadout(X, Y, m_state.OriginX, m_state.DayStep, ScrollBar1->value(),
                                                DateTimePicker2->value());
    StatusBar1->setPanelText(0, QString::fromStdString(readout.position));
    const QString distance = QString::fromStdString(readout.distance);
    StatusBar1->setPanelText(1, distance);
    Image1->setToolTip(distance);
    QString cursorAt = QStringLiteral("Mouse cursor at");
    if (readout.hasDate)
        cursorAt += QLatin1Char(' ') + DatePicker::shortDateText(readout.date);
    StatusBar1->setPanelText(2, cursorAt);
    // The chart's values on the day under the mouse, for assistive technology that reads the
    // chart's description; worked out only while one listens.
    if (readout.hasDate && QAccessible::isActive())
        setSpokenDescription(Image1, dayReading(readout));
}

void TForm1::FormCloseQuery(QObject *, bool &)
{
    // Writes the settings; a failed write escapes and keeps the window open. It never refuses.
    for (const std::string &notice : m_settings.save(m_state, DateTimePicker1->value()))
        showErrorReport(QString::fromStdString(notice));
}

bool TForm1::closeQuery()
{
    bool canClose = true;
    if (!guarded([&] { FormCloseQuery(this, canClose); }))
        return false;
    return canClose;
}

bool TForm1::sessionEnding()
{
    return closeQuery();
}

void TForm1::terminateApplication()
{
    // A posted request: the handler that asks finishes first, and events queued before it still run.
    m_terminating = true;
    const auto quit = [] { QCoreApplication::exit(0); };
    QMetaObject::invokeMethod(QCoreApplication::instance(), quit, Qt::QueuedConnection);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // After Quit or an earlier close the query has been asked; it is not asked again.
    if (m_terminating) {
        event->accept();
        return;
    }
    if (!closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    terminateApplication();
}

void TForm1::setSizeFixed(bool fixed)
{
    const QSize client(scaled(ClientWidth), scaled(ClientHeight));
    if (fixed) {
        setFixedSize(client);
    } else {
        setMinimumSize(client);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void TForm1::changeEvent(QEvent *event)
{
    // The border never resizes the window, but maximising may enlarge it.
    if (event->type() == QEvent::WindowStateChange)
        setSizeFixed(!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)));
    QWidget::changeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    // Only the status bar follows the window's size; every other control stays where it is.
    const int height = scaled(StatusBarHeight);
    StatusBar1->setGeometry(0, this->height() - height, width(), height);
    QWidget::resizeEvent(event);
}

void TForm1::placeOnDesktop()
{
    // Centred on the whole virtual desktop, never at a negative position.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect desktop = screen->virtualGeometry();
    const QSize window = frameGeometry().size();
    const int left = qMax(0, desktop.x() + (desktop.width() - window.width()) / 2);
    const int top = qMax(0, desktop.y() + (desktop.height() - window.height()) / 2);
    move(left, top);
}

} // namespace kelvara

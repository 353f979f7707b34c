// The window as a native Wayland client of a headless sway (scripts/with-sway.sh) whose output has
// the scale KELVARA_WAYLAND_SCALE, and after the compositor changes that scale while it runs: the
// chart at its device size lies on the reference rows and is shown unresampled, in the window and
// on the compositor's screen (grim), and the pointer, moved by the compositor, reads the day under
// it.
#include "app/tform1.h"
#include "chartcompare.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/statusbar.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <memory>

using namespace kelvara;

namespace {

// What Qt does on an output of that scale. Qt 6.4 knows only whole scales and lets the compositor
// shrink a buffer of the next whole one; later Qt takes the fractional scale. Qt 6.4 also left the
// whole window unpainted after its output's first change of scale ("Buffer already committed,
// ignoring"; no paint event within 5 s) until the pointer moved; the test moves it there.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
qreal windowRatioAt(qreal scale)
{
    return scale;
}
constexpr bool RepaintsOnAScaleChange = true;
#else
qreal windowRatioAt(qreal scale)
{
    return std::ceil(scale);
}
constexpr bool RepaintsOnAScaleChange = false;
#endif

bool setOutputScale(qreal scale)
{
    return QProcess::execute(QStringLiteral("swaymsg"), {QStringLiteral("output"), QStringLiteral("HEADLESS-1"),
                                                         QStringLiteral("scale"), QString::number(scale)})
           == 0;
}

// The compositor's output as it shows it, in device pixels.
QImage screenshot()
{
    QProcess grim;
    grim.start(QStringLiteral("grim"), {QStringLiteral("-t"), QStringLiteral("ppm"), QStringLiteral("-")});
    if (!grim.waitForFinished(10000) || grim.exitCode() != 0)
        return {};
    return QImage::fromData(grim.readAllStandardOutput(), "PPM").convertToFormat(QImage::Format_RGB32);
}

// The pixels of `picture` that differ from `screen` where it lies at `at`; all of them where the
// screen does not hold it.
int differingPixels(const QImage &screen, QPoint at, const QImage &picture)
{
    const int all = picture.width() * picture.height();
    if (!screen.rect().contains(QRect(at, picture.size())))
        return all;
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            differing += (screen.pixel(at.x() + x, at.y() + y) & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
    }
    return differing;
}

// The compositor's pointer (tests/support/wlpointer.py), kept attached for the whole test.
class Pointer
{
public:
    bool start()
    {
        m_process.start(QStringLiteral("python3"), {QStringLiteral(KELVARA_WLPOINTER)});
        return m_process.waitForStarted();
    }
    // To a point of the window in logical pixels, from a pixel aside so that it is a move; the
    // window lies at the layout's top-left corner.
    bool moveTo(QPoint at) { return send(at + QPoint(1, 1)) && send(at); }
    ~Pointer()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }

private:
    bool send(QPoint at)
    {
        const QSize layout = QGuiApplication::primaryScreen()->virtualGeometry().size();
        const QString command =
            QStringLiteral("move %1 %2 %3 %4\n").arg(at.x()).arg(at.y()).arg(layout.width()).arg(layout.height());
        m_process.write(command.toLatin1());
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(5000))
                return false;
        return m_process.readLine().trimmed() == "ok";
    }

    QProcess m_process;
};

} // namespace

class TestWaylandScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartAndPointerAtTheOutputScale();
    void chartAndPointerAfterAScaleChange_data();
    void chartAndPointerAfterAScaleChange();

private:
    // Shows a window with the chart of m_chart's settings and waits for the ratio of `scale`.
    std::unique_ptr<TForm1> showWindow();
    void waitForRatio(TForm1 &form, qreal scale);
    // The chart against the reference rows at the window's ratio, as drawn and as shown.
    void checkChart(TForm1 &form);
    // The pointer on the centre column reads the current date, "0 days before" it.
    void checkPointerOnTheCentre(TForm1 &form);

    reference::Chart m_chart;
    qreal m_scale = 1;
    Pointer m_pointer;
};

void TestWaylandScale::initTestCase()
{
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
    m_scale = qEnvironmentVariable("KELVARA_WAYLAND_SCALE", QStringLiteral("1")).toDouble();
    QVERIFY(m_pointer.start());

    m_chart = testChart();
}

std::unique_ptr<TForm1> TestWaylandScale::showWindow()
{
    auto form = std::make_unique<TForm1>(settingsFor(m_chart));
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return nullptr;
    m_chart.currentDay = 693594 + int(std::floor(form->DateTimePicker2->value()));
    return form;
}

void TestWaylandScale::waitForRatio(TForm1 &form, qreal scale)
{
    // The first buffer of a surface may come at another scale before the output's arrives.
    QTRY_COMPARE(form.devicePixelRatioF(), windowRatioAt(scale));
    // What the compositor shows has been painted at that ratio.
    QTRY_COMPARE(form.Image1->canvasRatio(), windowRatioAt(scale));
}

void TestWaylandScale::checkChart(TForm1 &form)
{
    compareShownChart(form, m_chart);
    if (QTest::currentTestFailed())
        return;
    const qreal ratio = form.devicePixelRatioF();

    // And on the compositor's screen, where the window's buffer is at the output's own scale: the
    // chart is drawn from the top-left corner of its first device pixel.
    if (ratio != m_scale)
        return;
    QVERIFY(m_pointer.moveTo(QPoint(2, 2))); // the pointer's image off the chart
    const QPoint logical = form.Image1->mapTo(&form, QPoint(0, 0));
    const QPoint onScreen(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
    const QImage picture = form.Image1->image();
    int differing = -1;
    // The compositor shows the last buffer the window committed, maybe not yet this one.
    QTRY_VERIFY2_WITH_TIMEOUT((differing = differingPixels(screenshot(), onScreen, picture)) == 0,
                              qPrintable(QStringLiteral("%1 of the chart's %2 pixels differ on the screen")
                                             .arg(differing)
                                             .arg(picture.width() * picture.height())),
                              10000);
}

void TestWaylandScale::checkPointerOnTheCentre(TForm1 &form)
{
    // Qt hands a widget the pointer at whole logical pixels: the first whose device column is the
    // centre's or the next right of it. At 200 % the centre column itself cannot be pointed at.
    const qreal ratio = form.Image1->canvasRatio();
    const int x = int(std::ceil(m_chart.originX / ratio));
    const int column = int(std::floor(x * ratio));
    const int y = m_chart.originY / 2;
    const QPoint inWindow = form.Image1->mapTo(&form, QPoint(x, int(std::floor(y / ratio))));
    const QString expected = QStringLiteral("%1,%2").arg(column).arg(int(std::floor(std::floor(y / ratio) * ratio)));
    // A pointer that stays put while the compositor places the window only enters it: the test
    // moves it there again until the window has seen a move.
    QTRY_VERIFY2(m_pointer.moveTo(inWindow) && form.StatusBar1->panelText(0) == expected,
                 qPrintable(form.StatusBar1->panelText(0) + QStringLiteral(" for ") + expected));
    const QString distance = column == m_chart.originX ? QStringLiteral("0 days before")
                                                       : QStringLiteral("0 days after");
    QCOMPARE(form.StatusBar1->panelText(1), distance);
    QCOMPARE(form.Image1->toolTip(), distance);
    QCOMPARE(form.StatusBar1->panelText(2),
             QStringLiteral("Mouse cursor at ") + DatePicker::shortDateText(form.DateTimePicker2->value()));
    // The part a screen reader is shown under the pointer is that day too.
    const ImagePart part = form.Image1->partUnderPointer();
    QVERIFY2(part.deviceRect.contains(column, 0), qPrintable(part.text));
    QVERIFY2(part.text.startsWith(
                 QLocale().toString(QDate(1899, 12, 30).addDays(m_chart.currentDay - 693594), QLocale::LongFormat)),
             qPrintable(part.text));
}

void TestWaylandScale::chartAndPointerAtTheOutputScale()
{
    const std::unique_ptr<TForm1> form = showWindow();
    QVERIFY(form);
    waitForRatio(*form, m_scale);
    checkChart(*form);
    if (QTest::currentTestFailed())
        return;
    checkPointerOnTheCentre(*form);
}

void TestWaylandScale::chartAndPointerAfterAScaleChange_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::newRow("to 150 %") << 1.5;
    QTest::newRow("to 200 %") << 2.0;
}

void TestWaylandScale::chartAndPointerAfterAScaleChange()
{
    QFETCH(qreal, scale);
    if (m_scale != 1)
        QSKIP("the change of scale is tried from 100 %");
    const std::unique_ptr<TForm1> form = showWindow();
    QVERIFY(form);
    waitForRatio(*form, 1);

    const auto restore = qScopeGuard([] { setOutputScale(1); });
    QVERIFY(setOutputScale(scale));
    QTRY_COMPARE(form->devicePixelRatioF(), windowRatioAt(scale));
    if (!RepaintsOnAScaleChange)
        QVERIFY(m_pointer.moveTo(form->Image1->mapTo(form.get(), QPoint(10, 10))));
    waitForRatio(*form, scale);
    checkChart(*form);
    if (QTest::currentTestFailed())
        return;
    checkPointerOnTheCentre(*form);
}

KELVARA_QTEST_MAIN(TestWaylandScale)
#include "tst_waylandscale.moc"

// The window moved between two screens of other scales, 100 % and 150 % (two offscreen screens):
// the chart is drawn anew at each one's device size, on the reference rows and shown unresampled,
// and the mouse on the centre column reads the current date, as had the window started there.
#include "app/tform1.h"
#include "chartcompare.h"
#include "memoryregistry.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/statusbar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <memory>

using namespace kelvara;

class TestScreenChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void chartFollowsTheScreen_data();
    void chartFollowsTheScreen();

private:
    std::unique_ptr<TForm1> m_form;
    reference::Chart m_chart;
};

void TestScreenChange::initTestCase()
{
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    QCOMPARE(screens[0]->devicePixelRatio(), 1.0);
    QCOMPARE(screens[1]->devicePixelRatio(), 1.5);

    m_chart = testChart();
    m_form = std::make_unique<TForm1>(settingsFor(m_chart));
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_chart.currentDay = 693594 + int(std::floor(m_form->DateTimePicker2->value()));
}

void TestScreenChange::chartFollowsTheScreen_data()
{
    QTest::addColumn<int>("screen");
    QTest::newRow("to 150 %") << 1;
    QTest::newRow("back to 100 %") << 0;
    QTest::newRow("to 150 % again") << 1;
}

void TestScreenChange::chartFollowsTheScreen()
{
    QFETCH(int, screen);
    TForm1 &form = *m_form;
    QScreen *target = QGuiApplication::screens().at(screen);
    // Moved as a user drags it; where a platform leaves the screen to the window, named too.
    form.move(target->geometry().topLeft() + QPoint(40, 20));
    form.windowHandle()->setScreen(target);
    QTRY_COMPARE(form.devicePixelRatioF(), target->devicePixelRatio());
    const qreal ratio = target->devicePixelRatio();
    // Made anew at once, before anything is painted.
    QCOMPARE(form.Image1->canvasRatio(), ratio);

    compareShownChart(form, m_chart);
    if (QTest::currentTestFailed())
        return;

    // The mouse on the logical pixel that shows the centre column: 372 at 100 %, 373 at 150 %.
    const QPointF at(std::ceil(m_chart.originX / ratio), 100);
    QMouseEvent move(QEvent::MouseMove, at, form.Image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.Image1, &move);
    QCOMPARE(form.StatusBar1->panelText(0), QStringLiteral("%1,%2").arg(m_chart.originX).arg(int(100 * ratio)));
    QCOMPARE(form.StatusBar1->panelText(1), QStringLiteral("0 days before"));
    QCOMPARE(form.StatusBar1->panelText(2),
             QStringLiteral("Mouse cursor at ") + DatePicker::shortDateText(form.DateTimePicker2->value()));
}

int main(int argc, char *argv[])
{
    // Two offscreen screens side by side, the second at 150 %.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(R"({"screens": [
            {"name": "at100", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96},
            {"name": "at150", "x": 1280, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96}
        ]})") < 0)
        return 1;
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    // Qt's own scaling per screen: the offscreen platform's windows take no ratio from their screen.
    qputenv("QT_SCREEN_SCALE_FACTORS", "at100=1;at150=1.5");
    QApplication app(argc, argv);
    TestScreenChange test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenchange.moc"

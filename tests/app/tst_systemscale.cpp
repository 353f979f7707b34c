// The window on a screen scaled to 150 % as a user scales it: Windows' 144 dpi, or Qt's scale factor
// 1.5 on an X server. The layout keeps its 96-dpi design in logical pixels, the chart is drawn at
// device pixels and shown unresampled, and the pointer, moved through the platform, reads the day
// under it.
#include "app/tform1.h"
#include "app/tform2.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/statusbar.h"

#include <QCursor>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cmath>

using namespace kelvara;

namespace {

// 1 March 2000, 18:00.
constexpr DateTime CurrentDate = 36586.75;
const DayNumber CurrentDay = dayNumber({2000, 3, 1});

// What the read-out says at device column x of a chart centred on originX, with six pixels a day:
// right of the centre the count is the distance; left of it the day lies one further back.
struct Expected
{
    QString distance;
    int days;
};
Expected expectedAt(int x, int originX)
{
    const int dx = x - originX;
    if (dx >= 0) {
        const int n = dx / 6;
        return {QStringLiteral("%1 days %2").arg(n).arg(dx == 0 ? "before" : "after"), n};
    }
    const int n = -dx / 6;
    return {QStringLiteral("%1 days before").arg(n), -n - 1};
}

} // namespace

class TestSystemScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pointerReadsTheDayUnderIt_data();
    void pointerReadsTheDayUnderIt();
    // Last: under Wine without a window manager, the first window made after the modal dialog
    // closed was not sent the pointer's moves.
    void windowAndDialogKeepTheirDesign();
};

void TestSystemScale::initTestCase()
{
    setApplicationTitle(QString::fromLatin1(ProgramTitle));
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
}

void TestSystemScale::windowAndDialogKeepTheirDesign()
{
    TForm1 form(std::make_unique<MemoryRegistry>());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.devicePixelRatioF(), 1.5);
    QCOMPARE(form.size(), QSize(934, 637)); // logical pixels: 1401 x 956 on the screen
    QCOMPARE(form.Image1->geometry(), QRect(32, 56, 745, 513));
    QCOMPARE(form.BitBtn1->geometry(), QRect(784, 376, 145, 25));

    // The chart at its device size, 745 x 513 times 1.5 rounded, shown pixel for pixel.
    const Canvas &canvas = form.Image1->canvas();
    QCOMPARE(QSize(canvas.width(), canvas.height()), QSize(1118, 770));
    QCOMPARE(form.chartState().OriginX, 559);
    const QPixmap shown = form.Image1->grab();
    QCOMPARE(shown.devicePixelRatio(), 1.5);
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_RGB32), form.Image1->image());

    TForm2 &dialog = *form.Form2;
    qreal dialogRatio = 0;
    QList<QRect> dialogGeometry;
    QTimer::singleShot(0, &dialog, [&] {
        dialogRatio = dialog.devicePixelRatioF();
        dialogGeometry = {dialog.rect(), dialog.BitBtn1->geometry(), dialog.Button1->geometry()};
        dialog.BitBtn2->click();
    });
    form.Button1->click();
    QCOMPARE(dialogRatio, 1.5);
    QCOMPARE(dialogGeometry, (QList<QRect>{{0, 0, 169, 222}, {8, 192, 73, 25}, {8, 152, 153, 25}}));
}

void TestSystemScale::pointerReadsTheDayUnderIt_data()
{
    QTest::addColumn<QPoint>("at"); // logical pixels in the chart
    QTest::newRow("centre") << QPoint(372, 100);
    QTest::newRow("a little right") << QPoint(377, 200);
    QTest::newRow("a little left") << QPoint(366, 300);
    QTest::newRow("far right") << QPoint(700, 50);
    QTest::newRow("far left") << QPoint(20, 480);
}

void TestSystemScale::pointerReadsTheDayUnderIt()
{
    QFETCH(QPoint, at);
    TForm1 form(std::make_unique<MemoryRegistry>());
    form.DateTimePicker2->setValue(CurrentDate);
    form.move(40, 20);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The real pointer: the platform turns its screen position into the chart's device pixel. An
    // earlier position may still be on its way.
    QCursor::setPos(form.Image1->mapToGlobal(at));
    int x = 0;
    const auto readsAt = [&form, &x](QPoint device) {
        const QStringList xy = form.StatusBar1->panelText(0).split(u',');
        x = xy.value(0).toInt();
        return xy.size() == 2 && std::abs(x - device.x()) <= 1 && std::abs(xy[1].toInt() - device.y()) <= 1;
    };
    QTRY_VERIFY2(readsAt(at * 3 / 2), qPrintable(form.StatusBar1->panelText(0)));

    const Expected expected = expectedAt(x, form.chartState().OriginX);
    QCOMPARE(form.StatusBar1->panelText(1), expected.distance);
    QCOMPARE(form.Image1->toolTip(), expected.distance);
    DatePicker expectedDate;
    expectedDate.setValue(toDateTime(TimeStamp{0, CurrentDay + expected.days}));
    QCOMPARE(form.StatusBar1->panelText(2), QStringLiteral("Mouse cursor at ") + expectedDate.text());
}

KELVARA_QTEST_MAIN(TestSystemScale)
#include "tst_systemscale.moc"

/*
 * Checks a scroll bar by keyboard, by clicks beside the thumb and by dragging. The tests take the
 * bar as constructed, with a range of -100 to 100, a step of 1 and a page of 5, and compare its
 * value and how often changed was raised. The mouse tests get their points from part(), which asks
 * the bar's own style where the thumb and the groove lie.
 */
#include "tests/support/qtestmain.h"
#include "widgets/scrollbar.h"

#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

using namespace kelvara;

namespace {
// Fills the option from the bar's present state and returns the rectangle in the bar's
// coordinates. The result holds for that state only: after a change of value the thumb must be
// measured again.
QRect part(const ScrollBar &bar, QStyle::SubControl sub)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.singleStep = bar.singleStep();
    option.pageStep = bar.pageStep();
    option.subControls = QStyle::SC_All;
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, sub, &bar);
}
} // namespace

class TestScrollBar : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void clickBesideTheThumbPagesBy5();
    void thumbHasAFixedSize();
    void dragReachesBothEnds();
};

void TestScrollBar::keys_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("changes");

    QTest::newRow("right arrow") << 0 << int(Qt::Key_Right) << 1 << 1;
    QTest::newRow("left arrow") << 0 << int(Qt::Key_Left) << -1 << 1;
    QTest::newRow("page down") << 0 << int(Qt::Key_PageDown) << 5 << 1;
    QTest::newRow("page up") << 0 << int(Qt::Key_PageUp) << -5 << 1;
    // 98 + 5 would be 103; the value is held at 100, which still counts as one change.
    QTest::newRow("page down near the end stops there") << 98 << int(Qt::Key_PageDown) << 100 << 1;
    QTest::newRow("home") << 3 << int(Qt::Key_Home) << -100 << 1;
    QTest::newRow("end") << 3 << int(Qt::Key_End) << 100 << 1;
    // The value cannot move here, so no signal may come.
    QTest::newRow("right at 100 changes nothing") << 100 << int(Qt::Key_Right) << 100 << 0;
    QTest::newRow("left at -100 changes nothing") << -100 << int(Qt::Key_Left) << -100 << 0;
}

void TestScrollBar::keys()
{
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, value);
    QFETCH(int, changes);

    ScrollBar bar;
    bar.setValue(start);
    // Made after setValue, so that moving to the start value is not counted.
    QSignalSpy changed(&bar, &ScrollBar::changed);
    QTest::keyClick(&bar, Qt::Key(key));
    QCOMPARE(bar.value(), value);
    QCOMPARE(changed.count(), changes);
}

void TestScrollBar::clickBesideTheThumbPagesBy5()
{
    ScrollBar bar;
    bar.resize(457, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &ScrollBar::changed);

    const QRect thumb = part(bar, QStyle::SC_ScrollBarSlider);
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(thumb.right() + 30, thumb.center().y()));
    QCOMPARE(bar.value(), 5);
    // Uses the rectangle measured at value 0. The thumb has since moved right to 5, so a point 30
    // pixels left of its old edge is still beside it.
    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(thumb.left() - 30, thumb.center().y()));
    QCOMPARE(bar.value(), 0);
    QCOMPARE(changed.count(), 2);
}

void TestScrollBar::thumbHasAFixedSize()
{
    ScrollBar bar;
    bar.resize(457, 25);
    const QRect groove = part(bar, QStyle::SC_ScrollBarGroove);

    QCOMPARE(part(bar, QStyle::SC_ScrollBarSlider).width(), ScrollBar::ThumbLength);
    // Value 0 is the middle of -100 to 100, so the thumb sits in the middle of the groove.
    QCOMPARE(part(bar, QStyle::SC_ScrollBarSlider).center().x(), groove.center().x());
    // Styles commonly size the thumb by the page step in proportion to the range; here a page ten
    // times as long must leave the width alone.
    bar.setPageStep(50);
    QCOMPARE(part(bar, QStyle::SC_ScrollBarSlider).width(), ScrollBar::ThumbLength);
    bar.setValue(-100);
    QCOMPARE(part(bar, QStyle::SC_ScrollBarSlider).left(), groove.left());
    bar.setValue(100);
    // QRect::right() is left + width - 1 for both rectangles, so they compare equal without an
    // offset.
    QCOMPARE(part(bar, QStyle::SC_ScrollBarSlider).right(), groove.right());
}

void TestScrollBar::dragReachesBothEnds()
{
    ScrollBar bar;
    bar.resize(457, 25);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const QRect groove = part(bar, QStyle::SC_ScrollBarGroove);

    // Measures the thumb anew on each call, because the second drag starts where the first one
    // left it. The move event carries the left button as held, which makes it part of the drag.
    const auto dragTo = [&bar](int x) {
        const QPoint thumb = part(bar, QStyle::SC_ScrollBarSlider).center();
        QTest::mousePress(&bar, Qt::LeftButton, {}, thumb);
        const QPointF to(x, thumb.y());
        QMouseEvent move(QEvent::MouseMove, to, bar.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&bar, &move);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, to.toPoint());
    };
    // The pointer ends 20 pixels beyond the groove, so the value must stop at the end of the
    // range.
    dragTo(groove.right() + 20);
    QCOMPARE(bar.value(), 100);
    dragTo(groove.left() - 20);
    QCOMPARE(bar.value(), -100);
}

KELVARA_QTEST_MAIN(TestScrollBar)
#include "tst_scrollbar.moc"

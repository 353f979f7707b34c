/*
 * Checks a track bar's value and its changed signal, which is raised for each step and once more
 * when a key press or a drag ends. The key tests therefore count after the press and again after
 * the release, and the drag test compares changed with valueChanged before letting go. A value set
 * from code raises it only when the value differs. Handle positions come from the bar's style,
 * through an option filled in by the test.
 */
#include "tests/support/qtestmain.h"
#include "widgets/trackbar.h"

#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>

using namespace kelvara;

class TestTrackBar : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void verticalHasItsMinimumAtTheTop();
    void dragRaisesChangeOnceMoreAtTheEnd();
    void positionFromCode();
};

// The rows rest on the bar's range as constructed, 2 to 22, with a step of 1 and a page of 2.
void TestTrackBar::keys_data()
{
    QTest::addColumn<Qt::Orientation>("orientation");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("changes"); // each step, plus one when the key press ends

    QTest::newRow("right steps up") << Qt::Horizontal << 2 << int(Qt::Key_Right) << 3 << 2;
    QTest::newRow("down steps up") << Qt::Horizontal << 2 << int(Qt::Key_Down) << 3 << 2;
    // The value is already at the minimum, so the only signal is the one at the end of the key
    // press.
    QTest::newRow("left at the minimum") << Qt::Horizontal << 2 << int(Qt::Key_Left) << 2 << 1;
    QTest::newRow("page down moves 2") << Qt::Horizontal << 2 << int(Qt::Key_PageDown) << 4 << 2;
    QTest::newRow("page up moves 2") << Qt::Horizontal << 10 << int(Qt::Key_PageUp) << 8 << 2;
    QTest::newRow("home") << Qt::Horizontal << 10 << int(Qt::Key_Home) << 2 << 2;
    QTest::newRow("end") << Qt::Horizontal << 10 << int(Qt::Key_End) << 22 << 2;
    QTest::newRow("end at the maximum") << Qt::Horizontal << 22 << int(Qt::Key_End) << 22 << 1;
    // With the minimum at the top, Up lowers the value: 22 becomes 21.
    QTest::newRow("vertical: up moves towards the top") << Qt::Vertical << 22 << int(Qt::Key_Up) << 21 << 2;
    QTest::newRow("vertical: down at the bottom") << Qt::Vertical << 22 << int(Qt::Key_Down) << 22 << 1;
}

void TestTrackBar::keys()
{
    QFETCH(Qt::Orientation, orientation);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, value);
    QFETCH(int, changes);

    TrackBar bar(orientation);
    bar.setValue(start);
    // Made after setValue, so the signal for the start value stays out of the count.
    QSignalSpy changed(&bar, &TrackBar::changed);
    QTest::keyPress(&bar, Qt::Key(key));
    QCOMPARE(bar.value(), value);
    // The release has yet to come, so one signal is missing: "right steps up" has 1 here and 2
    // below, "left at the minimum" 0 and then 1.
    QCOMPARE(changed.count(), changes - 1);
    QTest::keyRelease(&bar, Qt::Key(key));
    QCOMPARE(changed.count(), changes);
}

void TestTrackBar::verticalHasItsMinimumAtTheTop()
{
    TrackBar bar(Qt::Vertical);
    bar.resize(33, 161);
    // Moves the bar to the value and returns the y of the handle's upper edge, where a smaller
    // number is higher up.
    const auto handleTop = [&bar](int value) {
        bar.setValue(value);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.upsideDown = !bar.invertedAppearance(); // as QSlider fills it in for a vertical bar
        option.tickPosition = bar.tickPosition();
        return bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar).top();
    };
    QVERIFY(handleTop(2) < handleTop(12));
    QVERIFY(handleTop(12) < handleTop(22));
}

void TestTrackBar::dragRaisesChangeOnceMoreAtTheEnd()
{
    TrackBar bar(Qt::Horizontal);
    bar.resize(161, 33);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy changed(&bar, &TrackBar::changed);
    QSignalSpy values(&bar, &TrackBar::valueChanged);

    // Describes the bar before the drag, with its value at 2. The orientation is left out because
    // the option is horizontal by default.
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.minimum = 2;
    option.maximum = 22;
    option.sliderPosition = option.sliderValue = 2;
    option.tickPosition = bar.tickPosition();
    const QPoint handle =
        bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar).center();
    QTest::mousePress(&bar, Qt::LeftButton, {}, handle);
    QMouseEvent move(QEvent::MouseMove, QPointF(handle + QPoint(40, 0)),
                     bar.mapToGlobal(QPointF(handle + QPoint(40, 0))), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&bar, &move);
    QVERIFY(bar.value() > 2);
    // How many steps 40 pixels make depends on the style, so the two signals are compared with
    // each other and not with a fixed number.
    QCOMPARE(changed.count(), values.count());
    const int beforeRelease = changed.count();
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, handle + QPoint(40, 0));
    // The release is at the point of the last move, so the value stays and the one further signal
    // marks the end of the drag.
    QCOMPARE(changed.count(), beforeRelease + 1);
}

// Setting a value from code has no closing signal as keys and drags have: the first 7 gives one
// change, the second none.
void TestTrackBar::positionFromCode()
{
    TrackBar bar(Qt::Horizontal);
    QSignalSpy changed(&bar, &TrackBar::changed);
    bar.setValue(7);
    QCOMPARE(changed.count(), 1);
    bar.setValue(7);
    QCOMPARE(changed.count(), 1);
}

KELVARA_QTEST_MAIN(TestTrackBar)
#include "tst_trackbar.moc"

// What the controls give assistive technology, read in-process, and how they show the focus. The
// change events need a running accessibility bus; the test that reads the program over it checks them.
#include "platform/widgets/datepicker.h"
#include "platform/widgets/scrollbar.h"
#include "platform/widgets/statusbar.h"
#include "platform/widgets/trackbar.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>

using namespace kelvara;

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void statusBarHasItsPanelsAsChildren();
    void datePickerShowsItsDateAsText();
    void focusFrame_data();
    void focusFrame();
};

void TestAccessibility::statusBarHasItsPanelsAsChildren()
{
    StatusBar bar(150, 300);
    bar.resize(934, 19);
    bar.setPanelText(2, QStringLiteral("Mouse cursor at"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::StatusBar);
    QCOMPARE(iface->childCount(), StatusBar::PanelCount);
    const QStringList texts{QString(), QString(), QStringLiteral("Mouse cursor at")};
    for (int i = 0; i < StatusBar::PanelCount; ++i) {
        QCOMPARE(iface->child(i)->object(), bar.panel(i));
        QCOMPARE(iface->child(i)->text(QAccessible::Name), texts[i]);
    }
    bar.setPanelText(1, QStringLiteral("3 days after"));
    QCOMPARE(iface->child(1)->text(QAccessible::Name), QStringLiteral("3 days after"));
}

void TestAccessibility::datePickerShowsItsDateAsText()
{
    DatePicker picker;
    picker.setValue(32257.718473125); // 24 April 1988
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&picker);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::SpinBox);
    QVERIFY(!iface->valueInterface());
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    QCOMPARE(text->text(0, text->characterCount()), picker.text());
    QCOMPARE(iface->text(QAccessible::Value), picker.text());
    picker.setDate(picker.date().addDays(1));
    QCOMPARE(text->text(0, text->characterCount()), picker.text());
}

void TestAccessibility::focusFrame_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("horizontal track bar") << QStringLiteral("horizontal");
    QTest::newRow("vertical track bar") << QStringLiteral("vertical");
    QTest::newRow("scroll bar") << QStringLiteral("scroll bar");
}

void TestAccessibility::focusFrame()
{
    QFETCH(QString, kind);
    QWidget window;
    QWidget *control = nullptr;
    if (kind == QLatin1String("scroll bar"))
        control = new ScrollBar(&window);
    else
        control = new TrackBar(kind == QLatin1String("vertical") ? Qt::Vertical : Qt::Horizontal, &window);
    control->setGeometry(10, 10, kind == QLatin1String("vertical") ? 33 : 161,
                         kind == QLatin1String("vertical") ? 161 : 33);
    auto *other = new QLabel(QStringLiteral("elsewhere"), &window);
    other->setFocusPolicy(Qt::StrongFocus);
    other->move(10, 200);
    window.resize(300, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage unfocused = control->grab().toImage();
    control->setFocus();
    QTRY_VERIFY(control->hasFocus());
    const QImage focused = control->grab().toImage();

    // A dotted frame one pixel inside the edge: about every other pixel of each side is the text
    // colour, where without the focus hardly any is.
    const QRgb dot = control->palette().color(QPalette::WindowText).rgb();
    const QRect frame = control->rect().adjusted(1, 1, -1, -1);
    const auto dotsAlong = [&](const QImage &image, QPoint from, QPoint step, int length) {
        int dots = 0;
        for (int i = 0; i < length; ++i)
            dots += image.pixel(from + i * step) == dot;
        return dots;
    };
    const struct
    {
        QPoint from, step;
        int length;
    } sides[] = {
        {frame.topLeft(), {1, 0}, frame.width()},
        {frame.bottomLeft(), {1, 0}, frame.width()},
        {frame.topLeft(), {0, 1}, frame.height()},
        {frame.topRight(), {0, 1}, frame.height()},
    };
    for (const auto &side : sides) {
        const int focusedDots = dotsAlong(focused, side.from, side.step, side.length);
        QVERIFY2(qAbs(2 * focusedDots - side.length) <= 2, qPrintable(QString::number(focusedDots)));
        QVERIFY(dotsAlong(unfocused, side.from, side.step, side.length) < side.length / 10);
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

/*
 * Drives a ColorBox by key, by mouse and from code, and checks its list, the colour it holds and
 * how often it raises changed. The user-driven tests create their QSignalSpy after the starting
 * colour is set, so the count holds what the key or click raised. An open colour dialog keeps the
 * test inside the call that opened it, so its answer is armed on a timer beforehand and runs in
 * the dialog's own event loop.
 */
#include "tests/support/qtestmain.h"
#include "widgets/colorbox.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace kelvara;

namespace {

struct Entry
{
    const char *name;
    Color color;
};

// In the order of the box's list: row i here is row i of the box, or i + 1 when "Custom..." comes
// first. The values keep red in the low byte and blue in the high one, so 0x0000FF is Red and
// 0xFF0000 Blue.
const Entry standard[] = {
    {"Black", 0x000000},  {"Maroon", 0x000080},  {"Green", 0x008000}, {"Olive", 0x008080},
    {"Navy", 0x800000},   {"Purple", 0x800080},  {"Teal", 0x808000},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0x0000FF},     {"Lime", 0x00FF00},  {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0xFFFF00},  {"White", 0xFFFFFF},
};

// Answers the colour dialog once it is up: checks its preset, then picks a colour or cancels.
struct DialogAnswer
{
    // Stays false when no colour dialog was up as the timer fired; one test relies on that to
    // prove that none opened.
    bool seen = false;
    QColor preset;
    QColor firstCustomSlot;

    // Call it just before the action that opens the dialog. The timer keeps a pointer to this
    // object, which must still live when it fires.
    void arm(std::function<void(QColorDialog *)> answer)
    {
        QTimer::singleShot(0, [this, answer] {
            auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            preset = dialog->currentColor();
            // Read before the answer runs, as accepting the dialog could change what there is to
            // see. The slots belong to QColorDialog as a whole, not to one dialog.
            firstCustomSlot = QColorDialog::customColor(0);
            answer(dialog);
        });
    }
};

} // namespace

class TestColorBox : public QObject
{
    Q_OBJECT

private slots:
    void listsExactlyTheSixteenColours_data();
    void listsExactlyTheSixteenColours();
    void keyChangesRaiseChange();
    void colourFromCodeRaisesNothing();
    void arrowOntoCustomTakesItsColourWithoutDialog();
    void enterOnCustomStoresTheChosenColour();
    void cancelKeepsTheCustomColour();
    void mouseChoiceOfCustomOpensTheDialog();
};

void TestColorBox::listsExactlyTheSixteenColours_data()
{
    QTest::addColumn<bool>("custom");
    QTest::newRow("standard colours") << false;
    QTest::newRow("with custom colour") << true;
}

void TestColorBox::listsExactlyTheSixteenColours()
{
    QFETCH(bool, custom);
    ColorBox box(custom ? ColorBox::Style::WithCustomColor : ColorBox::Style::StandardColors);
    const int first = custom ? 1 : 0;
    // 17 rows with "Custom..." and 16 without.
    QCOMPARE(box.count(), first + 16);
    if (custom) {
        QCOMPARE(box.itemText(0), QStringLiteral("Custom..."));
        // Until a colour is stored, the custom row holds black, the same colour as the row below
        // it.
        QCOMPARE(box.colorAt(0), colors::Black);
    }
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(box.itemText(first + i), QString::fromLatin1(standard[i].name));
        QCOMPARE(box.colorAt(first + i), standard[i].color);
    }
    QVERIFY(!box.isEditable());
}

void TestColorBox::keyChangesRaiseChange()
{
    ColorBox box;
    // Yellow has Blue below it in the list, so Down gives rgb(0, 0, 255) and Up leads back.
    box.setColor(rgb(255, 255, 0));
    QSignalSpy changed(&box, &ColorBox::changed);
    QTest::keyClick(&box, Qt::Key_Down);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.color(), rgb(0, 0, 255));
    QTest::keyClick(&box, Qt::Key_Up);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(box.currentText(), QStringLiteral("Yellow"));
}

void TestColorBox::colourFromCodeRaisesNothing()
{
    ColorBox box(ColorBox::Style::WithCustomColor);
    QSignalSpy changed(&box, &ColorBox::changed);
    box.setColor(colors::White);
    QCOMPARE(box.currentText(), QStringLiteral("White"));
    box.setColor(rgb(1, 2, 3)); // not in the list: it goes into "Custom..."
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.color(), rgb(1, 2, 3));
    QCOMPARE(changed.count(), 0);
}

void TestColorBox::arrowOntoCustomTakesItsColourWithoutDialog()
{
    ColorBox box(ColorBox::Style::WithCustomColor);
    // Leaves 10, 20, 30 in the custom row and then moves to Black at row 1, so that one Up lands
    // on "Custom...".
    box.setColor(rgb(10, 20, 30));
    box.setColor(colors::Black);
    QCOMPARE(box.currentIndex(), 1);
    QSignalSpy changed(&box, &ColorBox::changed);
    DialogAnswer answer;
    answer.arm([](QColorDialog *dialog) { dialog->reject(); });

    QTest::keyClick(&box, Qt::Key_Up);
    // With no dialog there was no nested loop, so the armed timer fires here, while answer still
    // lives.
    QCoreApplication::processEvents();

    QVERIFY(!answer.seen);
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.color(), rgb(10, 20, 30));
    QCOMPARE(changed.count(), 1);
}

void TestColorBox::enterOnCustomStoresTheChosenColour()
{
    ColorBox box(ColorBox::Style::WithCustomColor);
    box.setColor(rgb(10, 20, 30));
    QSignalSpy changed(&box, &ColorBox::changed);
    DialogAnswer answer;
    answer.arm([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(200, 100, 50));
        dialog->accept();
    });

    QTest::keyClick(&box, Qt::Key_Return);

    QVERIFY(answer.seen);
    QCOMPARE(answer.preset, QColor(10, 20, 30));
    QCOMPARE(answer.firstCustomSlot, QColor(10, 20, 30));
    QCOMPARE(box.customColor(), rgb(200, 100, 50));
    QCOMPARE(box.color(), rgb(200, 100, 50));
    // The row is 0 before and after; the new colour alone raises the change.
    QCOMPARE(changed.count(), 1);
}

void TestColorBox::cancelKeepsTheCustomColour()
{
    ColorBox box(ColorBox::Style::WithCustomColor);
    box.setColor(rgb(10, 20, 30));
    QSignalSpy changed(&box, &ColorBox::changed);
    DialogAnswer answer;
    answer.arm([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(200, 100, 50));
        dialog->reject();
    });

    // The keypad's Enter; the test above uses Return, so both keys are covered.
    QTest::keyClick(&box, Qt::Key_Enter);

    QVERIFY(answer.seen);
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(box.color(), rgb(10, 20, 30));
    QCOMPARE(changed.count(), 0);
}

void TestColorBox::mouseChoiceOfCustomOpensTheDialog()
{
    ColorBox box(ColorBox::Style::WithCustomColor);
    box.setColor(colors::White);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &ColorBox::changed);
    DialogAnswer answer;

    box.showPopup();
    QTRY_VERIFY(box.view()->isVisible());
    // Armed only once the list is up: the wait above can run the event loop, and a timer fired
    // there would find no dialog.
    answer.arm([](QColorDialog *dialog) { dialog->reject(); });
    const QRect custom = box.view()->visualRect(box.model()->index(0, 0));
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, custom.center());

    QVERIFY(answer.seen);
    // No custom colour was stored, White being in the list, so the dialog starts from black.
    QCOMPARE(answer.preset, QColor(Qt::black));
    QVERIFY(!box.view()->isVisible());
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(changed.count(), 0);
}

KELVARA_QTEST_MAIN(TestColorBox)
#include "tst_colorbox.moc"

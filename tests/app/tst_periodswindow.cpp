// "Change period values" as the main window runs it: the dialog shown modally, the frequencies
// set after OK, and nothing drawn until "&Apply and redraw".
#include "app/tform1.h"
#include "app/tform2.h"
#include "memoryregistry.h"
#include "periods/frequency.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/qtestmain.h"
#include "widgets/datepicker.h"
#include "widgets/errorreport.h"
#include "widgets/imageview.h"
#include "widgets/maskedit.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <bit>
#include <functional>
#include <memory>

using namespace kelvara;

namespace {

// QCOMPARE treats doubles that differ by a tiny relative amount as equal. Comparing the bit
// patterns as integers makes the frequency checks exact, down to the last digit.
quint64 bits(double value)
{
    return std::bit_cast<quint64>(value);
}

constexpr double DefaultTf = 0.2652437479947991;
constexpr double DefaultTe = 0.221036301145778;
constexpr double DefaultTi = 0.18945959148227887;

// Frequencies as another run left them, so that every change shows.
constexpr double LoadedTf = 1.0;
// The three loaded values differ from each other as well as from the defaults, so a frequency
// written to the wrong curve also fails the test.
constexpr double LoadedTe = 2.0;
constexpr double LoadedTi = 3.0;

// The values go into the registry before the form is built, because the form takes ownership of it
// and the caller keeps no pointer to change it afterwards.
std::unique_ptr<TForm1> windowWithLoadedFrequencies()
{
    auto registry = std::make_unique<MemoryRegistry>();
    registry->setDouble("tf", LoadedTf);
    registry->setDouble("te", LoadedTe);
    registry->setDouble("ti", LoadedTi);
    return std::make_unique<TForm1>(std::move(registry));
}

QStringList fieldTexts(const TForm2 &dialog)
{
    return {dialog.MaskEdit1->maskedText(), dialog.MaskEdit2->maskedText(), dialog.MaskEdit3->maskedText()};
}

// Presses "Change period values"; `whileOpen` runs inside the dialog's modal loop and must end it.
void changePeriodValues(TForm1 &form, const std::function<void(TForm2 &)> &whileOpen)
{
    // The callback has to be queued before the click: click() returns only once the dialog has
    // closed, so the zero timer fires inside the modal loop. That also keeps the captured
    // references alive while the callback runs. The flag catches a click that opened no dialog,
    // where the checks in the callback would otherwise be skipped silently.
    bool ran = false;
    QTimer::singleShot(0, form.Form2, [&] {
        ran = true;
        whileOpen(*form.Form2);
        // A failing QVERIFY or QCOMPARE only returns from the callback, skipping its closing
        // click. Without this reject, click() would never return and the test would hang.
        if (form.Form2->isVisible()) // a failed check left it open
            form.Form2->reject();
    });
    form.Button1->click();
    QVERIFY(ran);
    QVERIFY(!form.Form2->isVisible());
}

} // namespace

class TestPeriodsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationTitle(QString::fromLatin1(ProgramTitle)); }

    void dialogOpensModallyOverTheWindow();
    void closingTheDialog_data();
    void closingTheDialog();
    void applyDrawsTheNewCurves();
};

void TestPeriodsWindow::dialogOpensModallyOverTheWindow()
{
    const auto form = windowWithLoadedFrequencies();
    form->show();
    QVERIFY(form->Form2);
    QCOMPARE(form->Form2->parentWidget(), form.get());
    QVERIFY(!form->Form2->isVisible());
    // The dialog speaks in the window's font, not the desktop's.
    QCOMPARE(form->Form2->font(), form->font());
    QCOMPARE(form->Form2->Label1->font(), form->font());

    changePeriodValues(*form, [&form](TForm2 &dialog) {
        QCOMPARE(QApplication::activeModalWidget(), &dialog);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Changing values"));
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        // The main window takes no input while the dialog is up.
        QSignalSpy redrawn(form.get(), &TForm1::redrawn);
        // geometry() is relative to the parent, so its centre serves as a window position as long
        // as Button2 sits directly on the form. The click goes to the window handle, not the
        // button, so that it takes the path on which Qt holds back input for a window blocked by a
        // modal one.
        const QPoint apply = form->Button2->geometry().center();
        QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, apply);
        QCOMPARE(redrawn.count(), 0);
        QVERIFY(dialog.isVisible());
        dialog.BitBtn2->click();
    });
    QCOMPARE(QApplication::activeModalWidget(), nullptr);

    // The same click with the dialog closed does reach the button.
    QSignalSpy redrawn(form.get(), &TForm1::redrawn);
    QTest::mouseClick(form->windowHandle(), Qt::LeftButton, {}, form->Button2->geometry().center());
    QCOMPARE(redrawn.count(), 1);
}

void TestPeriodsWindow::closingTheDialog_data()
{
    using WhileOpen = std::function<void(TForm2 &)>;
    QTest::addColumn<QStringList>("texts"); // typed into the fields; empty to leave them
    QTest::addColumn<WhileOpen>("close");
    QTest::addColumn<double>("tf");
    QTest::addColumn<double>("te");
    QTest::addColumn<double>("ti");
    QTest::addColumn<QStringList>("boxes");

    const WhileOpen clickOk = [](TForm2 &dialog) { dialog.BitBtn1->click(); };
    // Return in a field must act like OK; the row using it expects the typed periods to be taken.
    const WhileOpen enterInAField = [](TForm2 &dialog) {
        dialog.MaskEdit3->setFocus();
        QTest::keyClick(dialog.MaskEdit3, Qt::Key_Return);
    };
    const WhileOpen cancel = [](TForm2 &dialog) { dialog.BitBtn2->click(); };
    const QStringList zeroDivision{QStringLiteral("Floating point division by zero.")};

    // The fields are untouched, yet the result is the defaults and not 1, 2, 3: the dialog's texts
    // do not come from the loaded frequencies.
    QTest::newRow("OK at once") << QStringList() << clickOk << DefaultTf << DefaultTe << DefaultTi << QStringList();
    // The smallest non-zero period the field can hold gives 6.2832 / 0.0001 = 62832. The leading
    // blank in the third text is accepted and reads as 5.0.
    QTest::newRow("periods 00.0001, 99.9999, _5.0000 with Enter")
        << QStringList{QStringLiteral("00.0001"), QStringLiteral("99.9999"), QStringLiteral(" 5.0000")} << enterInAField
        << 62832.0 << frequencyOfPeriod(99.9999) << frequencyOfPeriod(5.0) << QStringList();
    // The fields are applied in order, so the physical frequency is already stored when the
    // emotional division fails. The intellectual one is never reached and stays at 3, although its
    // text is valid.
    QTest::newRow("emotional 00.0000") << QStringList{QStringLiteral("23.6884"), QStringLiteral("00.0000"),
                                                      QStringLiteral("33.1638")}
                                       << clickOk << DefaultTf << LoadedTe << LoadedTi << zeroDivision;
    // The first division fails, so nothing is stored, not even from the two valid periods of 12.
    QTest::newRow("physical 00.0000") << QStringList{QStringLiteral("00.0000"), QStringLiteral("12.0000"),
                                                     QStringLiteral("12.0000")}
                                      << clickOk << LoadedTf << LoadedTe << LoadedTi << zeroDivision;
    QTest::newRow("typed, then Cancel") << QStringList{QStringLiteral("11.1111"), QStringLiteral("22.2222"),
                                                       QStringLiteral("33.3333")}
                                        << cancel << LoadedTf << LoadedTe << LoadedTi << QStringList();
    // A blank inside the number is refused before anything is stored: the other two fields are
    // valid, yet all three frequencies keep their loaded values.
    QTest::newRow("wrong input, then Cancel")
        << QStringList{QStringLiteral("5 .0000"), QStringLiteral("28.4261"), QStringLiteral("33.1638")}
        << WhileOpen([](TForm2 &dialog) {
               dialog.BitBtn1->click(); // the message comes and goes; the dialog stays
               QVERIFY(dialog.isVisible());
               dialog.BitBtn2->click();
           })
        << LoadedTf << LoadedTe << LoadedTi << QStringList{QStringLiteral("Wrong input. Please check numbers")};
}

// Whichever way the dialog closes, the main window draws nothing; only a full OK changes the
// frequencies, and the next opening shows the texts the fields had.
void TestPeriodsWindow::closingTheDialog()
{
    QFETCH(QStringList, texts);
    QFETCH(std::function<void(TForm2 &)>, close);
    QFETCH(double, tf);
    QFETCH(double, te);
    QFETCH(double, ti);
    QFETCH(QStringList, boxes);

    const auto form = windowWithLoadedFrequencies();
    form->show();
    // A deep copy, so that later painting on the chart cannot change the picture it is compared
    // with.
    const QImage before = form->Image1->image().copy();
    QSignalSpy redrawn(form.get(), &TForm1::redrawn);
    // Created before the dialog opens, so that it is already there for a message box raised inside
    // the modal loop.
    BoxWatcher watcher;

    QStringList textsAtClose;
    changePeriodValues(*form, [&](TForm2 &dialog) {
        if (!texts.isEmpty()) {
            dialog.MaskEdit1->setMaskedText(texts.at(0));
            dialog.MaskEdit2->setMaskedText(texts.at(1));
            dialog.MaskEdit3->setMaskedText(texts.at(2));
        }
        // Read back from the fields instead of taken from the table, so the row that types nothing
        // is covered too.
        textsAtClose = fieldTexts(dialog);
        close(dialog);
    });

    QCOMPARE(watcher.texts(), boxes);
    const ChartState &state = form->chartState();
    QCOMPARE(bits(state.PhysicalOmega), bits(tf));
    QCOMPARE(bits(state.EmotionalOmega), bits(te));
    QCOMPARE(bits(state.IntellectualOmega), bits(ti));
    QCOMPARE(redrawn.count(), 0);
    QCOMPARE(form->Image1->image(), before);

    QStringList textsAtReopening;
    // The second opening ends with Cancel, so it only reads the texts and leaves the frequencies
    // alone.
    changePeriodValues(*form, [&](TForm2 &dialog) {
        textsAtReopening = fieldTexts(dialog);
        dialog.BitBtn2->click();
    });
    QCOMPARE(textsAtReopening, textsAtClose);
}

// "&Apply and redraw" after OK draws exactly what a window holding the new frequencies draws.
void TestPeriodsWindow::applyDrawsTheNewCurves()
{
    const DateTime today = 46000.5; // a fixed current date, the same for both windows
    const auto form = windowWithLoadedFrequencies();
    const auto reference = windowWithLoadedFrequencies();
    for (TForm1 *window : {form.get(), reference.get()}) {
        window->DateTimePicker2->setValue(today);
        window->Button2->click();
    }
    const QImage loaded = form->Image1->image().copy();
    // Both windows must start from the same picture; otherwise the final comparison would say
    // nothing about the new frequencies.
    QCOMPARE(loaded, reference->Image1->image());

    QSignalSpy redrawn(form.get(), &TForm1::redrawn);
    changePeriodValues(*form, [](TForm2 &dialog) { dialog.BitBtn1->click(); });
    QCOMPARE(redrawn.count(), 0);
    QCOMPARE(form->Image1->image(), loaded);

    form->Button2->click();
    QCOMPARE(redrawn.count(), 1);
    QVERIFY(form->Image1->image() != loaded);

    // The reference gets the frequencies straight in its chart state, bypassing the dialog. Both
    // windows have then drawn twice, first with the loaded values and then with the defaults, so
    // any remaining difference comes from the way the dialog stored them.
    ChartState &expected = reference->chartState();
    expected.PhysicalOmega = DefaultTf;
    expected.EmotionalOmega = DefaultTe;
    expected.IntellectualOmega = DefaultTi;
    reference->Button2->click();
    QCOMPARE(form->Image1->image(), reference->Image1->image());
}

KELVARA_QTEST_MAIN(TestPeriodsWindow)
#include "tst_periodswindow.moc"

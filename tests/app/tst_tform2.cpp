/*
 * Exercises the period dialog TForm2 by sending it key presses and mouse clicks, then checking its
 * texts, focus, result and the periods it hands out. Every test starts from a new dialog. Some
 * tests open it without blocking and act on it step by step, while others run it modally and pass
 * their actions in as a callable that runs inside the dialog's own event loop. Message boxes
 * raised on the way are recorded by a BoxWatcher, which has to exist before the input that
 * provokes them. Periods accepted by OK are also put through applyPeriods() to check the
 * frequencies that come out.
 */
#include "app/tform2.h"

#include "tests/support/boxwatcher.h"
#include "tests/support/qtestmain.h"
#include "widgets/maskedit.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kelvara;

namespace {

// Shown with the critical icon when focus tries to leave an edited field that still has an empty
// position.
const QString InvalidInputReport = QStringLiteral("Invalid input value.  Use escape key to abandon changes.");
// Shown without an icon when OK cannot read a field as a number; the dialog then stays open.
const QString WrongInputMessage = QStringLiteral("Wrong input. Please check numbers");

// The key goes to whichever widget has the focus at the moment of the call, so the dialog must be
// active and any setFocus() must come first.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

// A click as the window system delivers it, through the dialog's window.
void click(QWidget *target)
{
    // The event enters at the native window, so Qt itself finds the widget under the point and
    // moves the focus as for a user. The window handle exists only once the dialog has been shown.
    QTest::mouseClick(target->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(target->window(), target->rect().center()));
}

} // namespace

class TForm2Test : public QObject
{
    Q_OBJECT

private:
    // Replaced by init() before each test function and each data row, so position, texts and focus
    // never carry over from one case to the next.
    std::unique_ptr<TForm2> m_dialog;

    // Shows the dialog modal but without blocking, as exec() shows it.
    bool openDialog()
    {
        m_dialog->open();
        // Waiting matters because QApplication::focusWidget() gives a widget only while one of the
        // application's windows is active.
        return QTest::qWaitForWindowActive(m_dialog.get());
    }

    // Offscreen, nothing gives the activation back to the dialog when a message box closes; a
    // window manager does.
    bool reactivate()
    {
        // Needed before any focus check that follows a message box, since without an active window
        // there is no focus widget to compare.
        m_dialog->activateWindow();
        return QTest::qWaitForWindowActive(m_dialog.get());
    }

    // Runs the dialog modally, as the main window does, with `steps` acting while it is open.
    template <class Steps> bool execDialog(Steps steps)
    {
        // The zero timer cannot fire before execModal() runs its event loop, so the steps find the
        // dialog open. They may capture the caller's locals by reference because this call blocks
        // until the dialog ends; for the same reason the steps must end it.
        QTimer::singleShot(0, m_dialog.get(), [this, steps] {
            // Rejecting here lets execModal() return instead of blocking the test run on a dialog
            // that never became active.
            if (!QTest::qWaitForWindowActive(m_dialog.get()))
                return m_dialog->reject();
            steps();
        });
        // True when the dialog was ended with OK, false when it was cancelled.
        return m_dialog->execModal();
    }

private slots:
    void init() { m_dialog = std::make_unique<TForm2>(); }
    void cleanup() { m_dialog.reset(); }

    void firstOpeningShowsTheDesign()
    {
        QVERIFY(openDialog());
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Changing values"));
        QCOMPARE(m_dialog->size(), QSize(169, 222));
        QCOMPARE(m_dialog->pos(), QPoint(503, 188));
        QCOMPARE(QApplication::focusWidget(), m_dialog->BitBtn1);
        QCOMPARE(m_dialog->MaskEdit1->maskedText(), QStringLiteral("23.6884"));
        QCOMPARE(m_dialog->MaskEdit2->maskedText(), QStringLiteral("28.4261"));
        QCOMPARE(m_dialog->MaskEdit3->maskedText(), QStringLiteral("33.1638"));

        // The focus starts on BitBtn1, so the list begins with its successor and six Tabs close
        // the circle back at it.
        const QList<QWidget *> tabOrder = {m_dialog->BitBtn2,   m_dialog->MaskEdit1, m_dialog->MaskEdit2,
                                           m_dialog->MaskEdit3, m_dialog->Button1,   m_dialog->BitBtn1};
        for (QWidget *next : tabOrder) {
            pressKey(Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void okReadsTheFields_data()
    {
        QTest::addColumn<QString>("shown"); // as the field shows it, "_" for an empty position
        QTest::addColumn<bool>("reads");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("frequency"); // 0: not checked

        QTest::newRow("period 23.6884") << "23.6884" << true << 23.6884 << 0.2652437479947991;
        // This row and the next show that an empty position standing before a digit of its part
        // reads as zero: "_5.0000" gives 5 and "23.___5" gives 23.0005.
        QTest::newRow("empty first position") << "_5.0000" << true << 5.0 << 0.0;
        QTest::newRow("empty positions before a fraction digit") << "23.___5" << true << 23.0005 << 0.0;
        // The expected frequencies are 6.2832 divided by the period, not an exact 2π: 6.2832 /
        // 0.0001 is 62832, where 2π would give about 62831.85.
        QTest::newRow("period 00.0001") << "00.0001" << true << 0.0001 << 62832.0;
        QTest::newRow("period 99.9999") << "99.9999" << true << 99.9999 << 0.0;
        // From here on the text must be refused: an empty position after a digit, in either part,
        // or a whole part with no digit at all.
        QTest::newRow("empty position after a whole digit") << "5_.0000" << false << 0.0 << 0.0;
        QTest::newRow("whole part empty") << "__.0000" << false << 0.0 << 0.0;
        QTest::newRow("empty positions after a fraction digit") << "23.5___" << false << 0.0 << 0.0;
    }

    // Enter in a field presses OK without moving the focus, so the field's own check does not run.
    void okReadsTheFields()
    {
        QFETCH(QString, shown);
        QFETCH(bool, reads);
        QFETCH(double, period);
        QFETCH(double, frequency);

        QVERIFY(openDialog());
        m_dialog->MaskEdit1->setFocus();
        m_dialog->MaskEdit1->setMaskedText(shown);
        BoxWatcher watcher;
        pressKey(Qt::Key_Return);

        if (reads) {
            QVERIFY(watcher.texts().isEmpty());
            QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
            QVERIFY(!m_dialog->isVisible());
            // Compared with == because QCOMPARE accepts doubles that are only nearly equal, and
            // the period must be exactly the typed number.
            QVERIFY(m_dialog->periodSet().PhysicalPeriod == period);
            QVERIFY(m_dialog->periodSet().EmotionalPeriod == 28.4261);
            if (frequency != 0) {
                ChartState state;
                applyPeriods(m_dialog->periodSet(), state);
                QVERIFY(state.PhysicalOmega == frequency);
            }
        } else {
            // A refused text leaves everything for the user to correct: one message, the dialog
            // still open, the focus on the field and its text unchanged.
            QCOMPARE(watcher.texts(), QStringList{WrongInputMessage});
            QCOMPARE(watcher.boxes.value(0).icon, QMessageBox::NoIcon);
            QVERIFY(m_dialog->isVisible());
            QVERIFY(reactivate());
            QCOMPARE(QApplication::focusWidget(), m_dialog->MaskEdit1);
            QCOMPARE(m_dialog->MaskEdit1->displayText(), shown);
        }
    }

    void okAtOnceGivesTheDefaultFrequencies()
    {
        ChartState state; // as loaded from other settings
        // Values that differ from all three expected results, so the checks below fail if
        // applyPeriods() leaves one of them alone.
        state.PhysicalOmega = 1;
        state.EmotionalOmega = 2;
        state.IntellectualOmega = 3;
        // Recorded inside the steps, because by the time execDialog() returns the dialog has
        // closed and no longer holds the focus.
        QWidget *focusAtOpening = nullptr;
        const bool ok = execDialog([&] {
            focusAtOpening = QApplication::focusWidget();
            pressKey(Qt::Key_Return);
        });
        QVERIFY(ok);
        QCOMPARE(focusAtOpening, m_dialog->BitBtn1);
        applyPeriods(m_dialog->periodSet(), state);
        QVERIFY(state.PhysicalOmega == 0.2652437479947991);
        QVERIFY(state.EmotionalOmega == 0.221036301145778);
        QVERIFY(state.IntellectualOmega == 0.18945959148227887);
    }

    void endingTheDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result"); // -1: the dialog stays open
        // Whether MaskEdit3 ends with 33.1638; otherwise it must still hold the 11.1111 set at the
        // start, even after the dialog has closed.
        QTest::addColumn<bool>("defaultTexts");

        QTest::newRow("Enter on OK") << "Enter on OK" << int(QDialog::Accepted) << true;
        QTest::newRow("Enter on Cancel") << "Enter on Cancel" << int(QDialog::Rejected) << false;
        QTest::newRow("Shift+Enter on Cancel") << "Shift+Enter on Cancel" << -1 << false;
        QTest::newRow("Enter on Use default values") << "Enter on Use default values" << -1 << true;
        QTest::newRow("Esc in an unedited field") << "Esc in a field" << int(QDialog::Rejected) << false;
        QTest::newRow("Esc on OK") << "Esc on OK" << int(QDialog::Rejected) << false;
        QTest::newRow("click on Cancel") << "click on Cancel" << int(QDialog::Rejected) << false;
        QTest::newRow("close button") << "close" << int(QDialog::Rejected) << false;
    }

    void endingTheDialog()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        QFETCH(bool, defaultTexts);

        QVERIFY(openDialog());
        m_dialog->MaskEdit3->setMaskedText(QStringLiteral("11.1111"));
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        if (action == "Enter on OK") {
            // Puts the default text back by hand, so for this row the final text check says
            // nothing about OK resetting fields.
            m_dialog->MaskEdit3->setMaskedText(QStringLiteral("33.1638"));
            pressKey(Qt::Key_Return);
        } else if (action == "Enter on Cancel") {
            m_dialog->BitBtn2->setFocus();
            pressKey(Qt::Key_Return);
        } else if (action == "Shift+Enter on Cancel") {
            m_dialog->BitBtn2->setFocus();
            pressKey(Qt::Key_Return, Qt::ShiftModifier);
        } else if (action == "Enter on Use default values") {
            m_dialog->Button1->setFocus();
            pressKey(Qt::Key_Return);
        } else if (action == "Esc in a field") {
            // Nothing has been typed in this field, so Esc goes straight to cancelling; an edited
            // field would use up the first Esc to restore its text.
            m_dialog->MaskEdit2->setFocus();
            pressKey(Qt::Key_Escape);
        } else if (action == "Esc on OK") {
            pressKey(Qt::Key_Escape);
        } else if (action == "click on Cancel") {
            click(m_dialog->BitBtn2);
        } else if (action == "close") {
            m_dialog->close();
        }

        if (result < 0) {
            QVERIFY(m_dialog->isVisible());
            QCOMPARE(finished.count(), 0);
        } else {
            QCOMPARE(finished.count(), 1);
            // The signal's only argument is the result code the dialog ended with.
            QCOMPARE(finished.at(0).at(0).toInt(), result);
            QVERIFY(!m_dialog->isVisible());
        }
        QCOMPARE(m_dialog->MaskEdit3->maskedText(),
                 defaultTexts ? QStringLiteral("33.1638") : QStringLiteral("11.1111"));
    }

    void escapeRestoresAnEditedFieldBeforeCancelling()
    {
        QVERIFY(openDialog());
        // Three Tabs lead from BitBtn1 over BitBtn2 and MaskEdit1 to MaskEdit2.
        pressKey(Qt::Key_Tab);
        pressKey(Qt::Key_Tab);
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->MaskEdit2);
        pressKey(Qt::Key_Home);
        // Typing overwrites from the first position: 1 replaces 2, x is refused without moving the
        // cursor, and 5 replaces 8, turning 28.4261 into 15.4261.
        QTest::keyClicks(m_dialog->MaskEdit2, QStringLiteral("1x5")); // the letter does not go in
        QCOMPARE(m_dialog->MaskEdit2->maskedText(), QStringLiteral("15.4261"));
        QVERIFY(m_dialog->MaskEdit2->isEdited());

        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        pressKey(Qt::Key_Escape);
        QCOMPARE(m_dialog->MaskEdit2->maskedText(), QStringLiteral("28.4261"));
        QVERIFY(!m_dialog->MaskEdit2->isEdited());
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(finished.count(), 0);

        pressKey(Qt::Key_Escape);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    }

    void leavingAnEditedFieldWithAnEmptyPosition_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Tab") << "Tab";
        QTest::newRow("Shift+Tab") << "Backtab";
        QTest::newRow("click on Cancel") << "click on Cancel";
        QTest::newRow("click on the next field") << "click on the next field";
    }

    void leavingAnEditedFieldWithAnEmptyPosition()
    {
        QFETCH(QString, how);

        QVERIFY(openDialog());
        click(m_dialog->MaskEdit1);
        QCOMPARE(QApplication::focusWidget(), m_dialog->MaskEdit1);
        // Position 3 is just behind "23.", so Delete empties the place of the 6. Home then moves
        // the cursor to 0, which makes the later check for position 3 prove that the report put it
        // back on the empty place.
        m_dialog->MaskEdit1->setCursorPosition(3);
        pressKey(Qt::Key_Delete);
        pressKey(Qt::Key_Home);
        QCOMPARE(m_dialog->MaskEdit1->displayText(), QStringLiteral("23._884"));

        BoxWatcher watcher;
        QSignalSpy finished(m_dialog.get(), &QDialog::finished);
        if (how == "Tab")
            pressKey(Qt::Key_Tab);
        else if (how == "Backtab")
            pressKey(Qt::Key_Backtab, Qt::ShiftModifier);
        else if (how == "click on Cancel")
            click(m_dialog->BitBtn2);
        else
            click(m_dialog->MaskEdit2);

        QTRY_COMPARE(watcher.texts(), QStringList{InvalidInputReport});
        QCOMPARE(watcher.boxes.value(0).icon, QMessageBox::Critical);
        // Holds for the click on Cancel too: the field's check comes first and the dialog is not
        // cancelled.
        QCOMPARE(finished.count(), 0);
        QVERIFY(reactivate());
        QCOMPARE(QApplication::focusWidget(), m_dialog->MaskEdit1);
        QCOMPARE(m_dialog->MaskEdit1->cursorPosition(), 3);

        // Esc abandons the change, after which the field may be left.
        pressKey(Qt::Key_Escape);
        QCOMPARE(m_dialog->MaskEdit1->maskedText(), QStringLiteral("23.6884"));
        pressKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m_dialog->MaskEdit2);
        // Still the single earlier report, so neither Esc nor the Tab out of the restored field
        // raised another.
        QCOMPARE(watcher.texts().size(), 1);
    }

    void cancelKeepsPeriodsAndTexts_data()
    {
        QTest::addColumn<bool>("useDefaults");
        QTest::addColumn<QString>("nextOpening");
        // Cancel discards the periods but not the texts, so the next opening shows what the fields
        // last held: the typed 12.3456, or 23.6884 once the defaults were put in.
        QTest::newRow("typed texts, Cancel") << false << "12.3456";
        QTest::newRow("Use default values, Cancel") << true << "23.6884";
    }

    void cancelKeepsPeriodsAndTexts()
    {
        QFETCH(bool, useDefaults);
        QFETCH(QString, nextOpening);

        // A first opening closed with OK on a typed period.
        QVERIFY(execDialog([this] {
            m_dialog->MaskEdit1->setMaskedText(QStringLiteral("11.1111"));
            m_dialog->BitBtn1->click();
        }));
        const PeriodSet before = m_dialog->periodSet();
        QVERIFY(before.PhysicalPeriod == 11.1111);

        QVERIFY(!execDialog([&] {
            click(m_dialog->MaskEdit1);
            pressKey(Qt::Key_Home);
            // Six digits fill the six positions and pass over the point, giving 12.3456. The field
            // is then complete and can be left by a click without a report.
            QTest::keyClicks(m_dialog->MaskEdit1, QStringLiteral("123456"));
            if (useDefaults)
                click(m_dialog->Button1);
            click(m_dialog->BitBtn2);
        }));
        // The period accepted by the earlier OK, 11.1111, must survive both the typing and the
        // default values.
        QVERIFY(m_dialog->periodSet().PhysicalPeriod == before.PhysicalPeriod);

        QString shown;
        QVERIFY(!execDialog([&] {
            shown = m_dialog->MaskEdit1->maskedText();
            m_dialog->BitBtn2->click();
        }));
        QCOMPARE(shown, nextOpening);
    }

    void laterOpeningsKeepPlaceAndFocus()
    {
        QVERIFY(openDialog());
        click(m_dialog->MaskEdit3);
        m_dialog->move(300, 250);
        m_dialog->close();
        QVERIFY(!m_dialog->isVisible());

        // The second opening must not go back to the design's position (503, 188) or to the focus
        // on BitBtn1.
        QVERIFY(openDialog());
        QCOMPARE(m_dialog->pos(), QPoint(300, 250));
        QCOMPARE(QApplication::focusWidget(), m_dialog->MaskEdit3);
    }
};

KELVARA_QTEST_MAIN(TForm2Test)
#include "tst_tform2.moc"

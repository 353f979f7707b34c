// The chart by ear in the main window: its keys from wherever the focus is, what stops a play, the
// spoken summary's levels, a missing sound device said once, and a window that looks the same
// throughout. With KELVARA_SOUND_CHART set, playsThroughTheSoundServer plays the chart and writes what
// it played to that file, for the end-to-end check that records it from a sound server.
#include "app/chartsound.h"
#include "app/tform1.h"
#include "app/tform2.h"
#include "memoryregistry.h"
#include "tests/support/qtestmain.h"
#include "widgets/colorbox.h"
#include "widgets/datepicker.h"
#include "widgets/imageview.h"
#include "widgets/scrollbar.h"
#include "widgets/trackbar.h"

#include <QAbstractItemView>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace kelvara;

namespace {

// 15 December 2026, the start date 24 April 1988.
const DateTime CurrentDate = encodeDateTime({2026, 12, 15}, 12);
// init() sets both dates in the pickers, and the focus test compares the pickers with them after
// its keys, so a key that leaks into a date control shows up as a changed date.
const DateTime StartDate = encodeDateTime({1988, 4, 24});

// Sends the key to whichever widget has the focus, as a user's keyboard would, so a test must set
// the focus first. A failed QVERIFY returns from this helper only; the calling test runs on and is
// reported as failed.
void pressCtrlShift(Qt::Key key)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, Qt::ControlModifier | Qt::ShiftModifier);
}

} // namespace

// Each test function, and each data row, runs on a form of its own that init() builds and
// cleanup() destroys. The summary level, the choice of curves, the speed and the "no device"
// notice therefore start afresh every time, which the exact texts expected below rely on.
class TestChartSound : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Qt Test calls this after a failed or skipped test too, so a play left running ends with its
    // window and cannot reach into the next test.
    void cleanup() { m_form.reset(); }

    void keysWorkWhereverTheFocusIs();
    void summaryStepsThroughItsLevels();
    void aChangeStopsThePlay_data();
    void aChangeStopsThePlay();
    void newPeriodsStopThePlay();
    void escapeIsTheControlsUnlessThePlayPlays();
    void choiceAndSpeedAreSaid();
    void noSoundDeviceIsSaidOnce();
    void nothingVisibleChanges();
    void playsThroughTheSoundServer();

private:
    std::unique_ptr<TForm1> m_form;
};

// Runs once, before the first init(), so the environment is settled before any form or sound
// object exists.
void TestChartSound::initTestCase()
{
    // No sound server for the tests that do not listen: a play ends at the first curve, as on a
    // machine without a sound device.
    if (qEnvironmentVariableIsEmpty("KELVARA_SOUND_CHART"))
        qputenv("PULSE_SERVER", "unix:/nonexistent/kelvara-test-sound");
}

void TestChartSound::init()
{
    m_form = std::make_unique<TForm1>(std::make_unique<MemoryRegistry>());
    m_form->DateTimePicker1->setValue(StartDate);
    m_form->DateTimePicker2->setValue(CurrentDate);
    // Drawn by hand before the window is shown, so the chart already belongs to the two dates when
    // a test attaches its spies.
    m_form->RedrawExecute(nullptr); // a value set from code draws nothing by itself
    m_form->show();
    m_form->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and pressCtrlShift() would
    // have nowhere to send its keys.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

// Walks the focus through the controls and presses the same three keys on each: one summary, play
// on, play off. This shows that a control with key handling of its own, such as a date picker or a
// colour list, does not swallow them.
void TestChartSound::keysWorkWhereverTheFocusIs()
{
    TForm1 &form = *m_form;
    QSignalSpy said(form.chartSound(), &ChartSound::said);
    QWidget *controls[] = {form.DateTimePicker1, form.DateTimePicker2, form.ColorBox1, form.ColorBox2, form.ColorBox3,
                           form.Button2,         form.ColorBox4,       form.BitBtn1,   form.TrackBar1, form.TrackBar2,
                           form.ScrollBar1,      form.ColorBox5,       form.Button1};
    for (QWidget *control : controls) {
        control->setFocus();
        QVERIFY(control->hasFocus());
        // The play of the previous round has said a curve's name as well, so the count of one
        // below needs an empty spy.
        said.clear();
        pressCtrlShift(Qt::Key_S);
        QCOMPARE(said.count(), 1);
        pressCtrlShift(Qt::Key_P);
        // Asked straight after the key, without waiting: with no sound device a play soon ends by
        // itself, and a later look could find it already over.
        QVERIFY2(form.chartSound()->isPlaying(), qPrintable(control->objectName()));
        pressCtrlShift(Qt::Key_P);
        QVERIFY2(!form.chartSound()->isPlaying(), qPrintable(control->objectName()));
        // The control's own value is untouched.
        QCOMPARE(form.DateTimePicker1->value(), StartDate);
        QCOMPARE(form.DateTimePicker2->value(), CurrentDate);
    }
    QVERIFY(form.accessibleDescription().contains(QStringLiteral("Ctrl+Shift+P plays the chart")));
    QVERIFY(form.accessibleDescription().contains(QStringLiteral("Ctrl+Shift+S says a summary")));
}

void TestChartSound::summaryStepsThroughItsLevels()
{
    TForm1 &form = *m_form;
    form.ScrollBar1->setFocus();
    QSignalSpy said(form.chartSound(), &ChartSound::said);
    const QStringList levels = form.chartSound()->summaryLevels();
    QCOMPARE(levels.size(), 4);
    // The second round shows that the key after the last level starts again at the first: eight
    // presses say levels 0, 1, 2, 3, 0, 1, 2, 3.
    for (int round = 0; round < 2; ++round)
        for (const QString &level : levels) {
            pressCtrlShift(Qt::Key_S);
            QCOMPARE(said.takeLast().at(0).toString(), level);
        }
    // The first level names the shown days: 125 at 6 pixels a day, centred on the current date.
    const QLocale locale;
    // The days can be counted by hand: 14 October is 62 days before 15 December and 15 February is
    // 62 days after it, so 62 + 1 + 62 = 125. The dates go through the default locale, so the test
    // does not depend on the machine's language for them.
    QCOMPARE(levels[0], QStringLiteral("Chart of 125 days, %1 to %2, centre %3, 6 pixels a day")
                            .arg(locale.toString(QDate(2026, 10, 14), QLocale::LongFormat),
                                 locale.toString(QDate(2027, 2, 15), QLocale::LongFormat),
                                 locale.toString(QDate(2026, 12, 15), QLocale::LongFormat)));
    QVERIFY(levels[1].contains(QStringLiteral("next critical day")));
    // A new chart starts at the first level again.
    pressCtrlShift(Qt::Key_S);
    // The press before this one said the first level again, so without a reset the next would say
    // the second. One step of the scroll bar changes the dates but not the number of days, which
    // is why only the start of the text is compared.
    QTest::keyClick(form.ScrollBar1, Qt::Key_Right);
    pressCtrlShift(Qt::Key_S);
    QVERIFY(said.takeLast().at(0).toString().startsWith(QStringLiteral("Chart of 125 days")));
}

void TestChartSound::aChangeStopsThePlay_data()
{
    // The object name by which the test finds the control with findChild().
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::newRow("start date") << "DateTimePicker1" << int(Qt::Key_Up);
    QTest::newRow("current date") << "DateTimePicker2" << int(Qt::Key_Down);
    QTest::newRow("unit height") << "TrackBar1" << int(Qt::Key_Up);
    QTest::newRow("day width") << "TrackBar2" << int(Qt::Key_Right);
    QTest::newRow("day offset") << "ScrollBar1" << int(Qt::Key_Left);
}

void TestChartSound::aChangeStopsThePlay()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    TForm1 &form = *m_form;
    auto *widget = form.findChild<QWidget *>(control);
    QVERIFY(widget);
    widget->setFocus();
    pressCtrlShift(Qt::Key_P);
    QVERIFY(form.chartSound()->isPlaying());
    QSignalSpy redrawn(&form, &TForm1::redrawn);
    // Sent to the focus widget rather than to the control itself, so it also arrives where a
    // control hands its focus on to a child.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    // Shows that the key really changed the chart; otherwise a play that stopped for another
    // reason would pass as well.
    QVERIFY(redrawn.count() >= 1);
    QVERIFY(!form.chartSound()->isPlaying());
}

// OK in the period dialog stops the play; Cancel changes nothing, and the play goes on.
void TestChartSound::newPeriodsStopThePlay()
{
    TForm1 &form = *m_form;
    for (bool ok : {false, true}) {
        form.chartSound()->togglePlay();
        QVERIFY(form.chartSound()->isPlaying());
        // Queued before the click, because click() returns only once the dialog is closed. The
        // dialog's own event loop then runs this and closes it.
        QTimer::singleShot(0, form.Form2, [&form, ok] {
            if (ok)
                form.Form2->BitBtn1->click();
            else
                form.Form2->reject();
        });
        form.Button1->click();
        QVERIFY(!form.Form2->isVisible());
        // With Cancel, ok is false and the play must still be on; with OK it must be off.
        QCOMPARE(form.chartSound()->isPlaying(), !ok);
        // After Cancel the play is still running, and the next round's togglePlay() would turn it
        // off instead of on.
        form.chartSound()->stop();
    }
}

void TestChartSound::escapeIsTheControlsUnlessThePlayPlays()
{
    TForm1 &form = *m_form;
    form.ScrollBar1->setFocus();
    pressCtrlShift(Qt::Key_P);
    QVERIFY(form.chartSound()->isPlaying());
    QTest::keyClick(form.ScrollBar1, Qt::Key_Escape);
    QVERIFY(!form.chartSound()->isPlaying());
    // Not playing, Escape reaches the control: a colour list's open popup closes on it.
    form.ColorBox1->setFocus();
    QTest::keyClick(form.ColorBox1, Qt::Key_F4);
    QTRY_VERIFY(form.ColorBox1->view()->isVisible());
    // The open list is a popup with its own view, so Escape goes there and not to the box.
    QTest::keyClick(form.ColorBox1->view(), Qt::Key_Escape);
    QTRY_VERIFY(!form.ColorBox1->view()->isVisible());
}

void TestChartSound::choiceAndSpeedAreSaid()
{
    TForm1 &form = *m_form;
    form.TrackBar2->setFocus();
    QSignalSpy said(form.chartSound(), &ChartSound::said);
    // A new form plays all curves, so the first press picks the physical one and the fifth comes
    // back to all.
    const QString choices[] = {"Play physical alone", "Play emotional alone", "Play intellectual alone",
                               "Play sum alone", "Play all curves"};
    for (const QString &choice : choices) {
        pressCtrlShift(Qt::Key_C);
        QCOMPARE(said.takeLast().at(0).toString(), choice);
    }
    const QLocale locale;
    // The steps are 2.5, 3.5, 5, 7 and 10 seconds, and a new form starts at 5. The third press
    // finds the fastest step already reached: it stays at 2.5 but is still said.
    const double faster[] = {3.5, 2.5, 2.5};
    for (double seconds : faster) {
        pressCtrlShift(Qt::Key_F);
        QCOMPARE(said.takeLast().at(0).toString(), QStringLiteral("%1 seconds a curve").arg(locale.toString(seconds)));
    }
    // Climbs from 2.5 through every step; the last press stays at 10 and is said again.
    const double slower[] = {3.5, 5, 7, 10, 10};
    for (double seconds : slower) {
        pressCtrlShift(Qt::Key_L);
        QCOMPARE(said.takeLast().at(0).toString(), QStringLiteral("%1 seconds a curve").arg(locale.toString(seconds)));
    }
    // The track bar had the focus for all these keys, so its position shows that none of them
    // moved it.
    QCOMPARE(form.TrackBar2->value(), 2);
}

void TestChartSound::noSoundDeviceIsSaidOnce()
{
#ifdef Q_OS_WIN
    QSKIP("a Wine prefix may or may not have a sound device; the Linux build checks this");
#endif
    TForm1 &form = *m_form;
    form.Button2->setFocus();
    QSignalSpy said(form.chartSound(), &ChartSound::said);
    QSignalSpy playing(form.chartSound(), &ChartSound::playingChanged);
    const QString noDevice = QStringLiteral("No sound device: the chart cannot be played");
    for (int play = 0; play < 2; ++play) {
        pressCtrlShift(Qt::Key_P);
        // Nothing stops the play here; it has to end by itself when it finds no device.
        QTRY_VERIFY_WITH_TIMEOUT(!form.chartSound()->isPlaying(), 10000);
    }
    QStringList texts;
    for (const QList<QVariant> &args : said)
        texts << args.at(0).toString();
    // Both plays name their first curve, but only the first play adds the message.
    QCOMPARE(texts, QStringList({"Physical", noDevice, "Physical"}));
    // Two signals for each play, one at its start and one at its end.
    QCOMPARE(playing.count(), 4);
}

void TestChartSound::nothingVisibleChanges()
{
    TForm1 &form = *m_form;
    form.ScrollBar1->setFocus();
    const QImage before = form.grab().toImage();
    const QString description = form.ScrollBar1->accessibleDescription();
    // P comes last, so the play has just begun when the wait starts. The earlier keys have by then
    // changed the choice and the speed and said two summary levels.
    for (Qt::Key key : {Qt::Key_C, Qt::Key_F, Qt::Key_L, Qt::Key_S, Qt::Key_S, Qt::Key_P})
        pressCtrlShift(key);
    // Gives any repaint that the keys caused time to happen before the second picture is taken.
    QTest::qWait(50);
    QCOMPARE(form.grab().toImage(), before);
    // Spoken texts must not be passed through the focused control's description, which would
    // replace what a screen reader says about it.
    QCOMPARE(form.ScrollBar1->accessibleDescription(), description);
    pressCtrlShift(Qt::Key_P);
}

void TestChartSound::playsThroughTheSoundServer()
{
    const QString path = qEnvironmentVariable("KELVARA_SOUND_CHART");
    if (path.isEmpty())
        QSKIP("the end-to-end sound check runs this with KELVARA_SOUND_CHART set");
    TForm1 &form = *m_form;
    form.TrackBar2->setValue(6);
    form.ScrollBar1->setValue(3);
    const ChartState &state = form.chartState();
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Text));
    // What the check needs to work the sound out again: the days, the chart's geometry, the
    // frequencies in full.
    file.write(QStringLiteral("start %1\ncurrent %2\ndaywidth %3\nscroll %4\norigin %5 %6\nomegas %7 %8 %9\n")
                   .arg(state.StartStamp.Date)
                   .arg(state.CurrentStamp.Date)
                   .arg(form.TrackBar2->value())
                   .arg(form.ScrollBar1->value())
                   .arg(state.OriginX)
                   .arg(state.OriginY)
                   .arg(state.PhysicalOmega, 0, 'g', 17)
                   .arg(state.EmotionalOmega, 0, 'g', 17)
                   .arg(state.IntellectualOmega, 0, 'g', 17)
                   .toLatin1());
    // Closed before the play starts, so the file is complete on disk whatever becomes of the play.
    file.close();
    QSignalSpy said(form.chartSound(), &ChartSound::said);
    QSignalSpy started(form.chartSound(), &ChartSound::curveStarted);
    form.ScrollBar1->setFocus();
    pressCtrlShift(Qt::Key_P);
    // Four curves at the starting 5 seconds each take about 20 seconds; the rest is room for a
    // slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!form.chartSound()->isPlaying(), 90000);
    QStringList texts;
    for (const QList<QVariant> &args : said)
        texts << args.at(0).toString();
    QCOMPARE(texts, QStringList({"Physical", "Emotional", "Intellectual", "Sum"}));
    QCOMPARE(started.count(), 4);
}

KELVARA_QTEST_MAIN(TestChartSound)
#include "tst_chartsound.moc"

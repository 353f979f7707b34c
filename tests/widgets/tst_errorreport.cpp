/*
 * Checks how a failure reaches the user: showErrorReport puts a message into one critical box,
 * while guarded runs a callable, returns true when it ends normally, and otherwise reports what
 * was thrown and returns false. A BoxWatcher made before the call under test collects the boxes,
 * and the tests then read text, title, icon and buttons from its list.
 */
#include "base/error.h"
#include "tests/support/boxwatcher.h"
#include "tests/support/qtestmain.h"
#include "widgets/errorreport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace kelvara;

class TestErrorReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test; fullStopRule expects the same string as the
    // box title, so both must change together.
    void initTestCase() { setApplicationTitle(QStringLiteral("Kelvara by Quorvex v1.1")); }
    void fullStopRule_data();
    void fullStopRule();
    void guardedReportsOnceAndGoesOn();
};

// The rule itself is the core's, tested there on every kind of last character; the box shows the
// message as the rule gives it.
void TestErrorReport::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ends in a letter") << "Division by zero"
                                      << "Division by zero.";
    QTest::newRow("ends in a quote") << "Failed to set data for 'tf'"
                                     << "Failed to set data for 'tf'";
}

void TestErrorReport::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    BoxWatcher watcher;
    showErrorReport(message);
    QCOMPARE(watcher.boxes.size(), 1);
    const SeenBox &box = watcher.boxes.first();
    QCOMPARE(box.text, shown);
    QCOMPARE(box.title, QStringLiteral("Kelvara by Quorvex v1.1"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestErrorReport::guardedReportsOnceAndGoesOn()
{
    BoxWatcher watcher;
    QVERIFY(guarded([] {}));
    QVERIFY(watcher.boxes.isEmpty());

    // A failing handler on a signal leaves the next handler on the same signal to run.
    QPushButton button;
    int later = 0;
    // Qt calls slots in the order of connection, so the throwing handler runs first. An exception
    // that left it would keep later at 0.
    QObject::connect(&button, &QPushButton::clicked,
                     [] { guarded([] { throw Error(messages::InvalidFloatingPointOperation); }); });
    QObject::connect(&button, &QPushButton::clicked, [&later] { ++later; });
    button.click();
    QCOMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.first().text, QStringLiteral("Invalid floating point operation."));
    QCOMPARE(later, 1);

    // An int is no Error, yet it must be caught too. The watcher still holds the box from the
    // click, so the count goes from 1 to 2.
    QVERIFY(!guarded([] { throw 42; }));
    QCOMPARE(watcher.boxes.size(), 2);
}

KELVARA_QTEST_MAIN(TestErrorReport)
#include "tst_errorreport.moc"

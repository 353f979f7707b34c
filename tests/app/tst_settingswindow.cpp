// The settings as the main window loads them at start-up and saves them at every close query.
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

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#ifdef _WIN32
#include "settings/winregistry.h"
#include <windows.h>
#else
#include "app/fileregistry.h"
#endif

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

using namespace kelvara;

namespace {

quint64 bits(double value)
{
    return std::bit_cast<quint64>(value);
}

// 1 March 2000 with the designed start's time of day, 17:14:36 (and 78 ms: 0.718473125 of a day).
DateTime march2000()
{
    return toDateTime(TimeStamp{62076078, dayNumber({2000, 3, 1})});
}

MemoryRegistry::Value bytesOfType(std::uint32_t type, int size)
{
    MemoryRegistry::Value value;
    value.type = type;
    value.data.assign(std::size_t(size), 0x3f);
    return value;
}

// A background pixel far from axes, grid and curves: black only once the chart has been drawn.
constexpr int BackgroundX = 375;
constexpr int BackgroundY = 480;

// A window that closed has posted the end of the event loop; it must end a loop of its own, not a
// later test's message box.
void endPostedLoop(TForm1 &form)
{
    if (!form.terminating())
        return;
    QTimer safetyNet; // ends a loop that nothing ended; not a wait
    safetyNet.callOnTimeout([] { QCoreApplication::exit(1); });
    safetyNet.start(10000);
    QCOMPARE(QApplication::exec(), 0);
}

} // namespace

class TestSettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationTitle(QString::fromLatin1(ProgramTitle)); }

    void startUpAndClose_data();
    void startUpAndClose();
    void failingWriteKeepsTheWindowOpen_data();
    void failingWriteKeepsTheWindowOpen();
    void settingsSurviveARestart();
    void unwritableFileKeepsTheWindowOpenUntilItIsWritable();
};

// What each stored value loads as is the store's table, in the settings tests; these rows show the
// window taking what the store loaded, reporting it and writing it back.
void TestSettingsWindow::startUpAndClose_data()
{
    using Setup = std::function<void(MemoryRegistry &)>;
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<double>("tf");
    QTest::addColumn<double>("te");
    QTest::addColumn<double>("ti");
    QTest::addColumn<double>("start");
    QTest::addColumn<QStringList>("boxes");

    const double tf = std::nextafter(0.3, 1.0);
    const double te = std::numeric_limits<double>::denorm_min();
    const double ti = -0.0;
    const double start = march2000();
    const double defaultTf = SettingsStore::defaultPhysicalOmega();
    const double defaultTe = SettingsStore::defaultEmotionalOmega();
    const double defaultTi = SettingsStore::defaultIntellectualOmega();
    const double designed = 32257.718473125;
    const auto stored = [=](std::function<void(MemoryRegistry &)> change = {}) {
        return Setup([=](MemoryRegistry &registry) {
            registry.setDouble("tf", tf);
            registry.setDouble("te", te);
            registry.setDouble("ti", ti);
            registry.setDouble("start", start);
            if (change)
                change(registry);
        });
    };
    const auto startAt = [=](double value) {
        return stored([value](MemoryRegistry &registry) { registry.setDouble("start", value); });
    };

    QTest::newRow("stored values") << stored() << tf << te << ti << start << QStringList();
    QTest::newRow("first run") << Setup([](MemoryRegistry &) {}) << defaultTf << defaultTe << defaultTi << designed
                               << QStringList();
    QTest::newRow("every value unreadable")
        << Setup([](MemoryRegistry &r) {
               for (const char *name : {"tf", "te", "ti", "start"})
                   r.values[name] = bytesOfType(RegBinary, 16);
           })
        << defaultTf << defaultTe << defaultTi << designed
        << QStringList{QStringLiteral("Failed to get data for 'tf'"), QStringLiteral("Failed to get data for 'te'"),
                       QStringLiteral("Failed to get data for 'ti'"), QStringLiteral("Failed to get data for 'start'")};

    // The picker shows 1 January 1601 to 31 December 9999 and keeps both ends exactly; a start
    // outside them loads as the designed one.
    QTest::newRow("start NaN") << startAt(std::nan("")) << tf << te << ti << designed << QStringList();
    QTest::newRow("start 1 January 1601") << startAt(-109205.0) << tf << te << ti << -109205.0 << QStringList();
    QTest::newRow("start 31 December 9999") << startAt(2958465.75) << tf << te << ti << 2958465.75 << QStringList();

    // Not a number to draw with: loaded as stored, and the first drawing reports it.
    QTest::newRow("ti infinite") << stored([](MemoryRegistry &r) {
        r.setDouble("ti", std::numeric_limits<double>::infinity());
    }) << tf << te << std::numeric_limits<double>::infinity()
                                 << start << QStringList{QStringLiteral("Invalid floating point operation.")};
}

// Whatever the key holds, the window opens with every setting in place and the chart drawn, reports
// each unreadable value once, and its close writes back all four values exactly as they are held.
void TestSettingsWindow::startUpAndClose()
{
    QFETCH(std::function<void(MemoryRegistry &)>, setup);
    QFETCH(double, tf);
    QFETCH(double, te);
    QFETCH(double, ti);
    QFETCH(double, start);
    QFETCH(QStringList, boxes);

    auto owned = std::make_unique<MemoryRegistry>();
    MemoryRegistry &registry = *owned;
    setup(registry);
    BoxWatcher watcher;
    TForm1 form(std::move(owned));
    QCOMPARE(watcher.texts(), boxes);

    const ChartState &state = form.chartState();
    QCOMPARE(bits(state.PhysicalOmega), bits(tf));
    QCOMPARE(bits(state.EmotionalOmega), bits(te));
    QCOMPARE(bits(state.IntellectualOmega), bits(ti));
    QCOMPARE(bits(form.DateTimePicker1->value()), bits(start));
    const CivilDate shown = dateOf(start);
    QCOMPARE(form.DateTimePicker1->date(), QDate(shown.year, shown.month, shown.day));

    // The rest of the start-up ran: the origin set and the chart drawn.
    QCOMPARE(state.OriginX, 372);
    QCOMPARE(state.OriginY, 256);
    QCOMPARE(int(state.DayStep), 6);
    QVERIFY(form.Image1->hasCanvas());
    QCOMPARE(form.Image1->canvas().pixel(BackgroundX, BackgroundY), colors::Black);

    QVERIFY(form.close());
    QCOMPARE(watcher.texts(), boxes);
    for (const auto &[name, value] : {std::pair{"tf", tf}, {"te", te}, {"ti", ti}, {"start", start}}) {
        const MemoryRegistry::Value &written = registry.values.at(name);
        QCOMPARE(written.type, std::uint32_t(RegBinary));
        QCOMPARE(written.data.size(), 8u);
        QCOMPARE(std::memcmp(written.data.data(), &value, 8), 0);
        QCOMPARE(registry.writes[name], 1);
    }
    endPostedLoop(form);
}

void TestSettingsWindow::failingWriteKeepsTheWindowOpen_data()
{
    QTest::addColumn<int>("failing"); // index in tf, te, ti, start
    QTest::newRow("tf") << 0;
    QTest::newRow("te") << 1;
    QTest::newRow("ti") << 2;
    QTest::newRow("start") << 3;
}

// The values before the failing one are written, the later ones not even tried; every attempt shows
// one box and the window stays open; once the write works the next close ends the program.
void TestSettingsWindow::failingWriteKeepsTheWindowOpen()
{
    QFETCH(int, failing);
    const char *names[] = {"tf", "te", "ti", "start"};

    auto owned = std::make_unique<MemoryRegistry>();
    MemoryRegistry &registry = *owned;
    TForm1 form(std::move(owned));
    form.show();
    registry.failingSets = {names[failing]};
    const QString message = QStringLiteral("Failed to set data for '%1'").arg(QString::fromLatin1(names[failing]));

    BoxWatcher watcher;
    QVERIFY(!form.close());
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(registry.writes[names[i]], i <= failing ? 1 : 0);
        QCOMPARE(registry.values.count(names[i]), i < failing ? 1u : 0u);
    }
    form.BitBtn1->click();
    QVERIFY(!form.close());
    QCOMPARE(watcher.texts(), QStringList(3, message));
    QCOMPARE(registry.writes["tf"], 3);
    QVERIFY(form.isVisible());
    QVERIFY(!form.terminating());

    registry.failingSets.clear();
    QVERIFY(form.close());
    QCOMPARE(registry.values.size(), 4u);
    QCOMPARE(watcher.texts().size(), 3);
    endPostedLoop(form);
}

// Two lifetimes of the window on the settings the program really keeps: the current user's registry
// key on Windows (the test prefix's own), the registry export file elsewhere.
void TestSettingsWindow::settingsSurviveARestart()
{
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, "Kelvara");
    const auto userSettings = [] { return std::make_unique<WinRegistry>(); };
#else
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const auto userSettings = [&config] { return std::make_unique<FileRegistry>(config.path()); };
#endif
    // A NaN with a payload and the quiet bit clear: any trip through arithmetic would change it.
    const double signallingNaN = std::bit_cast<double>(quint64(0x7FF00000'00C0FFEE));
    DateTime start = 0;
    ChartState saved;
    {
        BoxWatcher watcher;
        TForm1 form(userSettings());
        QCOMPARE(watcher.texts(), QStringList()); // a first run: nothing to report

        // As a user would: pick 1 March 2000 in the start picker, which keeps its time of day, and
        // set a physical period in the dialog.
        form.DateTimePicker1->setDate(QDate(2000, 3, 1));
        start = form.DateTimePicker1->value();
        QCOMPARE(bits(start), bits(march2000()));
        QTimer::singleShot(0, form.Form2, [&form] {
            form.Form2->MaskEdit1->setMaskedText(QStringLiteral("11.1111"));
            form.Form2->BitBtn1->click();
        });
        form.Button1->click();
        QCOMPARE(bits(form.chartState().PhysicalOmega), bits(frequencyOfPeriod(11.1111)));
        form.chartState().EmotionalOmega = signallingNaN;
        form.chartState().IntellectualOmega = -std::numeric_limits<double>::infinity();
        saved = form.chartState();

        QVERIFY(form.close());
        QCOMPARE(watcher.texts(), QStringList());
        endPostedLoop(form);
    }

    const auto hex = [](double value) { return QByteArray(reinterpret_cast<const char *>(&value), 8).toHex(','); };
    QCOMPARE(hex(start), QByteArray("de,59,bb,fd,56,dd,e1,40")); // 36586.718473125
#ifdef _WIN32
    // Read back with the registry's own functions: four REG_BINARY values of eight bytes.
    for (const auto &[name, value] : {std::pair{"tf", saved.PhysicalOmega},
                                      {"te", signallingNaN},
                                      {"ti", saved.IntellectualOmega},
                                      {"start", start}}) {
        QByteArray data(16, '\0');
        DWORD type = 0;
        DWORD size = DWORD(data.size());
        QCOMPARE(RegGetValueA(HKEY_CURRENT_USER, "Kelvara\\reg", name, RRF_RT_ANY, &type, data.data(), &size),
                 LONG(ERROR_SUCCESS));
        QCOMPARE(type, DWORD(REG_BINARY));
        data.resize(int(size));
        QCOMPARE(data.toHex(','), hex(value));
    }
#else
    QFile file(QDir(config.path()).filePath(QStringLiteral("Kelvara/reg.reg")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray expected = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\"tf\"=hex:"
                                + hex(saved.PhysicalOmega) + "\r\n\"te\"=hex:" + hex(signallingNaN) + "\r\n\"ti\"=hex:"
                                + hex(saved.IntellectualOmega) + "\r\n\"start\"=hex:" + hex(start) + "\r\n\r\n";
    QCOMPARE(file.readAll(), expected);
#endif

    BoxWatcher watcher;
    TForm1 form(userSettings());
    // The NaN comes back as it was, and the drawing reports it at the emotional curve.
    QCOMPARE(watcher.texts(), QStringList{QStringLiteral("Invalid floating point operation.")});
    QCOMPARE(bits(form.chartState().PhysicalOmega), bits(saved.PhysicalOmega));
    QCOMPARE(bits(form.chartState().EmotionalOmega), bits(signallingNaN));
    QCOMPARE(bits(form.chartState().IntellectualOmega), bits(saved.IntellectualOmega));
    QCOMPARE(bits(form.DateTimePicker1->value()), bits(start));
    QCOMPARE(form.DateTimePicker1->date(), QDate(2000, 3, 1));
    const TimeStamp stamp = toTimeStamp(form.DateTimePicker1->value());
    QCOMPARE(stamp.Time, 62076078);
    // The dialog starts from its own texts whatever frequencies were loaded.
    QCOMPARE(form.Form2->MaskEdit1->maskedText(), QStringLiteral("23.6884"));
#ifdef _WIN32
    RegDeleteTreeA(HKEY_CURRENT_USER, "Kelvara");
#endif
}

// The settings file's path taken by a folder: nothing can be written there, so the close fails with
// the first value's message; with the folder gone the next close writes all four.
void TestSettingsWindow::unwritableFileKeepsTheWindowOpenUntilItIsWritable()
{
#ifdef _WIN32
    QSKIP("Windows keeps the settings in the registry, not in a file");
#else
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString path = QDir(config.path()).filePath(QStringLiteral("Kelvara/reg.reg"));
    TForm1 form(std::make_unique<FileRegistry>(config.path()));
    form.show();
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkpath(path));

    BoxWatcher watcher;
    QVERIFY(!form.close());
    form.BitBtn1->click();
    QCOMPARE(watcher.texts(), QStringList(2, QStringLiteral("Failed to set data for 'tf'")));
    QVERIFY(form.isVisible());
    QVERIFY(!form.terminating());

    QVERIFY(QDir(path).removeRecursively());
    QVERIFY(form.close());
    QCOMPARE(watcher.texts().size(), 2);
    endPostedLoop(form);

    FileRegistry reread(config.path());
    QVERIFY(reread.open(SettingsStore::KeyPath));
    for (const auto &[name, value] : {std::pair{"tf", form.chartState().PhysicalOmega},
                                      {"te", form.chartState().EmotionalOmega},
                                      {"ti", form.chartState().IntellectualOmega},
                                      {"start", form.DateTimePicker1->value()}}) {
        std::uint8_t buffer[8] = {};
        const QueryResult result = reread.query(name, buffer, 8);
        QCOMPARE(int(result.status), int(QueryStatus::Success));
        QCOMPARE(std::memcmp(buffer, &value, 8), 0);
    }
    reread.close();
#endif
}

KELVARA_QTEST_MAIN(TestSettingsWindow)
#include "tst_settingswindow.moc"

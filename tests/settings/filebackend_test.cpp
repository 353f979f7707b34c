/*
 * Tests the registry that keeps the settings in a .reg text file, using real files in a temporary
 * folder. Values pass from a ChartState through SettingsStore and FileRegistry into
 * Kelvara/reg.reg; the checks then read the raw bytes or load them through a new registry, so
 * values still held in memory cannot hide a bad file. Where a test needs a second process, fewer
 * rights or a sudden death, it forks a child and judges it by its exit code or by the file it
 * leaves.
 */
#include "app/fileregistry.h"
#include "base/error.h"
#include "settings/settingsstore.h"
#include "tests/settings/storecases.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvara::test {
namespace {

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failure ends only this helper, and the calling
// test goes on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Runs the shared store cases on files. Every registry it creates uses the same temporary folder,
// so one registry sees another's values only through the file.
class FileBackend final : public BackendFixture
{
public:
    std::unique_ptr<Registry> createRegistry() override { return std::make_unique<FileRegistry>(m_folder.path()); }
    bool keyExists() override
    {
        // Parses the file directly instead of asking a registry, because opening one creates a
        // missing key and would spoil the answer. A text that does not parse counts as having no
        // key.
        const QByteArray bytes = readAll(m_folder.path() + QStringLiteral("/Kelvara/reg.reg"));
        const auto document = RegDocument::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())),
                                                 "HKEY_CURRENT_USER\\Kelvara\\reg");
        return document && document->hasKey();
    }

private:
    QTemporaryDir m_folder;
};

// The suite gets a factory rather than a finished fixture, so each call makes a backend with a
// temporary folder of its own.
INSTANTIATE_TEST_SUITE_P(File, StoreCases,
                         ::testing::Values(Backend{
                             "File",
                             []() -> std::unique_ptr<BackendFixture> { return std::make_unique<FileBackend>(); }}),
                         backendName);

// gtest builds a new fixture for each test, so each starts with an empty folder. Both load and
// save make their own FileRegistry, which stands for a new start of the program: nothing but the
// file carries over between calls.
class FileRegistryTest : public ::testing::Test
{
protected:
    QString folder() const { return m_folder.path(); }
    QString file() const { return m_folder.path() + QStringLiteral("/Kelvara/reg.reg"); }

    SettingsLoadResult load(ChartState &state, DateTime &start)
    {
        FileRegistry registry(folder());
        return SettingsStore(registry).load(state, start);
    }
    // The message of the save's error; empty when it succeeded.
    std::string save(const ChartState &state, DateTime start, std::vector<std::string> *notices = nullptr,
                     std::chrono::milliseconds lockWait = FileRegistry::DefaultLockWait)
    {
        FileRegistry registry(folder(), lockWait);
        try {
            auto result = SettingsStore(registry).save(state, start);
            // Filled only when the save succeeds; after an Error the caller's vector is unchanged.
            if (notices)
                *notices = std::move(result);
        } catch (const Error &e) {
            return e.what();
        }
        return {};
    }

    QTemporaryDir m_folder;
};

// One number in all three frequencies makes it easy to tell which save a loaded state came from.
ChartState stateWith(double omega)
{
    ChartState state;
    state.PhysicalOmega = state.EmotionalOmega = state.IntellectualOmega = omega;
    return state;
}

// Runs body in a child process and returns its exit code, or -1 when it did not exit normally.
int inChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    // _exit skips the exit handlers and the stdio buffers copied from the parent. The child must
    // not return into the test either, where the fixture would remove the folder that the parent
    // still uses.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileRegistryFolder, FollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // qgetenv gives an empty array both for an unset variable and for one set to nothing, so this
    // has to be asked separately.
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QString fallback = QDir::homePath() + QStringLiteral("/.config");

    qputenv("XDG_CONFIG_HOME", "/somewhere/config");
    EXPECT_EQ(FileRegistry::defaultConfigFolder(), QStringLiteral("/somewhere/config"));
    EXPECT_EQ(FileRegistry(FileRegistry::defaultConfigFolder()).filePath(),
              QStringLiteral("/somewhere/config/Kelvara/reg.reg"));
    qputenv("XDG_CONFIG_HOME", "");
    EXPECT_EQ(FileRegistry::defaultConfigFolder(), fallback);
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(FileRegistry::defaultConfigFolder(), fallback);
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(FileRegistry::defaultConfigFolder(), fallback);

    // The last step left the variable unset, so only a value that was there before needs putting
    // back.
    if (wasSet)
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST_F(FileRegistryTest, FirstRunCreatesTheFolderAndTheKeyThenTheSaveFillsIt)
{
    ChartState state;
    DateTime start = 0;
    // The load alone creates the folder and a file with the empty key; a missing file is no reason
    // for a message.
    EXPECT_TRUE(load(state, start).messages.empty());
    EXPECT_EQ(readAll(file()), QByteArray("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\r\n"));

    EXPECT_EQ(save(state, start), "");
    const QByteArray text = readAll(file());
    // The eight bytes are the default frequency 0.2652437479947991, or 0x3fd0f9c0e9c6cacc, with
    // the lowest byte first.
    EXPECT_TRUE(text.startsWith("REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n"
                                "\"tf\"=hex:cc,ca,c6,e9,c0,f9,d0,3f\r\n\"te\"=hex:"))
        << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file() + QStringLiteral(".lock")));
}

TEST_F(FileRegistryTest, ReadsEachExportFormatAndWritesItBackTheSameWay)
{
    // The foreign key, the non-ASCII text, the comment and the values the store does not use are
    // there to show whether a rewrite drops or re-encodes them. "te" and "ti" are missing, so the
    // load must fall back on a default and the save must add both.
    const QString lines = QStringLiteral("%1\n\n"
                                         "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                         "\"keep\"=\"me, \u00fcn\u00efcode\"\n\n"
                                         "[HKEY_CURRENT_USER\\Kelvara\\reg]\n"
                                         "; written by hand\n"
                                         "\"tf\"=hex:cc,ca,c6,e9,c0,f9,d0,3f\n"
                                         "\"mode\"=dword:00000010\n"
                                         "@=\"default\"\n"
                                         "\"start\"=hex:00,00,00,00,00,00,e0,3f\n");
    const QString version5 = QStringLiteral("Windows Registry Editor Version 5.00");
    // The FF FE mark promises little-endian units, while utf16() gives them in the machine's own
    // byte order, so this encoder suits little-endian machines only.
    const auto utf16 = [](const QString &text) {
        return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    struct Case
    {
        const char *name;
        QString text;
        std::function<QByteArray(const QString &)> encode;
    };
    const Case cases[] = {
        {"REGEDIT4 with CRLF",
         lines.arg(QStringLiteral("REGEDIT4")).replace(QStringLiteral("\n"), QStringLiteral("\r\n")),
         [](const QString &t) { return t.toUtf8(); }},
        {"REGEDIT4 with LF", lines.arg(QStringLiteral("REGEDIT4")), [](const QString &t) { return t.toUtf8(); }},
        {"version 5.00 in UTF-16 LE", lines.arg(version5).replace(QStringLiteral("\n"), QStringLiteral("\r\n")), utf16},
        {"version 5.00 in UTF-8 with BOM", lines.arg(version5),
         [](const QString &t) { return QByteArray("\xEF\xBB\xBF") + t.toUtf8(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeAll(file(), c.encode(c.text));
        ChartState state;
        DateTime start = 0;
        EXPECT_TRUE(load(state, start).messages.empty());
        EXPECT_EQ(state.PhysicalOmega, 0.2652437479947991);
        EXPECT_EQ(state.EmotionalOmega, SettingsStore::defaultEmotionalOmega());
        EXPECT_EQ(start, 0.5);

        EXPECT_EQ(save(stateWith(0.5), 1.0), "");
        const QString newline = c.text.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
        QString expected = c.text;
        // 0.5 is 0x3fe0000000000000 and 1.0 is 0x3ff0000000000000, so only the last two bytes
        // written differ from zero.
        expected.replace(QStringLiteral("\"tf\"=hex:cc,ca,c6,e9,c0,f9,d0,3f"),
                         QStringLiteral("\"tf\"=hex:00,00,00,00,00,00,e0,3f"));
        expected.replace(QStringLiteral("\"start\"=hex:00,00,00,00,00,00,e0,3f"),
                         QStringLiteral("\"start\"=hex:00,00,00,00,00,00,f0,3f") + newline
                             + QStringLiteral("\"te\"=hex:00,00,00,00,00,00,e0,3f") + newline
                             + QStringLiteral("\"ti\"=hex:00,00,00,00,00,00,e0,3f"));
        // The values move ahead of the comment in the key; every other line stays as it was.
        expected.replace(QStringLiteral("; written by hand") + newline, QString());
        // This must come after the removal above, which would otherwise take out the comment's new
        // copy too. It also needs the "ti" line that the earlier replacement added.
        expected.replace(QStringLiteral("\"ti\"=hex:00,00,00,00,00,00,e0,3f") + newline,
                         QStringLiteral("\"ti\"=hex:00,00,00,00,00,00,e0,3f") + newline
                             + QStringLiteral("; written by hand") + newline);
        EXPECT_EQ(readAll(file()), c.encode(expected));
    }
}

TEST_F(FileRegistryTest, UnreadableFileIsKeptAsideAndReported)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The surrogate case holds null bytes, so its length of 8 is given; its last unit, 00 D8, is
    // U+D800 without a partner. The large case is a header and one long comment, which leaves its
    // size as the thing being tested.
    const Case cases[] = {
        {"not an export file", "tf=0.2652\n"},
        {"empty", ""},
        {"a broken value in the key", "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\"tf\"=hex:zz\r\n"},
        {"UTF-16 with a lone surrogate", QByteArray("\xFF\xFER\0E\0\x00\xD8", 8)},
        {"larger than a megabyte", "REGEDIT4\r\n" + QByteArray(1100000, ';')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the copy set aside in the previous round; with it still there, this round's copy
        // would get the name ending in -2.
        QDir(folder() + QStringLiteral("/Kelvara")).removeRecursively();
        writeAll(file(), c.bytes);

        ChartState state;
        DateTime start = 0;
        const QString aside = file() + QStringLiteral(".unreadable");
        const std::string where = "Could not read the settings file '" + file().toStdString() + "'; it was kept as '"
                                  + aside.toStdString() + "'";
        EXPECT_EQ(load(state, start).messages, std::vector<std::string>{where});
        EXPECT_EQ(state.PhysicalOmega, SettingsStore::defaultPhysicalOmega());
        EXPECT_TRUE(QFileInfo::exists(aside));
        // The bytes must be the same as before, so that the user can still repair the file by
        // hand.
        EXPECT_EQ(readAll(aside), c.bytes);

        // With the bad file out of the way a save starts a new one, and the next load has nothing
        // left to report.
        EXPECT_EQ(save(stateWith(0.5), 1.0), "");
        EXPECT_TRUE(load(state, start).messages.empty());
        EXPECT_EQ(state.PhysicalOmega, 0.5);
    }

    // A file that breaks while the program runs is set aside by the save, under the next free name.
    const QByteArray broken = "REGEDIT4\n[HKEY_CURRENT_USER\\Kelvara\\reg]\n\"tf\"=\n";
    // The loop's last round left its .unreadable file in place, which is why this one must become
    // .unreadable-2.
    writeAll(file(), broken);
    std::vector<std::string> notices;
    EXPECT_EQ(save(stateWith(0.25), 1.0, &notices), "");
    const QString second = file() + QStringLiteral(".unreadable-2");
    EXPECT_EQ(notices, std::vector<std::string>{"Could not read the settings file '" + file().toStdString()
                                                + "'; it was kept as '" + second.toStdString() + "'"});
    EXPECT_EQ(readAll(second), broken);
    // Setting a second file aside must not overwrite the first.
    EXPECT_EQ(readAll(file() + QStringLiteral(".unreadable")), cases[std::size(cases) - 1].bytes);
}

TEST_F(FileRegistryTest, SettingsThatCannotBeWrittenKeepTheWindowOpenUntilWritingWorks)
{
    struct Case
    {
        const char *name;
        QString blocker; // a folder where the file should be, or a file where its folder should be
        bool isFolder;
    };
    const Case cases[] = {
        {"the file's path is a folder", file(), true},
        {"the folder's path is a file", folder() + QStringLiteral("/Kelvara"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.isFolder) {
            // writeAll creates the parent folder, so this turns the path reg.reg itself into a
            // folder with one file in it.
            writeAll(c.blocker + QStringLiteral("/inside"), "data");
        } else {
            writeAll(c.blocker, "data");
        }
        ChartState state;
        DateTime start = 0;
        // There is a single message rather than one for each value, and the state and the start
        // take their defaults.
        EXPECT_EQ(load(state, start).messages, std::vector<std::string>{"Failed to get data for 'tf'"});
        EXPECT_EQ(state.PhysicalOmega, SettingsStore::defaultPhysicalOmega());
        EXPECT_EQ(start, SettingsStore::DesignedStart);
        EXPECT_EQ(save(stateWith(0.5), 1.0), "Failed to set data for 'tf'");
        // The second attempt must fail in the same way, so the first cannot have left anything
        // behind that changes the outcome.
        EXPECT_EQ(save(stateWith(0.5), 1.0), "Failed to set data for 'tf'");
        EXPECT_EQ(readAll(c.isFolder ? c.blocker + QStringLiteral("/inside") : c.blocker), QByteArray("data"));

        if (c.isFolder)
            QDir(c.blocker).removeRecursively();
        else
            QFile::remove(c.blocker);
        // In the second case this save also has to create the Kelvara folder, since removing the
        // blocker left nothing at that path.
        EXPECT_EQ(save(stateWith(0.5), 1.0), "");
        EXPECT_TRUE(load(state, start).messages.empty());
        EXPECT_EQ(state.PhysicalOmega, 0.5);
        // The next case puts a plain file at this path, so the folder has to go first.
        QDir(folder() + QStringLiteral("/Kelvara")).removeRecursively();
    }
}

// Runs in a child: as root the child becomes "nobody", for whom the folder is read-only; otherwise
// the folder is made read-only.
TEST_F(FileRegistryTest, ReadOnlyFolderLoadsButNeverReplacesTheFile)
{
    const QByteArray good =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\"tf\"=hex:00,00,00,00,00,00,e0,3f\r\n";
    const QByteArray bad = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Kelvara\\reg]\r\n\"tf\"=hex:zz\r\n";
    for (const QByteArray &bytes : {good, bad}) {
        writeAll(file(), bytes);
        // A failed EXPECT in the child would never reach the parent's results, so the body returns
        // a number instead: 10 for a failed setup, 11 for a wrong load of the good file, 12 for a
        // wrong message about the bad one, 13 for a wrong result of the save.
        const int result = inChild([&] {
            const QByteArray kelvara = QFile::encodeName(folder() + QStringLiteral("/Kelvara"));
            // Mode bits do not hold root back, so root has to give up its rights instead of
            // closing the folder.
            if (geteuid() == 0) {
                // The temporary folder admits only its owner, so it is opened to others while the
                // child is still root. The group changes before the user, because setgid would
                // fail once root is given up.
                if (chmod(QFile::encodeName(folder()).constData(), 0755) != 0 || setgid(65534) != 0
                    || setuid(65534) != 0)
                    return 10;
            } else if (chmod(kelvara.constData(), 0555) != 0) {
                return 10;
            }
            ChartState state;
            DateTime start = 0;
            const auto messages = load(state, start).messages;
            if (bytes == good && (!messages.empty() || state.PhysicalOmega != 0.5))
                return 11;
            // The message lacks the "it was kept as" part, because a file cannot be renamed in a
            // read-only folder.
            if (bytes == bad
                && messages
                       != std::vector<std::string>{"Could not read the settings file '" + file().toStdString() + "'"})
                return 12;
            if (save(stateWith(0.25), 1.0) != "Failed to set data for 'tf'")
                return 13;
            // The mode belongs to the folder, not to the process, so it would outlast the child
            // and hinder the removal of the temporary folder.
            if (geteuid() != 0)
                chmod(kelvara.constData(), 0755);
            return 0;
        });
        EXPECT_EQ(result, 0) << bytes.toStdString();
        EXPECT_EQ(readAll(file()), bytes);
        // Only reg.reg may remain, with no lock file or set-aside copy next to it.
        EXPECT_EQ(QDir(folder() + QStringLiteral("/Kelvara")).entryList(QDir::Files).size(), 1);
    }
}

TEST_F(FileRegistryTest, ProcessKilledBetweenTwoWritesLeavesALoadableFile)
{
    ASSERT_EQ(save(stateWith(1.0), 1.0), "");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        FileRegistry registry(folder());
        // These bytes are 0x4000000000000000 with the lowest first, which is 2.0.
        const std::uint8_t two[8] = {0, 0, 0, 0, 0, 0, 0, 0x40};
        const bool written = registry.open(SettingsStore::KeyPath) && registry.set("tf", RegBinary, two, 8);
        const char report = written ? 'w' : 'f';
        (void)!write(pipeEnds[1], &report, 1);
        // The child stays here with the registry open, so it dies without closing it or running
        // its destructor.
        for (;;)
            pause();
    }
    char report = 0;
    // The read blocks until the child has reported, so the kill comes after the first value was
    // set.
    ASSERT_EQ(read(pipeEnds[0], &report, 1), 1);
    kill(pid, SIGKILL);
    // Until it is reaped, the dead child keeps its process id, and a test for a living lock owner
    // could take it for a running copy.
    waitpid(pid, nullptr, 0);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    ASSERT_EQ(report, 'w');

    ChartState state;
    DateTime start = 0;
    EXPECT_TRUE(load(state, start).messages.empty());
    // 2.0 comes from the killed child and 1.0 from the save before it: a single set already leaves
    // a complete file, without waiting for close.
    EXPECT_EQ(state.PhysicalOmega, 2.0);
    EXPECT_EQ(state.EmotionalOmega, 1.0);
    // The dead copy's lock does not block the next save.
    EXPECT_EQ(save(stateWith(3.0), 1.0), "");
    EXPECT_TRUE(load(state, start).messages.empty());
    EXPECT_EQ(state.EmotionalOmega, 3.0);
}

TEST_F(FileRegistryTest, ConcurrentSavesNeverCorruptTheFile)
{
    constexpr int Copies = 3;
    constexpr int SavesEach = 20;
    // This is about whole files, not about the wait: on a busy disk the copies may queue for the
    // lock longer than a user would wait.
    constexpr std::chrono::milliseconds LongWait = std::chrono::minutes(1);
    pid_t children[Copies];
    for (int copy = 1; copy <= Copies; ++copy) {
        children[copy - 1] = fork();
        if (children[copy - 1] == 0) {
            for (int k = 0; k < SavesEach; ++k) {
                // The copy's number goes into all four values, so a file mixed from two saves,
                // such as start 2 with a frequency of 3, is noticed below.
                if (!save(stateWith(copy), copy, nullptr, LongWait).empty())
                    _exit(1);
            }
            _exit(0);
        }
    }
    // Waiting starts only after all the forks, so that the copies can run at the same time.
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ChartState state;
    DateTime start = 0;
    EXPECT_TRUE(load(state, start).messages.empty());
    // All four from one copy's save: the lock keeps saves whole.
    EXPECT_TRUE(start == 1 || start == 2 || start == 3) << start;
    // Any copy may be the last to save; start tells which one it was, and the frequencies must
    // agree with it.
    EXPECT_EQ(state.PhysicalOmega, start);
    EXPECT_EQ(state.EmotionalOmega, start);
    EXPECT_EQ(state.IntellectualOmega, start);
    EXPECT_EQ(QDir(folder() + QStringLiteral("/Kelvara")).entryList(QDir::Files).size(), 1);
}

// Another copy that keeps the file locked past the wait: the load reads what is there, or says why it
// cannot, and the save says why it failed.
TEST_F(FileRegistryTest, FileHeldByAnotherCopyIsReportedAsSuch)
{
    // Kept short because the load and the save each have to run into the held lock.
    constexpr std::chrono::milliseconds Wait{100};
    const std::string held = "The settings file '" + file().toStdString()
                             + "' is held by another running copy of the program";
    QDir().mkpath(folder() + QStringLiteral("/Kelvara"));
    QLockFile other(file() + QStringLiteral(".lock"));
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists ? "file exists" : "no file yet");
        if (exists) {
            // The first round still holds the lock, and this save needs it free to create the
            // file.
            other.unlock();
            ASSERT_EQ(save(stateWith(0.5), 1.0), "");
        }
        ASSERT_TRUE(other.tryLock(0));
        // The registry runs in a child so that the lock belongs to a different process, as it
        // would with two running copies. The result is 1 for a wrong load, 2 for a save that got
        // through and 3 for a wrong message.
        int result = inChild([&] {
            FileRegistry registry(folder(), Wait);
            SettingsStore store(registry);
            ChartState state;
            DateTime start = 0;
            const auto messages = store.load(state, start).messages;
            // An existing file is read despite the lock; without one the load has to create the
            // key, cannot, and names the other copy as the reason.
            if (exists ? !messages.empty() || state.PhysicalOmega != 0.5 : messages != std::vector<std::string>{held})
                return 1;
            try {
                (void)store.save(stateWith(0.25), 1.0);
                return 2;
            } catch (const Error &e) {
                return e.what() == held ? 0 : 3;
            }
        });
        EXPECT_EQ(result, 0);
    }
}

TEST_F(FileRegistryTest, RefusesAValueTooLargeToReadBack)
{
    FileRegistry registry(folder());
    ASSERT_TRUE(registry.open(SettingsStore::KeyPath));
    const QByteArray before = readAll(file());
    // A byte takes about three characters as hex text, "00,", so half of MaxBytes in data grows to
    // about one and a half times MaxBytes in the file.
    const std::vector<std::uint8_t> huge(RegDocument::MaxBytes / 2);
    EXPECT_FALSE(registry.set("huge", RegBinary, huge.data(), std::uint32_t(huge.size())));
    const std::uint8_t small[1] = {7};
    // The refusal must leave the registry usable and the oversized value out of what is written
    // next.
    EXPECT_TRUE(registry.set("small", RegBinary, small, 1));
    registry.close();
    // The last two bytes of before are the line end of the closing blank line; the new value goes
    // in ahead of it, so they are left out of the comparison.
    EXPECT_TRUE(readAll(file()).startsWith(before.left(before.size() - 2)));
    EXPECT_FALSE(readAll(file()).contains("huge"));
}

} // namespace
} // namespace kelvara::test

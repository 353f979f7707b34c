#include "app/fileregistry.h"

#include "base/messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace kelvara {
namespace {

enum class LockOutcome
{
    Held,
    HeldByAnother, // another copy kept it past the wait
    Failed
};

// Polls in short steps: QLockFile's own waiting doubles its sleep each time, which lets a copy lose
// the race to a busy neighbour for seconds. A lock left by a copy that died is taken over at once.
// Another copy holds the lock only while it reads or writes four values; one held longer belongs to
// a copy that hangs, and the use goes on read-only rather than wait for it.
LockOutcome acquire(QLockFile &lock, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError)
            return LockOutcome::Failed;
        if (std::chrono::steady_clock::now() > deadline)
            return LockOutcome::HeldByAnother;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return LockOutcome::Held;
}

bool isValidSubKey(const std::string &subKey)
{
    return !subKey.empty() && subKey.front() != '\\' && subKey.back() != '\\'
           && subKey.find_first_of("[]\r\n") == std::string::npos;
}

std::string displayPath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdString();
}

} // namespace

FileRegistry::FileRegistry(const QString &configFolder, std::chrono::milliseconds lockWait)
    : m_path(QDir(configFolder).filePath(QStringLiteral("Kelvara/reg.reg")))
    , m_lockWait(lockWait)
{
}

FileRegistry::~FileRegistry()
{
    close();
}

QString FileRegistry::defaultConfigFolder()
{
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome))
        return configHome;
    return QDir::homePath() + QStringLiteral("/.config");
}

bool FileRegistry::open(const std::string &subKey)
{
    close();
    m_heldByAnother = false;
    if (!isValidSubKey(subKey))
        return false;
    const std::string keyPath = "HKEY_CURRENT_USER\\" + subKey;

    QDir().mkpath(QFileInfo(m_path).absolutePath());
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    const LockOutcome lock = acquire(*m_lock, m_lockWait);
    m_writable = lock == LockOutcome::Held;
    m_heldByAnother = lock == LockOutcome::HeldByAnother;

    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink()) {
        RegDocument created = RegDocument::create(keyPath);
        if (!m_writable || !write(created)) {
            close();
            return false;
        }
        m_document = std::move(created);
        return true;
    }

    // Folders, devices and pipes are nobody's settings: never read, never replaced.
    QFile file(m_path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        close();
        return false;
    }
    std::optional<RegDocument> parsed;
    if (file.size() <= qint64(RegDocument::MaxBytes)) {
        const QByteArray bytes = file.read(qint64(RegDocument::MaxBytes) + 1);
        if (file.error() != QFileDevice::NoError) {
            close();
            return false;
        }
        parsed = RegDocument::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), keyPath);
    }
    file.close();

    if (parsed) {
        m_document = std::move(*parsed);
        if (!m_document->hasKey()) {
            m_document->addKey();
            if (m_writable)
                write(*m_document);
        }
        return true;
    }

    // The key's values cannot be told from this file. It opens empty; the file is renamed aside
    // before anything may replace it, or, when that fails, nothing replaces it.
    m_document = RegDocument::create(keyPath);
    if (!m_writable || !setAside()) {
        m_writable = false;
        m_notices.push_back(formatMessage(messages::SettingsFileUnreadable, {displayPath(m_path)}));
        return true;
    }
    write(*m_document);
    return true;
}

bool FileRegistry::setAside()
{
    for (int attempt = 1; attempt <= 1000; ++attempt) {
        QString aside = m_path + QStringLiteral(".unreadable");
        if (attempt > 1)
            aside += QLatin1Char('-') + QString::number(attempt);
        if (QFileInfo(aside).exists() || QFileInfo(aside).isSymLink())
            continue;
        if (!QFile::rename(m_path, aside))
            return false;
        m_notices.push_back(formatMessage(messages::SettingsFileSetAside, {displayPath(m_path), displayPath(aside)}));
        return true;
    }
    return false;
}

bool FileRegistry::write(const RegDocument &document)
{
    const std::string bytes = document.serialize();
    // A file this backend could not read back would be set aside at the next start.
    if (bytes.size() > RegDocument::MaxBytes)
        return false;
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QueryResult FileRegistry::query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity)
{
    QueryResult result;
    if (!m_document)
        return result;
    const RegValue *value = m_document->value(name);
    if (!value) {
        result.status = QueryStatus::NotFound;
        return result;
    }
    result.type = value->type;
    result.size = std::uint32_t(value->data.size());
    if (buffer && value->data.size() > capacity) {
        result.status = QueryStatus::MoreData;
        return result;
    }
    if (buffer)
        std::copy(value->data.begin(), value->data.end(), buffer);
    result.status = QueryStatus::Success;
    return result;
}

bool FileRegistry::set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size)
{
    if (!m_document || !m_writable || (size > 0 && !data))
        return false;
    RegDocument changed = *m_document;
    if (!changed.setValue(name, type, std::vector<std::uint8_t>(data, data + size)))
        return false;
    if (!write(changed))
        return false;
    m_document = std::move(changed);
    return true;
}

void FileRegistry::close()
{
    m_document.reset();
    m_lock.reset(); // unlocks
    m_writable = false;
}

std::string FileRegistry::failureMessage() const
{
    return m_heldByAnother ? formatMessage(messages::SettingsFileLocked, {displayPath(m_path)}) : std::string();
}

std::vector<std::string> FileRegistry::takeNotices()
{
    return std::exchange(m_notices, {});
}

} // namespace kelvara

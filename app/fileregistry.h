#pragma once

#include "settings/regdocument.h"
#include "settings/registry.h"

#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLockFile;

namespace kelvara {

// The registry key kept in a registry export file, <configFolder>/Kelvara/reg.reg, for systems
// without a registry. Each set reaches the disk atomically (a temporary file in the same folder,
// flushed, renamed over the old one), and a lock file keeps two copies of the program from
// interleaving their uses. A file that does not parse is renamed aside, never deleted, before
// anything replaces it, and a notice says where it went.
class FileRegistry final : public Registry
{
public:
    // How long a use waits for another copy of the program to release the file before it goes on
    // read-only.
    static constexpr std::chrono::milliseconds DefaultLockWait{5000};

    explicit FileRegistry(const QString &configFolder, std::chrono::milliseconds lockWait = DefaultLockWait);
    ~FileRegistry() override;

    // $XDG_CONFIG_HOME, or ~/.config when that is unset, empty or not an absolute path.
    static QString defaultConfigFolder();

    QString filePath() const { return m_path; }

    bool open(const std::string &subKey) override;
    QueryResult query(const std::string &name, std::uint8_t *buffer, std::uint32_t capacity) override;
    bool set(const std::string &name, std::uint32_t type, const std::uint8_t *data, std::uint32_t size) override;
    void close() override;
    std::string failureMessage() const override;
    std::vector<std::string> takeNotices() override;

private:
    bool write(const RegDocument &document);
    bool setAside();

    QString m_path;
    std::chrono::milliseconds m_lockWait;
    bool m_heldByAnother = false; // the last open waited for the lock in vain
    std::unique_ptr<QLockFile> m_lock;
    std::optional<RegDocument> m_document; // the open key's file, as on disk
    bool m_writable = false;               // the lock is held and the file may be replaced
    std::vector<std::string> m_notices;
};

} // namespace kelvara

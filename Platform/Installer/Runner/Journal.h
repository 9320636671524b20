// The journal of one run's changes, in "<Windows folder>/Installer/Journal/".
// Every step is written and synced before it acts, so that a run that ends
// at any moment is undone (before the swap of the staged folder) or
// completed (after it) by the next start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Installer::Runner {

// A registry value's earlier state: absent, or its type and bytes.
struct CSavedValue {
    bool present = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
};

class CJournal {
public:
    CJournal() = default;
    ~CJournal();
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;

    // Opens a new journal, locked while this process runs. False when it cannot be written.
    bool Begin();
    bool IsOpen() const { return m_descriptor >= 0; }

    // Each step: recorded, then done; false (and errno set) when it failed.
    bool MakeFolder(const std::string& path);
    // The staging folder beside target: a copy of target as it is, modes kept.
    bool Stage(const std::string& staging, const std::string& target);
    // Writes a file (the old one kept beside it until the end) from source, with source's mode.
    bool WriteFile(const std::string& path, const std::string& source);
    bool RemoveFile(const std::string& path);
    bool SetValue(int root, const std::u16string& key, const std::u16string& name, const CSavedValue& value);
    bool DeleteValue(int root, const std::u16string& key, const std::u16string& name);
    // Removes the key and then its parents while they hold neither values nor keys.
    bool PruneKey(int root, std::u16string key);
    // A change of the product store: the product's earlier registration and
    // cached package are kept until the end.
    bool SaveProduct(const std::u16string& productCode);
    // Exchanges the staged folder with its target (or moves it there).
    bool Swap(const std::string& staging, const std::string& target);
    // Past this point the run is completed, never undone.
    bool Commit();

    // Undoes every step in reverse order, then removes the journal.
    void Rollback();
    // Removes what the steps kept for an undo, then the journal.
    void Complete();

    // Undoes or completes the journals of runs that ended without doing so.
    static void RecoverAll();

private:
    bool Record(const std::vector<std::string>& fields);
    std::string Backup(const std::string& path);
    void Finish(bool undo);

    int m_descriptor = -1;
    std::string m_path;
    std::string m_id;
    std::vector<std::vector<std::string>> m_steps;
    int m_backups = 0;
};

// The journal folder; made when missing.
std::string JournalFolder();

} // namespace Installer::Runner

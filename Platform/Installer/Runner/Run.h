// One run of a package: properties, the user-interface and execute
// sequences, the standard and custom actions, and the script of deferred
// changes that InstallFinalize carries out under the journal.
#pragma once

#include "CommandLine.h"
#include "Condition.h"
#include "Journal.h"
#include "Manifest.h"
#include "Mime.h"
#include "Trace.h"

#include "Installer/Installer.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Installer::Runner {

using CRow = std::vector<std::u16string>; // fields from 1, integers as digits

class CRun {
public:
    CRun(const CCommandLine& line, CTrace& trace);
    ~CRun();
    CRun(const CRun&) = delete;
    CRun& operator=(const CRun&) = delete;

    // The run's exit code.
    std::uint32_t Execute();
    // Unloads every custom-action module and removes their private folder.
    void UnloadModules();

private:
    struct CStep {
        std::u16string name;
        std::function<std::uint32_t()> act; // standard steps
        int type = 0;                       // custom steps
        std::u16string source, target, data;
    };

    // Set-up
    std::uint32_t Open();
    void SetDefaults();
    // Properties and tables
    std::u16string Property(std::u16string_view name) const;
    void SetProperty(std::u16string_view name, std::u16string_view value);
    std::vector<CRow> Rows(const std::string& query, const std::u16string& parameter = {}) const;
    std::u16string Format(std::u16string_view text) const;
    std::optional<bool> Condition(std::u16string_view condition, EConditionFault* fault = nullptr) const;
    std::string TargetPath(const std::u16string& folder) const;
    std::string SourcePath(const std::u16string& folder) const;
    std::string FolderPath(const std::u16string& folder,
                           std::uint32_t (*get)(Handle, std::u16string_view, char16_t*, std::uint32_t*)) const;
    std::string FilePath(const std::u16string& fileKey) const;
    std::pair<int, int> ComponentStates(const std::u16string& component) const;
    bool EndsLocal(const std::u16string& component) const;
    bool GoesLocal(const std::u16string& component) const;
    // Sequences and actions
    std::uint32_t RunSequence(const char* table);
    std::uint32_t Dispatch(std::u16string_view action);
    std::optional<std::uint32_t> Standard(const std::u16string& action);
    std::uint32_t CustomAction(const CRow& row);
    std::uint32_t RunCustom(const std::u16string& name, int type, const std::u16string& source,
                            const std::u16string& target, Handle context);
    std::uint32_t CallModule(void* module, const std::u16string& name, const std::u16string& exportName, Handle context);
    void* BinaryModule(const std::u16string& name);
    void* LoadModule(const std::u16string& key, const std::string& path);
    std::uint32_t RunProgram(std::vector<std::string> command, const std::string& folder);
    std::uint32_t FindRelatedProducts();
    std::uint32_t ResolveSource();
    // The script
    std::uint32_t Schedule(const std::u16string& name, std::function<std::uint32_t()> act);
    std::uint32_t InstallFinalize();
    std::uint32_t RunDeferred(const CStep& step, ERunMode mode);
    void ComputeManifest();
    std::string Staged(const std::string& path, bool& ok);
    bool MakeParents(const std::string& path);
    bool PutFile(const std::string& path, const std::string& source);
    bool PutText(const std::string& path, const std::string& text);
    bool DropFile(const std::string& path);
    std::uint32_t InstallFiles();
    std::uint32_t RemoveStale(bool shortcuts);
    std::uint32_t RemoveListedFiles();
    std::uint32_t CreateShortcuts();
    std::uint32_t WriteRegistryValues();
    std::uint32_t RemoveRegistryValues();
    bool DropValue(const CRegistryEntry& value);
    std::uint32_t RemoveProduct(const std::u16string& code);
    std::uint32_t RemoveExistingProducts();
    std::uint32_t PublishProduct();
    bool Register();
    void RemoveEmptyFolders();
    // File types
    std::vector<CMimeType> MimeTypes(const std::u16string& component) const;
    std::string MimePackage() const;
    std::uint32_t RegisterMime();
    std::uint32_t UnregisterMime();
    void RefreshDesktopCaches();

    const CCommandLine& m_line;
    CTrace& m_trace;
    Handle m_install = 0;
    Handle m_database = 0;
    std::string m_package;
    std::vector<std::string> m_transforms; // those the run applies
    std::u16string m_productCode;
    bool m_removal = false;
    bool m_advertise = false;
    bool m_admin = false;
    bool m_inScript = false;
    bool m_dialogCancelled = false; // a dialog the user cancelled, whoever ran it
    bool m_register = false;
    std::vector<CStep> m_script;
    CJournal m_journal;
    std::optional<CManifest> m_old;    // this product as installed before the run
    CManifest m_new;                   // this product as the run leaves it
    std::vector<CManifest> m_removed;  // products RemoveExistingProducts took away
    std::string m_installDir;          // INSTALLDIR's final path, without the trailing "/"
    std::string m_staging;             // its staging folder once made
    std::set<std::string> m_written;   // paths this run wrote
    std::map<std::u16string, void*> m_modules;
    std::string m_moduleFolder;
    std::set<std::string> m_mimeFolders; // "mime" folders whose packages this run changed
};

} // namespace Installer::Runner

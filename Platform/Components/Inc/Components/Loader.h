#pragma once
// Outside components: modules of ours or of an installation, each found by
// the identifier it is configured with, in one fixed place only.
//
// The identifier's text up to its first "." names the module "<name>.so"
// in the loader's folder (letters, digits and "_" only). The module must be
// a regular file (not a link), owned by the superuser or by the user who
// runs the program, and writable by neither group nor others; anything else
// is not found, and nothing is looked for elsewhere.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Components {

// One loaded module with its C entry point; the module is closed again when
// the component goes.
class CComponent {
public:
    ~CComponent();
    CComponent(const CComponent&) = delete;
    CComponent& operator=(const CComponent&) = delete;

    void* EntryPoint() const { return m_entry; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    friend class CLoader;
    CComponent(void* module, void* entry, std::filesystem::path path);

    void* m_module;
    void* m_entry;
    std::filesystem::path m_path;
};

class CLoader {
public:
    explicit CLoader(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    // The component the identifier names, with its entry point resolved;
    // null when it is not found.
    std::unique_ptr<CComponent> Load(std::u16string_view identifier, const char* entryPoint) const;

    const std::filesystem::path& Folder() const { return m_folder; }

    // The module name of an identifier, without the suffix; empty when the
    // identifier names none.
    static std::string ModuleName(std::u16string_view identifier);

private:
    std::filesystem::path m_folder;
};

// The loader of the program folder: the folder of the running program.
const CLoader& ProgramLoader();

// Components loaded now, by every loader of the process.
size_t LoadedCount();

} // namespace Components

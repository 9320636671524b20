// RegisterMIMEInfo and UnregisterMIMEInfo: the product's file types, from
// the MIME table, as one shared-mime-info package written and removed under
// the journal; the caches are rebuilt once the run is committed.
#include "Run.h"

#include "Text.h"

#include <Unicode/Utf.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace Installer::Runner {

// The types of a component, or of every component that ends installed when component is empty.
std::vector<CMimeType> CRun::MimeTypes(const std::u16string& component) const
{
    std::vector<CMimeType> types;
    for (const CRow& row : Rows("SELECT ContentType, Extension, Component_, RootElement, Magic FROM MIME")) {
        if (component.empty() ? !EndsLocal(row[2]) : row[2] != component)
            continue;
        std::u16string extension = row[1].starts_with(u'.') ? row[1].substr(1) : row[1];
        types.push_back({U8(row[0]), U8(extension), U8(row[3]), U8(row[4])});
    }
    return types;
}

std::string CRun::MimePackage() const
{
    return MimePackagePath(Property(u"ALLUSERS") == u"1", U8(m_productCode));
}

std::uint32_t CRun::RegisterMime()
{
    if (m_advertise || m_admin)
        return Success;
    std::vector<CMimeType> types = MimeTypes({});
    if (types.empty())
        return Success;
    std::string path = MimePackage();
    m_trace.Line("File types: " + path);
    return PutText(path, MimePackageText(types)) ? Success : InstallFailure;
}

// The packages of this product as it was that the run leaves out.
std::uint32_t CRun::UnregisterMime()
{
    if (!m_old)
        return Success;
    for (const std::string& path : m_old->files) {
        if (!IsMimePackage(path) || m_new.files.contains(path) || m_written.contains(path))
            continue;
        m_trace.Line("File types removed: " + path);
        if (!DropFile(path))
            return InstallFailure;
    }
    return Success;
}

// What the desktop derives from the packages and entries; a failure here
// leaves the installation as it is, so it is only traced.
void CRun::RefreshDesktopCaches()
{
    std::string reason;
    for (const std::string& folder : m_mimeFolders)
        if (!RefreshMimeCache(folder, reason))
            m_trace.Line("The file-type cache of " + folder + " was not rebuilt: " + reason);
    if (m_mimeFolders.empty())
        return;
    std::set<std::string> applications;
    for (const std::string& path : m_new.files)
        if (path.ends_with(".desktop"))
            applications.insert(fs::path(path).parent_path().string());
    if (m_old)
        for (const std::string& path : m_old->files)
            if (path.ends_with(".desktop"))
                applications.insert(fs::path(path).parent_path().string());
    std::error_code error;
    for (const std::string& folder : applications)
        if (fs::is_directory(folder, error) && !RefreshDesktopDatabase(folder, reason))
            m_trace.Line("The type list of " + folder + " was not rebuilt: " + reason);
}

} // namespace Installer::Runner

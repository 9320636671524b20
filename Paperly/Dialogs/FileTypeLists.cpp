/*
 * Each getter checks its flag in the one CLists object, builds its list if needed and returns a
 * reference to it, so a folder or type that a dialog writes there is what the next dialog finds.
 * The image lists come from the formats the Pixwell object reports; the open-all list is derived
 * from the finished open-image list. FindImageFile uses the extensions of such a list to complete
 * a typed name. Nothing here locks the shared lists.
 */
#include "FileTypeLists.h"

#include "ShellSettings.h"
#include "WindowAdapters.h"

#include "Pixwell.h"

#include "ERRORS.h"
#include "FileSystem.h"
#include "Messages.h"
#include "Object.h"

#include <QDir>
#include <QFileInfo>

using NObj::CArray;
using NObj::CUnicodeString;
namespace FileSystem = NObj::FileSystem;

NObj::CMessage MSG_SH_ALL_FILES_FILTER(u"MSG_SH_ALL_FILES_FILTER", 0);
NObj::CMessage MSG_SH_COMMON_IMAGE_FILES_FILTER(u"MSG_SH_COMMON_IMAGE_FILES_FILTER", 0);
NObj::CMessage MSG_QW_COMMON_INSERT_PAGE_FILTER(u"MSG_QW_COMMON_INSERT_PAGE_FILTER", 0);
NObj::CMessage MSG_QW_FORM_FILE_FILTER(u"MSG_QW_FORM_FILE_FILTER", 0);
NObj::CMessage MSG_QW_PTD_FILE_FILTER(u"MSG_QW_PTD_FILE_FILTER", 0);
NObj::CMessage MSG_XP_XML_FORMAT_DESCRIPTION(u"MSG_XP_XML_FORMAT_DESCRIPTION", 1);
NObj::CMessage MSG_XP_QWDATA_FORMAT_DESCRIPTION(u"MSG_XP_QWDATA_FORMAT_DESCRIPTION", 1);

namespace {

// The flags, not the list sizes, tell whether a list is built, so one that came out empty is not
// built again at each use.
struct CLists {
    CFileTypeFilterList openImage, openAll, ptd, saveImage, mptd, qwdata;
    bool openImageBuilt = false, openAllBuilt = false, ptdBuilt = false, saveImageBuilt = false, mptdBuilt = false,
         qwdataBuilt = false;
};

// Made at the first call and never moved, so references into it stay good for the life of the
// process.
CLists& Lists()
{
    static CLists lists;
    return lists;
}

NObj::CPtr<IPixwell> Facade()
{
    NObj::CPtr<NObj::IObject> object = NObj::DoCreateObject(u"Pixwell");
    auto* facade = dynamic_cast<IPixwell*>(object.Get());
    NOBJ_ASSERT(facade != nullptr);
    return NObj::CPtr<IPixwell>(facade);
}

CUnicodeString WithMask(const CUnicodeString& description, const CUnicodeString& mask)
{
    return description + u" (" + mask + u")";
}

// The id 2 is this entry's place in the open-all list, after the common entry and the forms. In
// the PTD list the same entry stands at index 0 but keeps id 2, so id and index differ there.
CFileTypeFilter PtdFilter()
{
    return {2, WithMask(MSG_QW_PTD_FILE_FILTER.UnicodeStr(), u"*.ptd"), u"*.ptd", u"ptd"};
}

// The ids equal the positions: with three formats the common entry is 0, the formats are 1 to 3
// and the all-files entry is 4. A change that inserts an entry must keep the two in step.
void BuildOpenImage(CFileTypeFilterList& list)
{
    const NObj::CPtr<IPixwell> facade = Facade();
    const int count = facade->GetOpenFormatCount();
    CArray<CUnicodeString> every;
    list.filters.DeleteAll();
    // Holds place 0 for the common entry, whose mask is known only once the loop has gathered the
    // extensions of every format.
    list.filters.Add(CFileTypeFilter{});
    for (int i = 0; i < count; ++i) {
        CUnicodeString description;
        CArray<CUnicodeString> extensions;
        facade->GetOpenFormat(i, description, extensions);
        NOBJ_ASSERT(extensions.Size() > 0);
        for (const CUnicodeString& extension : extensions)
            every.Add(extension);
        const CUnicodeString masks = MasksOf(extensions);
        // The first extension the library names becomes the type's own; the others count only in
        // the mask.
        list.filters.Add({i + 1, WithMask(description, masks), masks, extensions[0]});
    }
    list.filters[0] = {0, MSG_SH_COMMON_IMAGE_FILES_FILTER.UnicodeStr(), MasksOf(every), CUnicodeString()};
    list.filters.Add(AllFilesFilter(list.filters.Size()));
    // The settings are read at building only; after that the list's own type and folder count,
    // until ResetFileTypeLists.
    const ShellSettings& settings = GetShellSettings();
    list.selectedFilter = settings.LoadImageFormat;
    list.folder = settings.LoadImagePath;
}

// Takes over the image entries between the two forms types and the all-files entry, and extends
// the common image mask by the two forms masks.
void BuildOpenAll(CFileTypeFilterList& list, const CFileTypeFilterList& images)
{
    list.filters.DeleteAll();
    const CUnicodeString common = images.filters.Size() > 0 ? images.filters[0].mask : CUnicodeString();
    list.filters.Add({0, MSG_QW_COMMON_INSERT_PAGE_FILTER.UnicodeStr(), common + u"; *.qwf; *.ptd", CUnicodeString()});
    list.filters.Add({1, WithMask(MSG_QW_FORM_FILE_FILTER.UnicodeStr(), u"*.qwf"), u"*.qwf", u"qwf"});
    list.filters.Add(PtdFilter());
    // Leaves out the first and the last image entry, which are the common and the all-files ones.
    // Of five image entries, those at 1 to 3 are copied and get the ids 3 to 5; the all-files
    // entry then gets 6.
    for (int i = 1; i + 1 < images.filters.Size(); ++i) {
        CFileTypeFilter entry = images.filters[i];
        // The old id would clash with the forms types at 1 and 2. The size before the entry is
        // added is the place it will have.
        entry.typeId = list.filters.Size();
        list.filters.Add(entry);
    }
    list.filters.Add(AllFilesFilter(list.filters.Size()));
    list.selectedFilter = 0;
    list.folder = GetShellSettings().LoadImagePath;
}

// Here an id is the library's own type number, not a position, so an entry must be looked up by
// its id. There is no common or all-files entry: each one names a single extension to save with.
void BuildSaveImage(CFileTypeFilterList& list)
{
    const NObj::CPtr<IPixwell> facade = Facade();
    const int count = facade->GetSaveFormatCount();
    list.filters.DeleteAll();
    for (int i = 0; i < count; ++i) {
        CUnicodeString description, extension;
        int type = 0;
        facade->GetSaveFormat(i, description, extension, type);
        const CUnicodeString mask = CUnicodeString(u"*.") + extension;
        list.filters.Add({type, WithMask(description, mask), mask, extension});
    }
}

} // namespace

CUnicodeString MasksOf(const CArray<CUnicodeString>& extensions)
{
    CUnicodeString masks;
    // The separator goes before every extension but the first, which is known by masks still being
    // empty; no extensions give an empty mask.
    for (const CUnicodeString& extension : extensions)
        masks += (masks.IsEmpty() ? CUnicodeString(u"*.") : CUnicodeString(u"; *.")) + extension;
    return masks;
}

// The empty extension makes FindImageFile pass this entry over.
CFileTypeFilter AllFilesFilter(int id)
{
    CUnicodeString description = MSG_SH_ALL_FILES_FILTER.UnicodeStr();
    const int bar = description.Find(u"|");
    if (bar >= 0)
        description = description.Left(bar);
    return {id, description, u"*.*", CUnicodeString()};
}

CFileTypeFilterList& GetOpenImageList()
{
    CLists& lists = Lists();
    if (!lists.openImageBuilt) {
        BuildOpenImage(lists.openImage);
        lists.openImageBuilt = true;
    }
    return lists.openImage;
}

// Builds the open-image list too if it is not there yet. The entries are copied, so later changes
// to one list do not show in the other.
CFileTypeFilterList& GetOpenAllList()
{
    CLists& lists = Lists();
    if (!lists.openAllBuilt) {
        BuildOpenAll(lists.openAll, GetOpenImageList());
        lists.openAllBuilt = true;
    }
    return lists.openAll;
}

CFileTypeFilterList& GetPTDList()
{
    CLists& lists = Lists();
    if (!lists.ptdBuilt) {
        lists.ptd.filters.DeleteAll();
        lists.ptd.filters.Add(PtdFilter());
        lists.ptd.selectedFilter = 0;
        lists.ptd.folder = GetShellSettings().LoadImagePath;
        lists.ptdBuilt = true;
    }
    return lists.ptd;
}

CFileTypeFilterList& GetSaveImageList()
{
    CLists& lists = Lists();
    if (!lists.saveImageBuilt) {
        BuildSaveImage(lists.saveImage);
        lists.saveImageBuilt = true;
    }
    return lists.saveImage;
}

CFileTypeFilterList& GetMPTDList()
{
    CLists& lists = Lists();
    if (!lists.mptdBuilt) {
        lists.mptd.filters.DeleteAll();
        lists.mptd.filters.Add({0, MSG_XP_XML_FORMAT_DESCRIPTION.SubstParam(u"mptd"), u"*.mptd", u"mptd"});
        lists.mptdBuilt = true;
    }
    return lists.mptd;
}

CFileTypeFilterList& GetQWDataList()
{
    CLists& lists = Lists();
    if (!lists.qwdataBuilt) {
        lists.qwdata.filters.DeleteAll();
        lists.qwdata.filters.Add({0, MSG_XP_QWDATA_FORMAT_DESCRIPTION.SubstParam(u"qwdata"), u"*.qwdata", u"qwdata"});
        lists.qwdata.filters.Add(AllFilesFilter(1));
        lists.qwdataBuilt = true;
    }
    return lists.qwdata;
}

// Assigns into the same object: a reference taken earlier stays valid but shows an empty list
// until its getter is called again.
void ResetFileTypeLists()
{
    Lists() = CLists();
}

// Sets file only when it returns found. For each type the exact spelling is tried before the
// folder's entries, so the order of the types decides before the order of the entries.
TImageName FindImageFile(const CUnicodeString& typed, const CFileTypeFilterList& list, CUnicodeString& file)
{
    if (typed.IsEmpty() || FileSystem::AccessDir(typed))
        return TImageName::skipped;
    if (FileSystem::AccessFile(typed, FileSystem::kExists)) {
        file = typed;
        return TImageName::found;
    }
    const QFileInfo name(Unsup::ToQt(typed));
    const QString base = name.fileName() + u'.';
    // Read once for all types; hidden and system files are asked for as well, since entryList
    // would leave them out.
    const QStringList entries = name.dir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const CFileTypeFilter& filter : list.filters) {
        QString extension = Unsup::ToQt(filter.extension);
        // base already ends with a dot, so an extension given as ".tif" would otherwise look for
        // "scan..tif".
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        if (extension.isEmpty())
            continue;
        if (QFileInfo(name.filePath() + u'.' + extension).isFile()) {
            file = typed + u"." + Unsup::FromQt(extension);
            return TImageName::found;
        }
        // Only the extension is compared without case; the name before it must match exactly. The
        // length test keeps longer names out: for "PAGE1" and "tif" it wants 6 + 3 = 9 characters,
        // so "PAGE1.old.tif" with 13 does not match.
        for (const QString& entry : entries)
            if (entry.size() == base.size() + extension.size() && entry.startsWith(base) &&
                entry.endsWith(extension, Qt::CaseInsensitive)) {
                // The name as the folder spells it, not as it was typed.
                file = Unsup::FromQt(name.dir().filePath(entry));
                return TImageName::found;
            }
    }
    return TImageName::missing;
}

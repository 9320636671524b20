// The open and save dialogs of forms, pages, images and data: their file
// types from a stand-in image library, the name check of the image dialog,
// the settings each keeps after OK, and where each opens.

#include "DialogTestSupport.h"

#include "FileDialogs.h"
#include "FileTypeLists.h"

#include "ShellSettings.h"

#include "FileSystem.h"
#include "Wnd/FileDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <functional>
#include <memory>
#include <optional>

using namespace DialogTesting;
using NObj::CUnicodeString;

using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// A filter entry copied out as plain UTF-16 strings, so that an expected list can be written in
// braces and a copy does not depend on the list it came from. The braces further down follow the
// order of these members.
struct CEntry {
    int id;
    std::u16string description, mask, extension;
};

std::vector<CEntry> Entries(const CFileTypeFilterList& list)
{
    std::vector<CEntry> entries;
    for (const CFileTypeFilter& filter : list.filters)
        entries.push_back({filter.typeId, filter.description.Ptr(), filter.mask.Ptr(), filter.extension.Ptr()});
    return entries;
}

// Compares a whole list with the expected one, order included. The sizes are asserted first
// because the loop indexes both vectors with one number. A failed assertion leaves just this
// function, so the calling test goes on to its next list, and name tells which list was wrong.
void ExpectEntries(const CFileTypeFilterList& list, const std::vector<CEntry>& expected, const char* name)
{
    const std::vector<CEntry> entries = Entries(list);
    ASSERT_EQ(entries.size(), expected.size()) << name;
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].id, expected[i].id) << name << " " << i;
        EXPECT_EQ(Text(entries[i].description.c_str()), Text(expected[i].description.c_str())) << name << " " << i;
        EXPECT_EQ(Text(entries[i].mask.c_str()), Text(expected[i].mask.c_str())) << name << " " << i;
        EXPECT_EQ(Text(entries[i].extension.c_str()), Text(expected[i].extension.c_str())) << name << " " << i;
    }
}

// Callers test the result for null before they use it, since a callback can run when no such
// dialog is up.
Wnd::FileDialog* FileDialog()
{
    return ModalDialog<Wnd::FileDialog>();
}

// Types name into the running dialog and presses its accept button.
void Accept(Wnd::FileDialog* dialog, const QString& name)
{
    // The object names are those of the widgets in Qt's own file dialog, so this helper needs that
    // dialog and not a native one. The selection is cleared before the name is typed, so that the
    // typed name is what the button accepts.
    dialog->findChild<QListView*>(QStringLiteral("listView"))->clearSelection();
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // Goes by the role because Open and Save buttons both have the accept role, which lets one
    // helper serve dialogs of either direction.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            button->click();
}

class FileDialogs : public CDialogTest {
protected:
    // The formats of the fake library and the type lists outlive a single test, so both are set
    // anew here. Lists built under an earlier test's formats or language would otherwise be served
    // again.
    void SetUp() override
    {
        CDialogTest::SetUp();
        CFakePixwell::Open() = {{u"TIFF", {u"tif", u"tiff"}}, {u"JPEG", {u"jpg", u"jpeg"}}, {u"PNG", {u"png"}}};
        // The open formats above have a name and extensions, and get their ids from their place, 1
        // to 3. The save formats bring ids of their own, 18 and 22, and these are what the
        // settings store for a colour class.
        CFakePixwell::Save() = {{u"TIFF", u"tif", 18}, {u"JPEG", u"jpg", 22}};
        ResetFileTypeLists();
        std::filesystem::create_directories(Path("pages/pics"));
        std::filesystem::create_directories(Path("pages/upper"));
        std::filesystem::create_directories(Path("data"));
        // The files give the name check its cases: page1 exists with two extensions, scan.001 has
        // a dot inside its name, and PAGE1.TIF is in upper case.
        for (const char* name : {"pages/page1.tif", "pages/page1.png", "pages/scan.001.tif", "pages/upper/PAGE1.TIF"})
            WriteBytes(name, "image");
        m_pixwell.emplace(u"Pixwell");
        ResetSettings();
    }
    void TearDown() override
    {
        // The settings are shared by all tests of the process, so they are put back on the way out
        // as well as on the way in. Resetting m_pixwell is harmless when the test has already done
        // it.
        ResetSettings();
        ResetFileTypeLists();
        m_pixwell.reset();
        CDialogTest::TearDown();
    }
    QString Folder(const std::string& name) const { return QString::fromStdString(Path(name)); }

    // The settings the dialogs read and write, as a new installation has them.
    static void ResetSettings()
    {
        ShellSettings& settings = GetShellSettings();
        settings.LoadTemplatePath = settings.SaveTemplatePath = settings.LoadImagePath = u"";
        settings.SaveImagePath = settings.SaveXMLPath = settings.SaveQWDataPath = u"";
        settings.LoadImageFormat = 0;
        // Differs from every index a dialog can remember, so a test can tell an untouched setting
        // from the first entry, 0.
        settings.SaveImageFormat = -1;
        settings.QWDataPathFixed = settings.TemplatePathFixed = 0;
        settings.SetSaveImageFormat(0, 18);
        settings.SetSaveImageFormat(1, 22);
        settings.SetSaveImageFormat(2, 26);
    }

    // Optional so that a test can end the registration before TearDown and see the dialogs without
    // the library.
    std::optional<NObj::CObjectClassRegistration<CFakePixwell>> m_pixwell;
};

TEST_F(FileDialogs, TheListsHoldTheLibrarysFormatsInTheirOrderAndEndWithEveryFile)
{
    const CUnicodeString images = u"*.tif; *.tiff; *.jpg; *.jpeg; *.png";
    const std::vector<CEntry> formats = {{1, u"TIFF (*.tif; *.tiff)", u"*.tif; *.tiff", u"tif"},
                                         {2, u"JPEG (*.jpg; *.jpeg)", u"*.jpg; *.jpeg", u"jpg"},
                                         {3, u"PNG (*.png)", u"*.png", u"png"}};
    // The combined entry has id 0 and no extension of its own. The formats follow as 1 to 3, and
    // the entry for every file takes the next number, 4.
    std::vector<CEntry> openImage = {{0, u"All Image Files", images.Ptr(), u""}};
    openImage.insert(openImage.end(), formats.begin(), formats.end());
    openImage.push_back({4, u"All Files (*.*)", u"*.*", u""});
    ExpectEntries(GetOpenImageList(), openImage, "open-image");

    std::vector<CEntry> openAll = {{0, u"All Form and Image Files", (images + u"; *.qwf; *.ptd").Ptr(), u""},
                                   {1, u"Form File (*.qwf)", u"*.qwf", u"qwf"},
                                   {2, u"Quillet File (*.ptd)", u"*.ptd", u"ptd"}};
    for (CEntry entry : formats) {
        // Two form types stand before the formats in this list, so their ids move up by two: TIFF
        // from 1 to 3, PNG from 3 to 5, and every file gets 6. The loop works on copies, so
        // formats keeps its own ids.
        entry.id += 2;
        openAll.push_back(entry);
    }
    openAll.push_back({6, u"All Files (*.*)", u"*.*", u""});
    ExpectEntries(GetOpenAllList(), openAll, "open-all");
    // The single entry keeps the id 2 it has in the list above, so an id must not be taken for an
    // index.
    ExpectEntries(GetPTDList(), {{2, u"Quillet File (*.ptd)", u"*.ptd", u"ptd"}}, "PTD");
    ExpectEntries(GetSaveImageList(), {{18, u"TIFF (*.tif)", u"*.tif", u"tif"}, {22, u"JPEG (*.jpg)", u"*.jpg", u"jpg"}},
                  "save-image");
    ExpectEntries(GetMPTDList(), {{0, u"MPTD form description", u"*.mptd", u"mptd"}}, "MPTD");
    ExpectEntries(GetQWDataList(),
                  {{0, u"ePaperly Data Files (*.qwdata)", u"*.qwdata", u"qwdata"}, {1, u"All Files (*.*)", u"*.*", u""}},
                  "qwdata");

    // The every-file text of the module, without the mask its text carries.
    NObj::SetCurrentLanguageCode(18);
    // The list was already built above in the former language and has to be dropped before the new
    // text can appear. Index 4 is its last entry, after the combined one and three formats.
    ResetFileTypeLists();
    EXPECT_EQ(Text(GetOpenImageList().filters[4].description), "Visi failai (*.*)");
    EXPECT_EQ(Text(GetOpenImageList().filters[4].mask), "*.*");
}

TEST_F(FileDialogs, WithoutTheImageLibraryNoImageDialogIsShown)
{
    m_pixwell.reset();
    bool shown = false;
    // Queued before the calls because a dialog that did come up would hold DoModal in its event
    // loop. The callback would then note it and close it, so the test still ends.
    Later([&] {
        if (QWidget* dialog = FileDialog()) {
            shown = true;
            dialog->close();
        }
    });
    EXPECT_TRUE(RaisesInternalError([] { GetOpenImageList(); }));
    EXPECT_TRUE(RaisesInternalError([] { COpenImageDialog(kOpenHelperFlags, nullptr).DoModal(); }));
    EXPECT_TRUE(RaisesInternalError([] { CSaveImageDialog(u"page", 0, nullptr).DoModal(); }));
    // If no dialog came up, the callback may still be waiting. It gets its turn here, while the
    // flag it refers to exists and before that flag is tested.
    QCoreApplication::processEvents();
    EXPECT_FALSE(shown);
    // The lists of forms and data need no library.
    EXPECT_EQ(GetPTDList().filters.Size(), 1);
}

TEST_F(FileDialogs, EachDialogHasItsCaptionFlagsAndTypes)
{
    // Multiple selection is added so that a dialog which takes it away can be told from one that
    // leaves it. In numbers, 0x881004 with 0x200 gives 0x881204, and the image dialog, which drops
    // 0x1000, ends with 0x880204.
    const uint32_t callers = kOpenHelperFlags | OFN_ALLOWMULTISELECT;
    struct CCase {
        std::function<std::unique_ptr<CFileDialogExt>()> make;
        const char* caption;
        uint32_t flags;
        int types;
    } cases[] = {
        {[&] { return std::make_unique<COpenImageDialog>(callers, nullptr); }, "Open Image...",
         callers & ~OFN_FILEMUSTEXIST, 5},
        {[&] { return std::make_unique<COpenAllDialog>(callers, nullptr); }, "Open form or image...",
         callers & ~(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT), 7},
        {[&] { return std::make_unique<COpenPTDDialog>(callers, nullptr); }, "Open PTD definition for page...",
         callers & ~(OFN_FILEMUSTEXIST | OFN_ALLOWMULTISELECT), 1},
        {[&] { return std::make_unique<COpenQWDataDialog>(callers, nullptr); }, "Loading data", callers, 2},
        {[] { return std::make_unique<CSaveImageDialog>(u"page", 0, nullptr); }, "Save Image As...", kSaveFlags, 2},
        {[] { return std::make_unique<CSaveXMLDialog>(u"form", nullptr); }, "Save MPTD form description", kSaveFlags, 1},
        {[] { return std::make_unique<CSaveQWDataDialog>(u"data", nullptr); }, "Saving data", kSaveFlags, 2},
    };
    // The rows use these two constants as expected values, so a changed constant would change both
    // sides alike. The literals catch that.
    EXPECT_EQ(kSaveFlags, 0x888806u);
    EXPECT_EQ(kOpenHelperFlags, 0x881004u);
    for (const CCase& c : cases) {
        const std::unique_ptr<CFileDialogExt> dialog = c.make();
        QString caption;
        QStringList types;
        // Queued before DoModal, which returns after the dialog has closed. Caption and types are
        // therefore copied into locals while the window is still up.
        Later([&] {
            Wnd::FileDialog* shown = FileDialog();
            ASSERT_NE(shown, nullptr);
            caption = shown->windowTitle();
            types = shown->nameFilters();
            shown->reject();
        });
        EXPECT_EQ(dialog->DoModal(), IDCANCEL) << c.caption;
        EXPECT_EQ(caption.toStdString(), c.caption);
        EXPECT_EQ(dialog->GetFlags(), c.flags) << c.caption;
        EXPECT_EQ(types.size(), c.types) << c.caption;
        // Every file, whether its name has a dot or not.
        if (c.types > 1 && c.flags != kSaveFlags) {
            EXPECT_TRUE(types.last().endsWith(QStringLiteral("(*)"))) << types.last().toStdString();
        }
    }
}

TEST_F(FileDialogs, ATypedImageNameFindsTheFileOfTheFirstTypeWhoseExtensionMakesOne)
{
    struct CCase {
        const char* typed;
        TImageName result;
        const char* file;
    } cases[] = {
        {"pages/page1", TImageName::found, "pages/page1.tif"},
        {"pages/page1.png", TImageName::found, "pages/page1.png"},
        {"pages/scan.001", TImageName::found, "pages/scan.001.tif"},
        {"pages/upper/PAGE1", TImageName::found, "pages/upper/PAGE1.TIF"},
        {"pages/pics", TImageName::skipped, ""},
        {"pages/page2", TImageName::missing, ""},
    };
    for (const CCase& c : cases) {
        CUnicodeString file;
        EXPECT_EQ(FindImageFile(UPath(c.typed), GetOpenImageList(), file), c.result) << c.typed;
        // An empty file in a row stands for an empty result and not for a path below the test
        // folder.
        EXPECT_EQ(Text(file), *c.file ? Path(c.file) : std::string()) << c.typed;
    }
    CUnicodeString file;
    EXPECT_EQ(FindImageFile(CUnicodeString(), GetOpenImageList(), file), TImageName::skipped);
}

TEST_F(FileDialogs, AMissingImageNameIsShownAndKeepsTheDialogOpenWhileAFoundOneIsTaken)
{
    GetShellSettings().LoadImagePath = UPath("pages/");
    bool openAfterMissing = false;
    // Both attempts belong in one callback, because the first leaves the dialog running. Its
    // visibility is read between them, since the second attempt closes it.
    Later([&] {
        Wnd::FileDialog* dialog = FileDialog();
        ASSERT_NE(dialog, nullptr);
        Accept(dialog, QStringLiteral("page2"));
        openAfterMissing = dialog->isVisible();
        Accept(dialog, QStringLiteral("page1"));
    });
    COpenImageDialog dialog(kOpenHelperFlags, nullptr);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(openAfterMissing);
    // One text for two attempts: the name that was found is taken without a message. The text
    // names the path as typed in the folder, without any extension that was tried.
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_EQ(Text(shown.texts[0].c_str()),
              "Failed to find the file\n" + Path("pages/page2") + "\n. Validate the file name.");
    EXPECT_EQ(Text(dialog.GetImagePath()), Path("pages/page1.tif"));
}

TEST_F(FileDialogs, EachDialogKeepsItsFolderAndTypeAfterOK)
{
    // A row gives the value of every listed setting after the call, so it also shows that the
    // settings of the other dialogs stay at their reset values.
    struct CCase {
        TFileDialogKind kind;
        bool dataFolderFixed;
        const char* loadImagePath;
        int loadImageFormat;
        const char* saveImagePath;
        int saveImageFormat;
        int bwSaveFormat;
        const char* saveXMLPath;
        const char* saveQWDataPath;
    } cases[] = {
        {TFileDialogKind::openImage, false, "/f/", 1, "", -1, 18, "", ""},
        {TFileDialogKind::openAll, false, "/f/", 0, "", -1, 18, "", ""},
        {TFileDialogKind::openPTD, false, "/f/", 0, "", -1, 18, "", ""},
        {TFileDialogKind::saveImage, false, "", 0, "/f/", 1, 22, "", ""},
        {TFileDialogKind::saveXML, false, "", 0, "", -1, 18, "/f/", ""},
        {TFileDialogKind::saveQWData, false, "", 0, "", -1, 18, "", "/f/"},
        {TFileDialogKind::openQWData, false, "", 0, "", -1, 18, "", "/f/"},
        {TFileDialogKind::saveQWData, true, "", 0, "", -1, 18, "", "/profile/"},
        {TFileDialogKind::openQWData, true, "", 0, "", -1, 18, "", "/profile/"},
    };
    // One list serves all kinds, since what is remembered is its folder and its chosen entry.
    // Entry 1 is JPEG with id 22, so saving an image stores index 1 in SaveImageFormat and 22 for
    // colour class 0, which starts at 18.
    CFileTypeFilterList chosen = GetSaveImageList();
    chosen.folder = u"/f/";
    chosen.selectedFilter = 1;
    for (const CCase& c : cases) {
        ResetSettings();
        ShellSettings& settings = GetShellSettings();
        // With a fixed data folder the expected value stays /profile/, although the choice was
        // made in /f/.
        settings.SaveQWDataPath = c.dataFolderFixed ? u"/profile/" : u"";
        settings.QWDataPathFixed = c.dataFolderFixed;
        RememberFileChoice(c.kind, chosen, 0);
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(Text(settings.LoadImagePath), c.loadImagePath) << row;
        EXPECT_EQ(settings.LoadImageFormat, c.loadImageFormat) << row;
        EXPECT_EQ(Text(settings.SaveImagePath), c.saveImagePath) << row;
        EXPECT_EQ(settings.SaveImageFormat, c.saveImageFormat) << row;
        EXPECT_EQ(settings.GetSaveImageFormat(0), c.bwSaveFormat) << row;
        EXPECT_EQ(Text(settings.SaveXMLPath), c.saveXMLPath) << row;
        EXPECT_EQ(Text(settings.SaveQWDataPath), c.saveQWDataPath) << row;
    }
}

TEST_F(FileDialogs, CancelKeepsEverySetting)
{
    ShellSettings& settings = GetShellSettings();
    settings.LoadImagePath = UPath("pages/");
    settings.SaveXMLPath = UPath("data/");
    // Moves the dialog to another folder before it is cancelled, so that a folder stored in spite
    // of the cancel would show up in the settings. It has to be called once before each DoModal.
    const auto cancel = [] {
        Later([] {
            if (Wnd::FileDialog* dialog = FileDialog()) {
                dialog->setDirectory(QDir::rootPath());
                dialog->reject();
            }
        });
    };
    cancel();
    EXPECT_EQ(COpenAllDialog(kOpenHelperFlags, nullptr).DoModal(), IDCANCEL);
    cancel();
    EXPECT_EQ(CSaveXMLDialog(u"form", nullptr).DoModal(), IDCANCEL);
    EXPECT_EQ(Text(settings.LoadImagePath), Path("pages/"));
    EXPECT_EQ(Text(settings.SaveXMLPath), Path("data/"));
}

TEST_F(FileDialogs, TheDialogsOpenWhereTheSettingsSay)
{
    ShellSettings& settings = GetShellSettings();
    // The image dialog: the remembered type in the remembered folder.
    settings.LoadImageFormat = 2;
    settings.LoadImagePath = UPath("pages/upper/");
    // The lists are dropped after the settings change, so that the next dialog builds its list
    // with the remembered type and folder.
    ResetFileTypeLists();
    QString folder;
    int type = -1;
    const auto look = [&] {
        Later([&] {
            Wnd::FileDialog* dialog = FileDialog();
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath();
            type = dialog->FilterIndex();
            dialog->reject();
        });
    };
    look();
    COpenImageDialog(kOpenHelperFlags, nullptr).DoModal();
    EXPECT_EQ(folder, Folder("pages/upper"));
    // Entry 2 is JPEG, after the combined entry and TIFF.
    EXPECT_EQ(type, 2);

    // The data dialogs share one folder: the open one starts where the save chose.
    Later([&] {
        Wnd::FileDialog* dialog = FileDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->setDirectory(Folder("data"));
        Accept(dialog, QStringLiteral("filled"));
    });
    CSaveQWDataDialog save(u"", nullptr);
    ASSERT_EQ(save.DoModal(), IDOK);
    // The typed name had no extension, so the one of the data type was added.
    EXPECT_EQ(Text(save.GetFilePath()), Path("data/filled.qwdata"));
    look();
    COpenQWDataDialog(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY, nullptr).DoModal();
    EXPECT_EQ(folder, Folder("data"));

    // A colour class whose type no entry has opens on the first.
    settings.SetSaveImageFormat(1, 26);
    settings.SaveImagePath = UPath("data/");
    look();
    CSaveImageDialog(u"page", 1, nullptr).DoModal();
    // The save list holds ids 18 and 22, so 26 matches nothing. The list keeps -1 for this while
    // the dialog shows its first type.
    EXPECT_EQ(type, 0);
    EXPECT_EQ(GetSaveImageList().selectedFilter, -1);
}

TEST_F(FileDialogs, TheTemplateDialogsProposeTheirNamesInTheirFolders)
{
    ShellSettings& settings = GetShellSettings();
    settings.SaveTemplatePath = UPath("data/");
    QString name, folder;
    QStringList types;
    const auto look = [&](const QString& accept) {
        // The text is copied into the callback because the parameter is a reference that may be
        // gone when the callback runs. The other captures are locals of the test, which live long
        // enough. An empty text means cancel.
        Later([&, accept] {
            Wnd::FileDialog* dialog = FileDialog();
            ASSERT_NE(dialog, nullptr);
            name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
            folder = dialog->directory().absolutePath();
            types = dialog->nameFilters();
            accept.isEmpty() ? dialog->reject() : Accept(dialog, accept);
        });
    };
    look(QString());
    CUnicodeString path;
    // The folder of the given path is dropped and the extension added, so /x/Tax is proposed as
    // Tax.qwf, in the folder of the settings and not in /x.
    EXPECT_FALSE(SaveTemplateAs(path, u"Form File", u".qwf", u"/x/Tax", nullptr));
    EXPECT_EQ(name, QStringLiteral("Tax.qwf"));
    EXPECT_EQ(folder, Folder("data"));

    // A copy starts without a name, in the same folder, and keeps the folder chosen.
    look(QStringLiteral("copy"));
    ASSERT_TRUE(SaveTemplateCopy(path, u"Form File", u".qwf", nullptr));
    EXPECT_EQ(name, QString());
    EXPECT_EQ(folder, Folder("data"));
    EXPECT_EQ(Text(path), Path("data/copy.qwf"));
    EXPECT_EQ(Text(settings.SaveTemplatePath), Path("data/"));

    // The wildcards stay out of the name box; the type lists both kinds.
    WriteBytes("data/a.qwf", "form");
    WriteBytes("data/b.mptd", "package");
    settings.LoadTemplatePath = UPath("data/");
    settings.TemplatePathFixed = 0;
    look(QStringLiteral("b.mptd"));
    // The extension text carries a second wildcard: .qwf;*.mptd becomes the two masks *.qwf and
    // *.mptd of one type.
    ASSERT_TRUE(OpenTemplate(path, u"All Form Files", u".qwf;*.mptd", nullptr));
    EXPECT_EQ(name, QString());
    EXPECT_EQ(folder, Folder("data"));
    // Asserted because the next check reads the first element.
    ASSERT_FALSE(types.isEmpty());
    EXPECT_EQ(types[0], QStringLiteral("All Form Files (*.qwf *.mptd)"));
    EXPECT_EQ(Text(path), Path("data/b.mptd"));
    EXPECT_EQ(Text(settings.LoadTemplatePath), Path("data/"));
}

} // namespace

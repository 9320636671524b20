#pragma once
// The shell's preferences: plain fields that the whole program reads and
// writes, filled from the registry once at start-up (Load) and written back
// at exit (Save). The form files see them through IShellSettings.

#include "NimboApp.h"

#include "Geometry.h"
#include "Messages.h"
#include "Setup.h"
#include "UnicodeString.h"
#include "rational.h"

#include <cstdint>
#include <memory>

extern NObj::CError ERR_CANT_CONVERT_PRODUCT_CODE;
extern NObj::CMessage MSG_SH_NO_SCANNER;

class IShellSettings {
public:
    virtual ~IShellSettings() = default;

    // The folder the open dialogs start in, and whether the profile fixed it.
    virtual void SetLoadTemplatePath(const NObj::CUnicodeString& path) = 0;
    virtual void SetTemplateFolderFixed(bool fixed) = 0;
    // The folder for saving filled data, and whether the profile fixed it.
    virtual void SetSaveQWDataPath(const NObj::CUnicodeString& path) = 0;
    virtual void SetQWDataFolderFixed(bool fixed) = 0;

    // The user profile used last.
    virtual NObj::CUnicodeString LastUserProfile() = 0;
    virtual void SetLastUserProfile(const NObj::CUnicodeString& path) = 0;

    // The program's data folder, with its trailing separator.
    virtual NObj::CUnicodeString DataFolder() = 0;
};

// The four numbers of a version text ("6.5.1.190"); ERR_CANT_CONVERT_PRODUCT_CODE
// names the whole text when one is not a number.
void SplitVersion(const NObj::CUnicodeString& text, int (&parts)[4]);

// The per-user data folder: the foundation's application-data folder
// followed by "Quorvel/PaperlyBrisk/". Never relative to the current folder.
NObj::CUnicodeString GetUserDataFolder();

class ShellSettings : public IShellSettings {
public:
    // The setting objects are built here: the dates' default is this moment.
    ShellSettings();
    ~ShellSettings() override;
    ShellSettings(const ShellSettings&) = delete;
    ShellSettings& operator=(const ShellSettings&) = delete;

    // Raises ERR_CANT_CONVERT_PRODUCT_CODE for a version text that is not
    // four numbers, and the registry's error when seeding cannot write.
    void Load();
    // Registry errors reach the caller; the fields keep their values.
    void Save();
    // The update values of the user's set at once, NextNotify too (which
    // Save leaves alone): what an answered reminder decided is kept.
    void SaveUpdateSchedule();

    // Colour type 0 black-and-white, 1 grey, 2 colour; another is an
    // internal error (the getter then answers 18).
    int GetSaveImageFormat(int colourType) const;
    void SetSaveImageFormat(int colourType, int format);

    void SetLoadTemplatePath(const NObj::CUnicodeString& path) override { LoadTemplatePath = path; }
    void SetTemplateFolderFixed(bool fixed) override { TemplatePathFixed = fixed; }
    void SetSaveQWDataPath(const NObj::CUnicodeString& path) override { SaveQWDataPath = path; }
    void SetQWDataFolderFixed(bool fixed) override { QWDataPathFixed = fixed; }
    NObj::CUnicodeString LastUserProfile() override { return LastUserProfilePath; }
    void SetLastUserProfile(const NObj::CUnicodeString& path) override { LastUserProfilePath = path; }
    NObj::CUnicodeString DataFolder() override { return GetUserDataFolder(); }

    // Shell\MainFrame
    int FrameCmdShow = 0;
    NObj::CRect FrameRect{};
    int FrameCmd = 0;
    // Shell\Options\General
    int LastNewCommand = 0;
    NObj::CUnicodeString LastOptionsPage, LastSettingsPage, LastPropertyPage, LastFormPropertyPage,
        LastPagePropertyPage;
    // Shell\Dialogs
    int PagesListTitleColumnWidth = 0, PagesListMinCountColumnWidth = 0, PagesListMaxCountColumnWidth = 0;
    int UserSettListProviderColumnWidth = 0, UserSettListDescriptionColumnWidth = 0,
        UserSettListNameColumnWidth = 0, UserSettListValueColumnWidth = 0;
    NObj::CUnicodeString LoadTemplatePath, SaveTemplatePath, LoadImagePath;
    int LoadImageFormat = 0;
    NObj::CUnicodeString SaveImagePath;
    int SaveImageFormat = 0;
    NObj::CUnicodeString SaveXMLPath, SaveQWDataPath;
    // The value "LastUserProfile"; the interface's accessor has that name.
    NObj::CUnicodeString LastUserProfilePath;
    // Shell\Options\Image
    int BorderThickness = 0, ScaleType = 0, Scale = 0;
    // Shell\Options\Colors
    NObj::COLORREF TextBlockColor = 0, NumberBlockColor = 0, ListBlockColor = 0, DateBlockColor = 0,
                   CheckmarkBlockColor = 0, RadioGroupBlockColor = 0, EditBkColor = 0, NormalBlockColor = 0,
                   UnfilledBlockColor = 0, ErrorBlockColor = 0, ReadOnlyBlockColor = 0;
    // Shell\Options\Scan
    int CorrectSkew = 0, RemoveGarbage = 0, DiscardColors = 0;
    NObj::CUnicodeString TwainSourceName;
    // Shell\Options\Print
    int PrintMode = 0;
    int UseDropOut = 0;
    uint8_t DropOutIntensity = 0;
    // The update schedule (days; dates as OLE day numbers)
    int AutomaticCheck = 0;
    int UpdateRate = 0, NotifyRate = 0;
    double LastUpdate = 0, NextUpdate = 0, NextNotify = 0;
    int IsCurrentProviderSettings = 0;
    // Set by the user profile while the program runs; never stored.
    int QWDataPathFixed = 0;
    int TemplatePathFixed = 0;
    // Shell\Options\VBScript
    int IsExtEditor = 0;
    NObj::CUnicodeString ExternalEditor;
    int UseDebugger = 0;
    int DocumentPaneDisplay = 0, DocPaneShow = 0;
    // Shell\Options\Export
    int BwSaveImageFormat = 0, GraySaveImageFormat = 0, ColorSaveImageFormat = 0;
    // Shell\MainFrame
    NObj::rational ViewSplitRatioVert, ViewSplitRatioHorz;

private:
    struct CStore;

    // Whether the installed version counts as newer than the user's copy.
    bool IsInstalledVersionNewer(const NObj::CUnicodeString& installed);
    void loadUpdateValues();
    void saveUpdateValues();
    void fixFolders();

    std::unique_ptr<CStore> m_store;
};

// The program's one object, built on the first call.
ShellSettings& GetShellSettings();

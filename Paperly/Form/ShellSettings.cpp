#include "ShellSettings.h"

#include "Automation/DateSerial.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "FileSystem.h"
#include "NimboObjects.h"
#include "Time.h"

using NObj::CCacheSetup;
using NObj::CCacheSetupColor;
using NObj::CCacheSetupEnum;
using NObj::CEnumItem;
using NObj::COLORREF;
using NObj::CSetup;
using NObj::CUnicodeString;
using NObj::RGB;

NObj::CError ERR_CANT_CONVERT_PRODUCT_CODE(u"ERR_CANT_CONVERT_PRODUCT_CODE", 3);
NObj::CMessage MSG_SH_NO_SCANNER(u"MSG_SH_NO_SCANNER", 0);

namespace {

constexpr NObj::TSetupType kUser = NObj::stUserApplication;
constexpr const char16_t* kNeverSeeded = u"0.0.0.0";
// The user's copy seeded from an installation that wrote no version: it is
// the user's from then on, and any installed version counts as newer.
constexpr const char16_t* kSeededWithoutVersion = u"0.0.0.1";
// The black-and-white default: CCITT group 4 TIFF.
constexpr int kDefaultBwFormat = 18;

const CEnumItem kScaleTypes[] = {
    {0, u"Normal"}, {1, u"Width"}, {2, u"Height"}, {3, u"Whole"}, {4, u"PixelToPixel"}, {0, nullptr},
};
const CEnumItem kPrintModes[] = {{0, u"All"}, {1, u"Template"}, {0, nullptr}};
const CEnumItem kImageSaveFormats[] = {
    {1, u"BmpBwUncompressed"},       {2, u"BmpGrayUncompressed"},       {3, u"BmpColorUncompressed"},
    {4, u"DcxBwPackbits"},           {5, u"DcxGrayPackbits"},           {6, u"DcxColorPackbits"},
    {7, u"JpegGrayJfif"},            {8, u"JpegColorJfif"},             {9, u"PcxBwPackbits"},
    {10, u"PcxGrayPackbits"},        {11, u"PcxColorPackbits"},         {12, u"PngBwPng"},
    {13, u"PngGrayPng"},             {14, u"PngColorPng"},              {15, u"TiffBwUncompressed"},
    {16, u"TiffBwCcittGroup3"},      {17, u"TiffBwCcittGroup3Fax"},     {18, u"TiffBwCcittGroup4"},
    {19, u"LTiffBwPackbits"},        {20, u"TiffGrayUncompressed"},     {21, u"TiffGrayPackbits"},
    {22, u"TiffGrayJpegJfif"},       {23, u"TiffGrayQuorvelLossless"},  {24, u"TiffColorUncompressed"},
    {25, u"TiffColorPackbits"},      {26, u"TiffColorJpegJfif"},        {27, u"TiffColorQuorvelLossless"},
    {28, u"TiffBwZip"},              {29, u"TiffGrayZip"},              {30, u"TiffColorZip"},
    {31, u"Pdf"},                    {32, u"Jpeg2kGray"},               {33, u"Jpeg2kColor"},
    {0, nullptr},
};

// The local date and time as an OLE day number.
double Now()
{
    NObj::SYSTEMTIME local{};
    NObj::CTime::GetTickCount().GetAsSystemTime(local);
    double day = 0;
    Automation::DateFromParts({local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond},
                              day);
    return day;
}

// One copy of the update schedule: the installer's (machine) or the user's.
struct CUpdateSet {
    CUpdateSet(NObj::TSetupType type, double now)
        : productVersion(kInstallationKey, u"ProductVersion", CUnicodeString(kNeverSeeded), type),
          automaticCheck(kInstallationKey, u"AutomaticCheck", 0, type),
          updateRate(kInstallationKey, u"UpdateRate", 30, type),
          notifyRate(kInstallationKey, u"NotifyRate", 10, type),
          lastUpdate(kInstallationKey, u"LastUpdate", now, type),
          nextUpdate(kInstallationKey, u"NextUpdate", now, type),
          nextNotify(kInstallationKey, u"NextNotify", now, type)
    {
    }
    CSetup<CUnicodeString> productVersion;
    CSetup<int> automaticCheck;
    CCacheSetup<int> updateRate;
    CCacheSetup<int> notifyRate;
    CCacheSetup<double> lastUpdate;
    CCacheSetup<double> nextUpdate;
    CCacheSetup<double> nextNotify;
};

bool IsAccessibleDir(const CUnicodeString& path)
{
    return !path.IsEmpty() && NObj::FileSystem::AccessDir(path);
}

CUnicodeString SpecialFolderOr(NObj::FileSystem::TSpecialFolder kind, const CUnicodeString& fallback)
{
    CUnicodeString folder;
    try {
        folder = NObj::FileSystem::GetSpecialFolder(kind);
    } catch (NObj::CException* e) {
        e->Delete();
    }
    return IsAccessibleDir(folder) ? folder : fallback;
}

void KeepDirOr(CUnicodeString& path, const CUnicodeString& fallback)
{
    if (!IsAccessibleDir(path))
        path = fallback;
}

} // namespace

void SplitVersion(const CUnicodeString& text, int (&parts)[4])
{
    int from = 0;
    for (int i = 0; i < 4; ++i) {
        const int dot = i < 3 ? text.CharPos(u'.', from) : -1;
        const CUnicodeString part = dot < 0 ? (i < 3 ? CUnicodeString() : text.Mid(from)) : text.Mid(from, dot - from);
        if (!part.Value(parts[i], 10))
            NObj::GenerateCheck(ERR_CANT_CONVERT_PRODUCT_CODE, text.Ptr());
        from = dot + 1;
    }
}

CUnicodeString GetUserDataFolder()
{
    using namespace NObj::FileSystem;
    return AddSeparatorIfNone(JoinPath(GetSpecialFolder(sfAppData), CUnicodeString(u"Quorvel/PaperlyBrisk")));
}

struct ShellSettings::CStore {
    explicit CStore(double now) : machine(NObj::stMachine, now), user(NObj::stUser, now) {}

    // Shell\MainFrame
    CSetup<NObj::CRect> frameRect{u"Shell\\MainFrame", u"FrameRect", NObj::CRect(), kUser};
    CSetup<int> frameCmdShow{u"Shell\\MainFrame", u"FrameCmdShow", 3, kUser};
    CSetup<int> frameCmd{u"Shell\\MainFrame", u"FrameCmd", 0, kUser};
    CCacheSetup<NObj::rational> viewSplitRatioHorz{u"Shell\\MainFrame", u"ViewSplitRatioHorz", NObj::rational(3, 4),
                                                   kUser};
    CCacheSetup<NObj::rational> viewSplitRatioVert{u"Shell\\MainFrame", u"ViewSplitRatioVert", NObj::rational(3, 4),
                                                   kUser};
    // Shell\Dialogs
    CCacheSetup<int> pagesListTitleColumnWidth{u"Shell\\Dialogs", u"PagesListTitleColumnWidth", 33, kUser};
    CCacheSetup<int> pagesListMinCountColumnWidth{u"Shell\\Dialogs", u"PagesListMinCountColumnWidth", 16, kUser};
    CCacheSetup<int> pagesListMaxCountColumnWidth{u"Shell\\Dialogs", u"PagesListMaxCountColumnWidth", 16, kUser};
    CCacheSetup<int> userSettListProviderColumnWidth{u"Shell\\Dialogs", u"UserSettListProviderColumnWidth", 33,
                                                     kUser};
    CCacheSetup<int> userSettListDescriptionColumnWidth{u"Shell\\Dialogs", u"UserSettListDescriptionColumnWidth",
                                                        50, kUser};
    CCacheSetup<int> userSettListNameColumnWidth{u"Shell\\Dialogs", u"UserSettListNameColumnWidth", 33, kUser};
    CCacheSetup<int> userSettListValueColumnWidth{u"Shell\\Dialogs", u"UserSettListValueColumnWidth", 50, kUser};
    CCacheSetup<int> isCurrentProviderSettings{u"Shell\\Dialogs", u"IsCurrentProviderSettings", 0, kUser};
    CCacheSetup<CUnicodeString> loadTemplatePath{u"Shell\\Dialogs", u"LoadTemplatePath", u"", kUser};
    CCacheSetup<CUnicodeString> lastUserProfile{u"Shell\\Dialogs", u"LastUserProfile", u"", kUser};
    CCacheSetup<CUnicodeString> saveTemplatePath{u"Shell\\Dialogs", u"SaveTemplatePath", u"", kUser};
    CCacheSetup<CUnicodeString> loadImagePath{u"Shell\\Dialogs", u"LoadImagePath", u"", kUser};
    CCacheSetup<int> loadImageFormat{u"Shell\\Dialogs", u"LoadImageFormat", 0, kUser};
    CCacheSetup<CUnicodeString> saveImagePath{u"Shell\\Dialogs", u"SaveImagePath", u"", kUser};
    CCacheSetup<int> saveImageFormat{u"Shell\\Dialogs", u"SaveImageFormat", -1, kUser};
    CCacheSetup<CUnicodeString> saveXMLPath{u"Shell\\Dialogs", u"SaveXMLPath", u"", kUser};
    CCacheSetup<CUnicodeString> saveQWDataPath{u"Shell\\Dialogs", u"SaveQWDataPath", u"", kUser};
    // Shell\Options\General
    CCacheSetup<int> lastNewCommand{u"Shell\\Options\\General", u"LastNewCommand", 40076, kUser};
    CCacheSetup<CUnicodeString> lastOptionsPage{u"Shell\\Options\\General", u"LastOptionsPage", u"", kUser};
    CCacheSetup<CUnicodeString> lastSettingsPage{u"Shell\\Options\\General", u"LastSettingsPage", u"", kUser};
    CCacheSetup<CUnicodeString> lastPropertyPage{u"Shell\\Options\\General", u"LastPropertyPage", u"", kUser};
    CCacheSetup<CUnicodeString> lastFormPropertyPage{u"Shell\\Options\\General", u"LastFormPropertyPage", u"",
                                                     kUser};
    CCacheSetup<CUnicodeString> lastPagePropertyPage{u"Shell\\Options\\General", u"LastPagePropertyPage", u"",
                                                     kUser};
    CCacheSetup<bool> documentPaneDisplay{u"Shell\\Options\\General", u"DocumentPaneDisplay", true, kUser};
    CCacheSetup<bool> docPaneShow{u"Shell\\Options\\General", u"DocPaneShow", true, kUser};
    // Shell\Options\Image
    CCacheSetup<int> borderThickness{u"Shell\\Options\\Image", u"BorderThickness", 2, kUser};
    CCacheSetupEnum scaleType{u"Shell\\Options\\Image", u"ScaleType", 1, kScaleTypes, kUser};
    CCacheSetup<int> scale{u"Shell\\Options\\Image", u"Scale", 100, kUser};
    // Shell\Options\Colors
    CCacheSetupColor textBlockColor{u"Shell\\Options\\Colors", u"TextBlockColor", RGB(0, 192, 0), kUser};
    CCacheSetupColor numberBlockColor{u"Shell\\Options\\Colors", u"NumberBlockColor", RGB(0, 128, 128), kUser};
    CCacheSetupColor listBlockColor{u"Shell\\Options\\Colors", u"ListBlockColor", RGB(192, 0, 0), kUser};
    CCacheSetupColor dateBlockColor{u"Shell\\Options\\Colors", u"DateBlockColor", RGB(0, 0, 192), kUser};
    CCacheSetupColor checkmarkBlockColor{u"Shell\\Options\\Colors", u"CheckmarkBlockColor", RGB(128, 128, 128),
                                         kUser};
    CCacheSetupColor radioGroupBlockColor{u"Shell\\Options\\Colors", u"RadioGroupBlockColor", RGB(128, 128, 0),
                                          kUser};
    // The tooltip background of the classic scheme: no display is asked at start.
    CCacheSetupColor editBkColor{u"Shell\\Options\\Colors", u"EditBkColor", RGB(255, 255, 225), kUser};
    CCacheSetupColor normalBlockColor{u"Shell\\Options\\Colors", u"NormalBlockColor", RGB(127, 127, 127), kUser};
    CCacheSetupColor unfilledBlockColor{u"Shell\\Options\\Colors", u"UnfilledBlockColor", RGB(0, 0, 255), kUser};
    CCacheSetupColor errorBlockColor{u"Shell\\Options\\Colors", u"ErrorBlockColor", RGB(255, 0, 0), kUser};
    CCacheSetupColor readOnlyBlockColor{u"Shell\\Options\\Colors", u"ReadOnlyBlockColor", RGB(128, 0, 128), kUser};
    // Shell\Options\Scan
    CCacheSetup<int> correctSkew{u"Shell\\Options\\Scan", u"CorrectSkew", 1, kUser};
    CCacheSetup<int> removeGarbage{u"Shell\\Options\\Scan", u"RemoveGarbage", 1, kUser};
    CCacheSetup<int> discardColors{u"Shell\\Options\\Scan", u"DiscardColors", 0, kUser};
    CCacheSetup<CUnicodeString> twainSourceName{u"Shell\\Options\\Scan", u"TwainSourceName", u"", kUser};
    // Shell\Options\Print
    CCacheSetupEnum printMode{u"Shell\\Options\\Print", u"PrintMode", 0, kPrintModes, kUser};
    CCacheSetup<bool> useDropOut{u"Shell\\Options\\Print", u"UseDropOut", true, kUser};
    CCacheSetup<int> dropOutIntensity{u"Shell\\Options\\Print", u"DropOutIntensity", 178, kUser};
    // Shell\Options\VBScript
    CCacheSetup<int> isExtEditor{u"Shell\\Options\\VBScript", u"IsExtEditor", 0, kUser};
    CCacheSetup<CUnicodeString> externalEditor{u"Shell\\Options\\VBScript", u"ExternalEditor", u"", kUser};
    CCacheSetup<bool> useDebugger{u"Shell\\Options\\VBScript", u"UseDebugger", false, kUser};
    // Shell\Options\Export
    CCacheSetupEnum bwSaveImageFormat{u"Shell\\Options\\Export", u"BwSaveImageFormat", kDefaultBwFormat,
                                      kImageSaveFormats, kUser};
    CCacheSetupEnum graySaveImageFormat{u"Shell\\Options\\Export", u"GraySaveImageFormat", 22, kImageSaveFormats,
                                        kUser};
    CCacheSetupEnum colorSaveImageFormat{u"Shell\\Options\\Export", u"ColorSaveImageFormat", 26,
                                         kImageSaveFormats, kUser};
    // The update schedule, twice.
    CUpdateSet machine;
    CUpdateSet user;
};

ShellSettings::ShellSettings() : m_store(std::make_unique<CStore>(Now())) {}

ShellSettings::~ShellSettings() = default;

void ShellSettings::Load()
{
    CStore& s = *m_store;
    FrameRect = s.frameRect.Get();
    FrameCmdShow = s.frameCmdShow.Get();
    FrameCmd = s.frameCmd.Get();

    PagesListTitleColumnWidth = s.pagesListTitleColumnWidth.Get();
    PagesListMinCountColumnWidth = s.pagesListMinCountColumnWidth.Get();
    PagesListMaxCountColumnWidth = s.pagesListMaxCountColumnWidth.Get();
    UserSettListProviderColumnWidth = s.userSettListProviderColumnWidth.Get();
    UserSettListDescriptionColumnWidth = s.userSettListDescriptionColumnWidth.Get();
    UserSettListNameColumnWidth = s.userSettListNameColumnWidth.Get();
    UserSettListValueColumnWidth = s.userSettListValueColumnWidth.Get();
    LastNewCommand = s.lastNewCommand.Get();
    LastOptionsPage = s.lastOptionsPage.Get();
    LastSettingsPage = s.lastSettingsPage.Get();
    LastPropertyPage = s.lastPropertyPage.Get();
    LastFormPropertyPage = s.lastFormPropertyPage.Get();
    LastPagePropertyPage = s.lastPagePropertyPage.Get();

    LoadTemplatePath = s.loadTemplatePath.Get();
    LastUserProfilePath = s.lastUserProfile.Get();
    SaveTemplatePath = s.saveTemplatePath.Get();
    LoadImagePath = s.loadImagePath.Get();
    LoadImageFormat = s.loadImageFormat.Get();
    SaveImagePath = s.saveImagePath.Get();
    SaveImageFormat = s.saveImageFormat.Get();
    SaveXMLPath = s.saveXMLPath.Get();
    SaveQWDataPath = s.saveQWDataPath.Get();

    BorderThickness = s.borderThickness.Get();
    ScaleType = s.scaleType.Get();
    Scale = s.scale.Get();
    TextBlockColor = s.textBlockColor.Get();
    NumberBlockColor = s.numberBlockColor.Get();
    ListBlockColor = s.listBlockColor.Get();
    DateBlockColor = s.dateBlockColor.Get();
    CheckmarkBlockColor = s.checkmarkBlockColor.Get();
    RadioGroupBlockColor = s.radioGroupBlockColor.Get();
    EditBkColor = s.editBkColor.Get();
    NormalBlockColor = s.normalBlockColor.Get();
    UnfilledBlockColor = s.unfilledBlockColor.Get();
    ReadOnlyBlockColor = s.readOnlyBlockColor.Get();
    ErrorBlockColor = s.errorBlockColor.Get();

    ViewSplitRatioHorz = s.viewSplitRatioHorz.Get();
    ViewSplitRatioVert = s.viewSplitRatioVert.Get();

    CorrectSkew = s.correctSkew.Get();
    RemoveGarbage = s.removeGarbage.Get();
    DiscardColors = s.discardColors.Get();
    TwainSourceName = s.twainSourceName.Get();
    if (TwainSourceName.IsEmpty())
        TwainSourceName = MSG_SH_NO_SCANNER.UnicodeStr();

    PrintMode = s.printMode.Get();
    UseDropOut = s.useDropOut.Get() ? 1 : 0;
    UseDebugger = s.useDebugger.Get() ? 1 : 0;
    DocumentPaneDisplay = s.documentPaneDisplay.Get() ? 1 : 0;
    DocPaneShow = s.docPaneShow.Get() ? 1 : 0;

    QWDataPathFixed = 0;
    TemplatePathFixed = 0;

    loadUpdateValues();

    IsExtEditor = s.isExtEditor.Get();
    IsCurrentProviderSettings = s.isCurrentProviderSettings.Get();
    ExternalEditor = s.externalEditor.Get();
    DropOutIntensity = static_cast<uint8_t>(s.dropOutIntensity.Get() & 0xFF);
    BwSaveImageFormat = s.bwSaveImageFormat.Get();
    GraySaveImageFormat = s.graySaveImageFormat.Get();
    ColorSaveImageFormat = s.colorSaveImageFormat.Get();

    fixFolders();
}

void ShellSettings::loadUpdateValues()
{
    CStore& s = *m_store;
    const CUnicodeString installed = s.machine.productVersion.Get();
    const bool useMachine = s.user.productVersion.Get() == kNeverSeeded || IsInstalledVersionNewer(installed);
    CUpdateSet& from = useMachine ? s.machine : s.user;
    AutomaticCheck = from.automaticCheck.Get();
    UpdateRate = from.updateRate.Get();
    NotifyRate = from.notifyRate.Get();
    LastUpdate = from.lastUpdate.Get();
    NextUpdate = from.nextUpdate.Get();
    NextNotify = from.nextNotify.Get();
    if (!useMachine)
        return;
    // The user's copy starts from the installation's.
    s.user.productVersion.Set(installed == kNeverSeeded ? CUnicodeString(kSeededWithoutVersion) : installed);
    SaveUpdateSchedule();
}

void ShellSettings::saveUpdateValues()
{
    // The user's copy only; the version reaches it by seeding.
    CStore& s = *m_store;
    s.user.automaticCheck.Set(AutomaticCheck);
    s.user.updateRate.Set(UpdateRate);
    s.user.notifyRate.Set(NotifyRate);
    s.user.lastUpdate.Set(LastUpdate);
    s.user.nextUpdate.Set(NextUpdate);
}

void ShellSettings::SaveUpdateSchedule()
{
    saveUpdateValues();
    m_store->user.nextNotify.Set(NextNotify);
}

bool ShellSettings::IsInstalledVersionNewer(const CUnicodeString& installed)
{
    int now[4], stored[4];
    SplitVersion(installed, now);
    SplitVersion(m_store->user.productVersion.Get(), stored);
    // Any greater component counts, whatever came before it.
    for (int i = 0; i < 4; ++i)
        if (now[i] > stored[i])
            return true;
    return false;
}

void ShellSettings::fixFolders()
{
    using namespace NObj::FileSystem;
    const CUnicodeString documents = SpecialFolderOr(sfPersonal, GetEXEDir());
    const CUnicodeString pictures = SpecialFolderOr(sfMyPictures, documents);
    const CUnicodeString defaultProfile = GetUserDataFolder() + u"DefaultUserProfile.xml";
    KeepDirOr(LoadTemplatePath, documents);
    KeepDirOr(SaveTemplatePath, documents);
    KeepDirOr(SaveXMLPath, documents);
    KeepDirOr(SaveQWDataPath, documents);
    KeepDirOr(LoadImagePath, pictures);
    KeepDirOr(SaveImagePath, pictures);
    if (LastUserProfilePath.IsEmpty() || !AccessFile(LastUserProfilePath, kExists))
        LastUserProfilePath = defaultProfile;
    if (NObj::IsWindows2000())
        SetRelativeApplicationDataPath(CUnicodeString(u"Quorvel/Paperly/2.5"));
}

void ShellSettings::Save()
{
    CStore& s = *m_store;
    s.frameRect.Set(FrameRect);
    s.frameCmdShow.Set(FrameCmdShow);
    s.frameCmd.Set(FrameCmd);

    s.pagesListTitleColumnWidth.Set(PagesListTitleColumnWidth);
    s.pagesListMinCountColumnWidth.Set(PagesListMinCountColumnWidth);
    s.pagesListMaxCountColumnWidth.Set(PagesListMaxCountColumnWidth);
    s.userSettListProviderColumnWidth.Set(UserSettListProviderColumnWidth);
    s.userSettListDescriptionColumnWidth.Set(UserSettListDescriptionColumnWidth);
    s.userSettListNameColumnWidth.Set(UserSettListNameColumnWidth);
    s.userSettListValueColumnWidth.Set(UserSettListValueColumnWidth);
    s.lastNewCommand.Set(LastNewCommand);
    s.lastOptionsPage.Set(LastOptionsPage);
    s.lastSettingsPage.Set(LastSettingsPage);
    s.lastPropertyPage.Set(LastPropertyPage);
    s.lastFormPropertyPage.Set(LastFormPropertyPage);
    s.lastPagePropertyPage.Set(LastPagePropertyPage);
    s.loadTemplatePath.Set(LoadTemplatePath);
    s.lastUserProfile.Set(LastUserProfilePath);
    s.saveTemplatePath.Set(SaveTemplatePath);
    s.loadImagePath.Set(LoadImagePath);
    s.loadImageFormat.Set(LoadImageFormat);
    s.saveImagePath.Set(SaveImagePath);
    s.saveImageFormat.Set(SaveImageFormat);
    s.saveXMLPath.Set(SaveXMLPath);
    s.saveQWDataPath.Set(SaveQWDataPath);

    s.borderThickness.Set(BorderThickness);
    s.scaleType.Set(ScaleType);
    s.scale.Set(Scale);
    s.viewSplitRatioHorz.Set(ViewSplitRatioHorz);
    s.viewSplitRatioVert.Set(ViewSplitRatioVert);

    s.textBlockColor.Set(TextBlockColor);
    s.numberBlockColor.Set(NumberBlockColor);
    s.listBlockColor.Set(ListBlockColor);
    s.dateBlockColor.Set(DateBlockColor);
    s.radioGroupBlockColor.Set(RadioGroupBlockColor);
    s.checkmarkBlockColor.Set(CheckmarkBlockColor);
    // The default follows the system's colour: storing it would freeze it.
    if (EditBkColor != s.editBkColor.Default())
        s.editBkColor.Set(EditBkColor);
    s.normalBlockColor.Set(NormalBlockColor);
    s.unfilledBlockColor.Set(UnfilledBlockColor);
    s.errorBlockColor.Set(ErrorBlockColor);
    s.readOnlyBlockColor.Set(ReadOnlyBlockColor);

    s.correctSkew.Set(CorrectSkew);
    s.removeGarbage.Set(RemoveGarbage);
    s.discardColors.Set(DiscardColors);
    if (TwainSourceName != MSG_SH_NO_SCANNER.UnicodeStr())
        s.twainSourceName.Set(TwainSourceName);

    s.printMode.Set(PrintMode);
    s.useDropOut.Set(UseDropOut != 0);

    // NextNotify is kept when a reminder is answered, not at exit.
    saveUpdateValues();

    s.useDebugger.Set(UseDebugger != 0);
    s.documentPaneDisplay.Set(DocumentPaneDisplay != 0);
    s.docPaneShow.Set(DocPaneShow != 0);
    s.isExtEditor.Set(IsExtEditor);
    s.isCurrentProviderSettings.Set(IsCurrentProviderSettings);
    s.externalEditor.Set(ExternalEditor);
    s.dropOutIntensity.Set(DropOutIntensity);
    s.bwSaveImageFormat.Set(BwSaveImageFormat);
    s.graySaveImageFormat.Set(GraySaveImageFormat);
    s.colorSaveImageFormat.Set(ColorSaveImageFormat);
}

int ShellSettings::GetSaveImageFormat(int colourType) const
{
    switch (colourType) {
    case 0:
        return BwSaveImageFormat;
    case 1:
        return GraySaveImageFormat;
    case 2:
        return ColorSaveImageFormat;
    }
    NOBJ_ASSERT(!"an unknown colour type");
    return kDefaultBwFormat;
}

void ShellSettings::SetSaveImageFormat(int colourType, int format)
{
    switch (colourType) {
    case 0:
        BwSaveImageFormat = format;
        return;
    case 1:
        GraySaveImageFormat = format;
        return;
    case 2:
        ColorSaveImageFormat = format;
        return;
    }
    NOBJ_ASSERT(!"an unknown colour type");
}

ShellSettings& GetShellSettings()
{
    static ShellSettings settings;
    return settings;
}

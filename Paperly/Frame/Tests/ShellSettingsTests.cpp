#include "ShellSettings.h"

#include "ShellTestSupport.h"

#include "Automation/DateSerial.h"

#include "Exceptions.h"
#include "FileSystem.h"
#include "Reports.h"
#include "TestEnvironment.h"

#include <functional>

using namespace NObj;
using namespace NObj::Testing;
using namespace ShellTesting;

namespace {

const char16_t* const kInstall = kInstallationKey;

std::u16string Show(int v) { return Text(UnicodeStr(v)); }
std::u16string Show(unsigned int v) { return Text(UnicodeStr(v)); }
std::u16string Show(uint8_t v) { return Text(UnicodeStr(int(v))); }
std::u16string Show(double v) { return Text(UnicodeStr(v)); }
std::u16string Show(const CUnicodeString& v) { return Text(v); }
std::u16string Show(const CRect& v) { return Text(UnicodeStr(v)); }
std::u16string Show(const rational& v) { return Text(UnicodeStr(v)); }

struct CField {
    const char* name;
    std::function<std::u16string(const ShellSettings&)> value;
    std::u16string expected;
};
#define FIELD(f, expected) {#f, [](const ShellSettings& s) { return Show(s.f); }, expected}

double Day(int year, int month, int day, int hour, int minute, int second)
{
    double d = 0;
    EXPECT_TRUE(Automation::DateFromParts({year, month, day, hour, minute, second}, d));
    return d;
}

class ShellSettingsTest : public CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        Initialize();
    }
    std::u16string Documents() const { return Text(UPath("documents")); }
};

TEST_F(ShellSettingsTest, AnEmptyRegistryGivesEveryDefault)
{
    SetLocalClock(2024, 12, 3, 9, 5, 7);
    ShellSettings settings;
    settings.Load();
    const std::u16string start = Show(Day(2024, 12, 3, 9, 5, 7));
    const std::u16string documents = Documents(), pictures = Text(UPath("pictures"));
    const std::u16string profile = Text(UPath("config/Quorvel/PaperlyBrisk/DefaultUserProfile.xml"));
    const CField fields[] = {
        FIELD(FrameRect, u"0,0,0,0"),
        FIELD(FrameCmdShow, u"3"),
        FIELD(FrameCmd, u"0"),
        FIELD(ViewSplitRatioHorz, Show(rational(3, 4))),
        FIELD(ViewSplitRatioVert, Show(rational(3, 4))),
        FIELD(PagesListTitleColumnWidth, u"33"),
        FIELD(PagesListMinCountColumnWidth, u"16"),
        FIELD(PagesListMaxCountColumnWidth, u"16"),
        FIELD(UserSettListProviderColumnWidth, u"33"),
        FIELD(UserSettListDescriptionColumnWidth, u"50"),
        FIELD(UserSettListNameColumnWidth, u"33"),
        FIELD(UserSettListValueColumnWidth, u"50"),
        FIELD(IsCurrentProviderSettings, u"0"),
        FIELD(LoadTemplatePath, documents),
        FIELD(LastUserProfilePath, profile),
        FIELD(SaveTemplatePath, documents),
        FIELD(LoadImagePath, pictures),
        FIELD(LoadImageFormat, u"0"),
        FIELD(SaveImagePath, pictures),
        FIELD(SaveImageFormat, u"-1"),
        FIELD(SaveXMLPath, documents),
        FIELD(SaveQWDataPath, documents),
        FIELD(LastNewCommand, u"40076"),
        FIELD(LastOptionsPage, u""),
        FIELD(LastSettingsPage, u""),
        FIELD(LastPropertyPage, u""),
        FIELD(LastFormPropertyPage, u""),
        FIELD(LastPagePropertyPage, u""),
        FIELD(DocumentPaneDisplay, u"1"),
        FIELD(DocPaneShow, u"1"),
        FIELD(BorderThickness, u"2"),
        FIELD(ScaleType, u"1"),
        FIELD(Scale, u"100"),
        FIELD(TextBlockColor, Show(RGB(0, 192, 0))),
        FIELD(NumberBlockColor, Show(RGB(0, 128, 128))),
        FIELD(ListBlockColor, Show(RGB(192, 0, 0))),
        FIELD(DateBlockColor, Show(RGB(0, 0, 192))),
        FIELD(CheckmarkBlockColor, Show(RGB(128, 128, 128))),
        FIELD(RadioGroupBlockColor, Show(RGB(128, 128, 0))),
        FIELD(EditBkColor, Show(RGB(255, 255, 225))),
        FIELD(NormalBlockColor, Show(RGB(127, 127, 127))),
        FIELD(UnfilledBlockColor, Show(RGB(0, 0, 255))),
        FIELD(ErrorBlockColor, Show(RGB(255, 0, 0))),
        FIELD(ReadOnlyBlockColor, Show(RGB(128, 0, 128))),
        FIELD(CorrectSkew, u"1"),
        FIELD(RemoveGarbage, u"1"),
        FIELD(DiscardColors, u"0"),
        FIELD(TwainSourceName, u"(None)"),
        FIELD(PrintMode, u"0"),
        FIELD(UseDropOut, u"1"),
        FIELD(DropOutIntensity, u"178"),
        FIELD(IsExtEditor, u"0"),
        FIELD(ExternalEditor, u""),
        FIELD(UseDebugger, u"0"),
        FIELD(BwSaveImageFormat, u"18"),
        FIELD(GraySaveImageFormat, u"22"),
        FIELD(ColorSaveImageFormat, u"26"),
        FIELD(AutomaticCheck, u"0"),
        FIELD(UpdateRate, u"30"),
        FIELD(NotifyRate, u"10"),
        FIELD(LastUpdate, start),
        FIELD(NextUpdate, start),
        FIELD(NextNotify, start),
        FIELD(QWDataPathFixed, u"0"),
        FIELD(TemplatePathFixed, u"0"),
    };
    for (const CField& f : fields)
        EXPECT_EQ(f.value(settings), f.expected) << f.name;
    // The user's copy of the schedule was seeded from the (empty)
    // installation's, and is marked as seeded: the next start keeps it.
    EXPECT_EQ(Stored(kInstall, u"ProductVersion", stUser), u"0.0.0.1");
    EXPECT_EQ(Stored(kInstall, u"NextNotify", stUser), start);
}

TEST_F(ShellSettingsTest, ChangedValuesOfEveryKindSurviveSaveAndLoad)
{
    std::filesystem::create_directories(Path("forms"));
    std::filesystem::create_directories(Path("images"));
    Store(u"Shell\\Options\\Colors", u"EditBkColor", u"R=1, G=2, B=3", stUserApplication);
    Store(kInstall, u"NextNotify", u"100.5", stUser);
    Store(kInstall, u"ProductVersion", u"2.5.0.7", stUser);
    Store(kInstall, u"ProductVersion", u"2.5.0.7", stMachine);
    {
        ShellSettings settings;
        settings.Load();
        EXPECT_EQ(settings.EditBkColor, RGB(1, 2, 3));
        settings.FrameRect = CRect(10, 20, 300, 400);
        settings.FrameCmdShow = 1;
        settings.ViewSplitRatioHorz = rational(2, 3);
        settings.LoadTemplatePath = UPath("forms");
        settings.SaveImagePath = UPath("images");
        settings.LastOptionsPage = u"Druckseite – Ąžuolas";
        settings.ScaleType = 4;
        settings.UseDropOut = 0;
        settings.DocPaneShow = 0;
        settings.DropOutIntensity = 7;
        settings.ReadOnlyBlockColor = RGB(9, 8, 7);
        settings.ColorSaveImageFormat = 33;
        settings.LastUpdate = 45000.25;
        settings.UpdateRate = 5;
        settings.NextNotify = 1.0;
        // Equal to their defaults: nothing of these is written.
        settings.EditBkColor = RGB(255, 255, 225);
        EXPECT_EQ(Text(settings.TwainSourceName), u"(None)");
        settings.Save();
    }
    EXPECT_EQ(Stored(u"Shell\\Options\\Colors", u"EditBkColor", stUserApplication), u"R=1, G=2, B=3");
    EXPECT_EQ(Stored(u"Shell\\Options\\Scan", u"TwainSourceName", stUserApplication), u"<absent>");
    EXPECT_EQ(Stored(kInstall, u"NextNotify", stUser), u"100.5");
    EXPECT_EQ(Stored(kInstall, u"ProductVersion", stUser), u"2.5.0.7");
    EXPECT_EQ(Stored(u"Shell\\Options\\Image", u"ScaleType", stUserApplication), u"PixelToPixel");

    ShellSettings again;
    again.Load();
    EXPECT_EQ(Show(again.FrameRect), u"10,20,300,400");
    EXPECT_EQ(again.FrameCmdShow, 1);
    EXPECT_EQ(again.ViewSplitRatioHorz, rational(2, 3));
    EXPECT_EQ(Text(again.LoadTemplatePath), Text(UPath("forms")));
    EXPECT_EQ(Text(again.SaveImagePath), Text(UPath("images")));
    EXPECT_EQ(Text(again.LastOptionsPage), u"Druckseite – Ąžuolas");
    EXPECT_EQ(again.ScaleType, 4);
    EXPECT_EQ(again.UseDropOut, 0);
    EXPECT_EQ(again.DocPaneShow, 0);
    EXPECT_EQ(again.DropOutIntensity, 7);
    EXPECT_EQ(again.ReadOnlyBlockColor, RGB(9, 8, 7));
    EXPECT_EQ(again.ColorSaveImageFormat, 33);
    EXPECT_EQ(again.LastUpdate, 45000.25);
    EXPECT_EQ(again.UpdateRate, 5);
    EXPECT_EQ(again.NextNotify, 100.5);
}

TEST_F(ShellSettingsTest, UnparsableTextsReadAsTheirDefaults)
{
    const struct {
        const char16_t* section;
        const char16_t* name;
        const char16_t* text;
    } stored[] = {
        {u"Shell\\MainFrame", u"FrameRect", u"1,2,x,4"},
        {u"Shell\\MainFrame", u"FrameCmdShow", u"three"},
        {u"Shell\\MainFrame", u"ViewSplitRatioVert", u"3/zero"},
        {u"Shell\\Options\\General", u"DocPaneShow", u"maybe"},
        {u"Shell\\Options\\Image", u"ScaleType", u"Sideways"},
        {u"Shell\\Options\\Colors", u"ErrorBlockColor", u"red"},
        {u"Shell\\Options\\Print", u"DropOutIntensity", u"12px"},
    };
    for (const auto& s : stored)
        Store(s.section, s.name, s.text, stUserApplication);
    Store(kInstall, u"ProductVersion", u"1.0.0.0", stUser);
    Store(kInstall, u"LastUpdate", u"yesterday", stUser);
    SetLocalClock(2025, 1, 2, 3, 4, 5);
    ShellSettings settings;
    settings.Load();
    EXPECT_EQ(Show(settings.FrameRect), u"0,0,0,0");
    EXPECT_EQ(settings.FrameCmdShow, 3);
    EXPECT_EQ(settings.ViewSplitRatioVert, rational(3, 4));
    EXPECT_EQ(settings.DocPaneShow, 1);
    EXPECT_EQ(settings.ScaleType, 1);
    EXPECT_EQ(settings.ErrorBlockColor, RGB(255, 0, 0));
    EXPECT_EQ(settings.DropOutIntensity, 178);
    EXPECT_EQ(settings.LastUpdate, Day(2025, 1, 2, 3, 4, 5));
}

TEST_F(ShellSettingsTest, TheUpdateScheduleComesFromTheNewerInstallation)
{
    const struct {
        const char16_t* user;    // null: never stored
        const char16_t* machine; // null: never stored
        bool machineUsed;
    } cases[] = {
        {nullptr, u"2.5.0.150", true},
        {u"0.0.0.0", u"2.5.0.150", true},
        {u"2.5.0.145", u"2.5.0.150", true},
        {u"2.5.0.150", u"2.5.0.150", false},
        // Any greater component counts.
        {u"2.6.0.0", u"2.5.0.1", true},
        {u"2.6.0.1", u"2.5.0.1", false},
        // Seeded once from an installation without a version: the user's
        // from then on, until an installation writes one.
        {u"0.0.0.1", u"0.0.0.0", false},
        {u"0.0.0.1", u"6.5.1.190", true},
    };
    for (const auto& c : cases) {
        ClearRegistry();
        if (c.user) {
            Store(kInstall, u"ProductVersion", c.user, stUser);
            Store(kInstall, u"UpdateRate", u"7", stUser);
        }
        Store(kInstall, u"ProductVersion", c.machine, stMachine);
        Store(kInstall, u"UpdateRate", u"14", stMachine);
        Store(kInstall, u"NextNotify", u"40000", stMachine);
        ShellSettings settings;
        settings.Load();
        const std::u16string what = std::u16string(c.user ? c.user : u"none") + u" / " + c.machine;
        EXPECT_EQ(settings.UpdateRate, c.machineUsed ? 14 : 7) << Narrow(what.c_str());
        if (c.machineUsed) {
            EXPECT_EQ(Stored(kInstall, u"ProductVersion", stUser), c.machine) << Narrow(what.c_str());
            EXPECT_EQ(Stored(kInstall, u"UpdateRate", stUser), u"14") << Narrow(what.c_str());
            EXPECT_EQ(Stored(kInstall, u"NextNotify", stUser), u"40000") << Narrow(what.c_str());
        } else {
            EXPECT_EQ(Stored(kInstall, u"ProductVersion", stUser), c.user) << Narrow(what.c_str());
        }
    }
}

TEST_F(ShellSettingsTest, AVersionThatIsNotFourNumbersStopsTheLoad)
{
    Store(kInstall, u"ProductVersion", u"2.x.0.0", stUser);
    Store(kInstall, u"ProductVersion", u"2.5.0.1", stMachine);
    ShellSettings settings;
    auto e = Caught<CCheckException>([&] { settings.Load(); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &ERR_CANT_CONVERT_PRODUCT_CODE);
    EXPECT_EQ(Text(e->Param(0)), u"2.x.0.0");
}

TEST_F(ShellSettingsTest, FoldersThatAreGoneFallBack)
{
    ClearRegistry();
    const std::u16string documents = Documents();
    const std::u16string program = Text(FileSystem::GetEXEDir());
    const struct {
        bool documentsExist;
        bool picturesExist;
        std::u16string loadTemplate, loadImage;
    } cases[] = {
        {true, true, documents, Text(UPath("pictures"))},
        {true, false, documents, documents},
        {false, false, program, program},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Path("documents"));
        std::filesystem::remove_all(Path("pictures"));
        if (c.documentsExist)
            std::filesystem::create_directories(Path("documents"));
        if (c.picturesExist)
            std::filesystem::create_directories(Path("pictures"));
        Store(u"Shell\\Dialogs", u"LoadTemplatePath", UPath("vanished"), stUserApplication);
        Store(u"Shell\\Dialogs", u"LoadImagePath", UPath("vanished"), stUserApplication);
        Store(u"Shell\\Dialogs", u"LastUserProfile", UPath("missing.xml"), stUserApplication);
        ShellSettings settings;
        settings.Load();
        EXPECT_EQ(Text(settings.LoadTemplatePath), c.loadTemplate);
        EXPECT_EQ(Text(settings.LoadImagePath), c.loadImage);
        EXPECT_EQ(Text(settings.LastUserProfilePath),
                  Text(UPath("config/Quorvel/PaperlyBrisk/DefaultUserProfile.xml")));
    }
}

TEST_F(ShellSettingsTest, StoredValuesAreTrimmedOrReplacedAsTheyLoad)
{
    Store(u"Shell\\Options\\Print", u"DropOutIntensity", u"300", stUserApplication);
    Store(u"Shell\\Options\\Scan", u"TwainSourceName", u"", stUserApplication);
    ShellSettings settings;
    settings.Load();
    EXPECT_EQ(settings.DropOutIntensity, 44);
    EXPECT_EQ(Text(settings.TwainSourceName), u"(None)");
}

TEST_F(ShellSettingsTest, AnUnknownColourTypeIsAnInternalErrorThenTheBlackAndWhiteDefault)
{
    ShellSettings settings;
    settings.Load();
    EXPECT_EQ(settings.GetSaveImageFormat(1), 22);
    settings.SetSaveImageFormat(1, 29);
    EXPECT_EQ(settings.GraySaveImageFormat, 29);
    EXPECT_TRUE(Caught<CInternalError>([&] { settings.GetSaveImageFormat(3); }));
    EXPECT_TRUE(Caught<CInternalError>([&] { settings.SetSaveImageFormat(-1, 5); }));
    // When the report returns, as it does while static objects are built.
    CRecordingHandler handler;
    int answer = 0;
    InStaticPart(handler, [&] { answer = settings.GetSaveImageFormat(3); });
    EXPECT_EQ(answer, 18);
    EXPECT_EQ(handler.texts.size(), 1u);
}

class LithuanianShellSettings : public CShellFolder {
protected:
    void SetUp() override
    {
        CShellFolder::SetUp();
        env.Set("LANG", "lt_LT.UTF-8");
        Initialize();
    }
};

TEST_F(LithuanianShellSettings, NoScannerIsNamedInTheInterfaceLanguage)
{
    ShellSettings settings;
    settings.Load();
    EXPECT_EQ(Text(settings.TwainSourceName), u"(Nėra)");
    settings.Save();
    EXPECT_EQ(Stored(u"Shell\\Options\\Scan", u"TwainSourceName", stUserApplication), u"<absent>");
}

} // namespace

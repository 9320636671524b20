// Qt's own texts in the interface language the application chose: the
// window side's start-up takes it, so the standard buttons of the program's
// boxes read Qt's own words of that language and its calendars follow it;
// when the side goes, Qt's texts are its own again.

#include "BatchTestSupport.h"
#include "FrameTestSupport.h"

#include "AppWindows.h"
#include "ProgramWindows.h"
#include "WindowAdapters.h"

#include "ResourceInfo.h"

#include "BoxButtons.h"

#include "Wnd/ToolkitTexts.h"

namespace {

class InterfaceLanguage : public ShellTesting::CApplicationTest {
protected:
    void SetUp() override
    {
        CApplicationTest::SetUp();
        FrameTesting::UseEnglishTexts();
        previousWindows = GetAppWindows();
    }
    void TearDown() override
    {
        SetAppWindows(previousWindows);
        Unsup::RemoveWindowLayerHooks();
        NObj::SetCurrentLanguageCode(0);
        CApplicationTest::TearDown();
    }

    IAppWindows* previousWindows = nullptr;
};

TEST_F(InterfaceLanguage, QtsOwnTextsFollowTheLanguageTheProgramChose)
{
    const struct {
        int code;
        QStringList buttons;
        QLocale::Language calendar;
    } cases[] = {
        {18, {"&Taip", "&Ne", "Atsisakyti"}, QLocale::Lithuanian},
        {0, {"&Yes", "&No", "Cancel"}, QLocale::English},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        NObj::SetCurrentLanguageCode(c.code);
        {
            CProgramWindows windows;
            SetAppWindows(&windows);
            windows.BeginStartup(bcNone);
            EXPECT_EQ(WndTest::YesNoCancelButtons(), c.buttons);
            EXPECT_EQ(Wnd::InterfaceLocale().language(), c.calendar);
            SetAppWindows(previousWindows);
        }
        EXPECT_EQ(WndTest::YesNoCancelButtons(), QStringList({"&Yes", "&No", "Cancel"}));
    }
}

} // namespace

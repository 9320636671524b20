// The check for a newer program against a real server: the replies and
// what each shows, the schedule of the shell settings under a set clock, and
// the in-progress flag.

#include "RequestTestSupport.h"

#include "HttpUpdateRequest.h"
#include "RequestDialogs.h"
#include "ShellSettings.h"

#include "Automation/DateSerial.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace HttpTesting;
using namespace RequestTesting;
using NObj::CUnicodeString;
using NObj::Testing::Text;

namespace {

constexpr char16_t kDownload[] = u"https://download.example/paperly";

class CRecordingDialogs : public IRequestDialogs {
public:
    bool AskCheckNow() override
    {
        ++reminders;
        return checkNow;
    }
    void ShowNewVersion(const CUnicodeString& text, const CUnicodeString& address) override
    {
        newVersions.emplace_back(Text(text), Text(address));
    }
    std::unique_ptr<IFormDownload> CreateFormDownload(CHttpCheckFormIdAsynchron&, const CUnicodeString&) override
    {
        return nullptr;
    }
    EServiceWait WaitForService(const std::function<bool(int)>& answered, int milliseconds) override
    {
        return answered(milliseconds) ? EServiceWait::answered : EServiceWait::timedOut;
    }

    bool checkNow = false;
    int reminders = 0;
    std::vector<std::pair<std::u16string, std::u16string>> newVersions;
};

double Day(int year, int month, int day)
{
    double value = 0;
    Automation::DateFromParts({year, month, day, 0, 0, 0}, value);
    return value;
}

std::string UpdateInfo(const std::string& version, const std::string& address = "https://download.example/paperly")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UpdateInfo><ProductInfo ProductVersion=\"" + version +
           "\" DownloadURL=\"" + address + "\"/></UpdateInfo>";
}

const std::u16string kFailureHead = u"An error has occurred during the check for update operation. A possible "
                                   u"reason is a network connection failure.\r\nDetails:'";

std::u16string Failure(const std::u16string& details)
{
    return kFailureHead + details + u"'.Please, check your network connection and try again.";
}

const std::u16string kUpToDate = u"The current version of Quorvel ePaperly is up to date.";

class UpdateCheck : public CRequestTest {
protected:
    void SetUp() override
    {
        CRequestTest::SetUp();
        ShellTesting::SetLocalClock(2026, 3, 10, 15, 30, 0);
        ShellSettings& settings = GetShellSettings();
        settings.AutomaticCheck = 0;
        settings.UpdateRate = 30;
        settings.NotifyRate = 10;
        settings.LastUpdate = Day(2026, 1, 1);
        settings.NextUpdate = Day(2026, 3, 1) + 0.75; // due, at a time of its day
        settings.NextNotify = Day(2026, 3, 5);
        SetAddress(Server().Url("/update"));
        m_previous = SetRequestDialogs(&dialogs);
        *GetUpdateCheckInProgressFlag() = 0;
        *GetManualCheckFlag() = 0;
    }
    void TearDown() override
    {
        SetRequestDialogs(m_previous);
        CRequestTest::TearDown();
    }

    static void SetAddress(const std::string& url)
    {
        Store(kInstallationKey, u"URLUpdateProgramm", NObj::Testing::U(url).Ptr(), NObj::stMachine);
    }
    // Runs one check to its end; the requests the server saw.
    size_t Check(bool manual)
    {
        const size_t before = Server().Requests().size();
        CHttpUpdateRequest request;
        request.CheckForUpdate(manual);
        EXPECT_TRUE(request.ProcessNotifications(10000));
        EXPECT_EQ(*GetUpdateCheckInProgressFlag(), 0);
        return Server().Requests().size() - before;
    }

    CRecordingDialogs dialogs;

private:
    IRequestDialogs* m_previous = nullptr;
};

TEST_F(UpdateCheck, WhatEachReplyShows)
{
    struct CCase {
        const char* name;
        CRoute reply;
        int automaticCheck;
        bool manual;
        std::u16string shown; // empty: nothing
        std::u16string newVersion; // its address; empty: not offered
    };
    const std::string lithuanian = "https://download.example/naujinys-\xc4\x85\xc4\x8d\xc4\x99\xc4\x97\xc4\xaf\xc5\xa1\xc5\xb3\xc5\xab\xc5\xbe";
    const std::string windows1257 = "<?xml version=\"1.0\" encoding=\"windows-1257\"?><UpdateInfo><ProductInfo "
                                    "ProductVersion=\"6.5.1.191\" DownloadURL=\"https://download.example/\xe0\xe8\"/>"
                                    "</UpdateInfo>";
    const CCase cases[] = {
        {"a newer build", CRoute().Body(UpdateInfo("6.5.1.191")), 0, true, u"", kDownload},
        {"a newer major version", CRoute().Body(UpdateInfo("7.0.0.0")), 1, false, u"", kDownload},
        {"the same version, asked for", CRoute().Body(UpdateInfo("6.5.1.190")), 1, true, kUpToDate, u""},
        {"the same version on the schedule", CRoute().Body(UpdateInfo("6.5.1.190")), 1, false, u"", u""},
        {"the same version after the reminder", CRoute().Body(UpdateInfo("6.5.1.190")), 0, false, kUpToDate, u""},
        {"an older version", CRoute().Body(UpdateInfo("6.4.9.0")), 0, true, kUpToDate, u""},
        {"an older build of a newer minor", CRoute().Body(UpdateInfo("6.5.0.200")), 0, true, kUpToDate, u""},
        {"a version that is no number", CRoute().Body(UpdateInfo("6.x.1.0")), 0, true,
         Failure(u"The product version 6.x.1.0 is not four numbers separated by dots."), u""},
        {"no product information", CRoute().Body("<UpdateInfo/>"), 0, true, Failure(u"Cannot find the tag ProductInfo."),
         u""},
        {"a reply that is no XML", CRoute().Body("Service down"), 0, true, Failure(u"Cannot find the tag UpdateInfo."),
         u""},
        {"an empty reply", CRoute(), 0, true, u"", u""},
        {"a download address that is no web address", CRoute().Body(UpdateInfo("6.5.1.191", "file:///etc/passwd")), 0,
         true, Failure(u"The address cannot be used: \"file:///etc/passwd\": not an http or https address."), u""},
        {"refused credentials", CRoute().Body(UpdateInfo("6.5.1.191")).Credentials("ona", "slaptas"), 0, true,
         Failure(u"Internet HTTP status error N 401: Unauthorized"), u""},
        {"a broken service", CRoute().Status(500, "Broken Service"), 0, true,
         Failure(u"Internet HTTP status error N 500: Broken Service"), u""},
        {"a broken service on the schedule", CRoute().Status(500, "Broken Service"), 1, false, u"", u""},
        {"a broken service after the reminder", CRoute().Status(500, "Broken Service"), 0, false,
         Failure(u"Internet HTTP status error N 500: Broken Service"), u""},
        {"letters outside ASCII", CRoute().Body(UpdateInfo("6.5.1.191", lithuanian)), 0, true, u"",
         Text(NObj::Testing::U(lithuanian))},
        {"a reply in windows-1257", CRoute().Body(windows1257), 0, true, u"", u"https://download.example/ąč"},
    };
    bool prompted = false;
    SetCredentialsPrompt([&](void*, const NObj::CString&, bool, NObj::CString&, NObj::CString&) {
        prompted = true;
        return false;
    });
    dialogs.checkNow = true;
    for (const CCase& c : cases) {
        Server().Route("/update", c.reply);
        ShellSettings& settings = GetShellSettings();
        settings.AutomaticCheck = c.automaticCheck;
        settings.NextUpdate = Day(2026, 3, 1);
        settings.NextNotify = Day(2026, 3, 5);
        shown.texts.clear();
        dialogs.newVersions.clear();
        EXPECT_EQ(Check(c.manual), 1u) << c.name;
        ASSERT_EQ(shown.texts.size(), c.shown.empty() ? 0u : 1u) << c.name;
        if (!c.shown.empty()) {
            EXPECT_EQ(shown.texts[0], c.shown) << c.name;
            EXPECT_EQ(shown.flags[0], NObj::mbOk) << c.name;
        }
        ASSERT_EQ(dialogs.newVersions.size(), c.newVersion.empty() ? 0u : 1u) << c.name;
        if (!c.newVersion.empty()) {
            EXPECT_EQ(dialogs.newVersions[0].second, c.newVersion) << c.name;
        }
    }
    EXPECT_FALSE(prompted);
    SetCredentialsPrompt(nullptr);

    // The text offered with the address.
    Server().Route("/update", UpdateInfo("6.5.1.191"));
    dialogs.newVersions.clear();
    Check(true);
    ASSERT_EQ(dialogs.newVersions.size(), 1u);
    EXPECT_EQ(dialogs.newVersions[0].first, u"New version 6.5.1.191 of ePaperly program exists. Click 'Cancel' to "
                                            u"close the window, or if you want to download new version click "
                                            u"hyperlink:");

    // The request as the server saw it.
    const CLoggedRequest logged = Server().Requests().back();
    EXPECT_EQ(logged.line, "GET /update HTTP/1.1");
    EXPECT_EQ(logged.Header("User-Agent"), "Quorvel.Internet");
    EXPECT_EQ(logged.Header("Pragma"), "no-cache");
    EXPECT_FALSE(logged.HasHeader("Cookie"));
}

TEST_F(UpdateCheck, FailuresThatReachNoServer)
{
    struct CCase {
        const char* name;
        std::string address;
        bool manual;
        std::u16string shownStart; // empty: nothing shown
        bool datesMove;
    };
    const CCase cases[] = {
        {"no address, asked for", "", true, Failure(u"No address of the update service is set."), false},
        // Nothing to remind of either.
        {"no address, on the schedule", "", false, u"", false},
        {"an address that is no web address", "ftp://update.example/", true,
         Failure(u"The address cannot be used: \"ftp://update.example/\": not an http or https address."), false},
        {"a refused connection", "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/update", true,
         kFailureHead + u"Cannot connect to the server: ", true},
    };
    dialogs.checkNow = true;
    ShellSettings& settings = GetShellSettings();
    for (const CCase& c : cases) {
        SetAddress(c.address);
        settings.LastUpdate = Day(2026, 1, 1);
        shown.texts.clear();
        dialogs.reminders = 0;
        EXPECT_EQ(Check(c.manual), 0u) << c.name;
        ASSERT_EQ(shown.texts.size(), c.shownStart.empty() ? 0u : 1u) << c.name;
        if (!c.shownStart.empty()) {
            EXPECT_EQ(shown.texts[0].substr(0, c.shownStart.size()), c.shownStart) << c.name;
        }
        EXPECT_EQ(settings.LastUpdate, c.datesMove ? Day(2026, 3, 10) : Day(2026, 1, 1)) << c.name;
        EXPECT_EQ(dialogs.reminders, 0) << c.name;
    }
}

TEST_F(UpdateCheck, TheSchedule)
{
    Server().Route("/update", UpdateInfo("6.5.1.190"));
    ShellSettings& settings = GetShellSettings();
    const double today = Day(2026, 3, 10);
    struct CCase {
        const char* name;
        int automaticCheck;
        double nextUpdate, nextNotify;
        bool manual, checkNow;
        int reminders;
        size_t sent;
        double lastUpdate, newNextUpdate, newNextNotify; // after the check
    };
    const double last = Day(2026, 1, 1);
    const CCase cases[] = {
        {"reminder due, notice ahead", 0, Day(2026, 3, 1), Day(2026, 3, 12), false, true, 0, 0, last, Day(2026, 3, 1),
         Day(2026, 3, 12)},
        {"reminder due, declined", 0, Day(2026, 3, 1), Day(2026, 3, 5) + 0.5, false, false, 1, 0, last,
         Day(2026, 3, 1), Day(2026, 3, 15)},
        // Counted from its own day it would be due again at once.
        {"reminder declined long after its day", 0, Day(2026, 3, 1), Day(2026, 1, 2), false, false, 1, 0, last,
         Day(2026, 3, 1), today + 10},
        {"reminder due today, accepted", 0, today, today, false, true, 1, 1, today, today + 30, today + 30},
        {"reminder not due", 0, Day(2026, 3, 11), Day(2026, 3, 1), false, true, 0, 0, last, Day(2026, 3, 11),
         Day(2026, 3, 1)},
        {"reminder mode, asked for before it is due", 0, Day(2026, 4, 1), Day(2026, 4, 1), true, false, 0, 1, today,
         today + 30, today + 30},
        {"automatic, due", 1, Day(2026, 3, 9), Day(2026, 4, 1), false, false, 0, 1, today, today + 30, today + 30},
        {"automatic, not due", 1, Day(2026, 3, 11), Day(2026, 3, 1), false, false, 0, 0, last, Day(2026, 3, 11),
         Day(2026, 3, 1)},
        {"automatic, asked for", 1, Day(2026, 3, 11), Day(2026, 3, 1), true, false, 0, 1, today, today + 30,
         today + 30},
    };
    for (const CCase& c : cases) {
        settings.AutomaticCheck = c.automaticCheck;
        settings.LastUpdate = last;
        settings.NextUpdate = c.nextUpdate;
        settings.NextNotify = c.nextNotify;
        dialogs.checkNow = c.checkNow;
        dialogs.reminders = 0;
        EXPECT_EQ(Check(c.manual), c.sent) << c.name;
        EXPECT_EQ(dialogs.reminders, c.reminders) << c.name;
        EXPECT_EQ(settings.LastUpdate, c.lastUpdate) << c.name;
        EXPECT_EQ(settings.NextUpdate, c.newNextUpdate) << c.name;
        EXPECT_EQ(settings.NextNotify, c.newNextNotify) << c.name;
        // An answered reminder is kept at once, not only at exit.
        if (c.reminders)
            EXPECT_EQ(Stored(kInstallationKey, u"NextNotify", NObj::stUser), Text(NObj::UnicodeStr(c.newNextNotify)))
                << c.name;
    }
}

TEST_F(UpdateCheck, TheDatesMoveBeforeTheReplyAndTheFlagFollowsTheRequest)
{
    Server().Route("/update", CRoute().Mode("hold"));
    GetShellSettings().AutomaticCheck = 1;
    auto request = std::make_unique<CHttpUpdateRequest>();
    request->CheckForUpdate(true);
    EXPECT_EQ(GetShellSettings().LastUpdate, Day(2026, 3, 10));
    EXPECT_EQ(GetShellSettings().NextUpdate, Day(2026, 4, 9));
    EXPECT_EQ(*GetUpdateCheckInProgressFlag(), 1);
    EXPECT_EQ(*GetManualCheckFlag(), 1);
    ASSERT_TRUE(request->ProcessNotifications(5000, RS_Sending));
    request.reset();
    EXPECT_EQ(*GetUpdateCheckInProgressFlag(), 0);
    EXPECT_TRUE(shown.texts.empty());
}

TEST(UpdateVersion, ComponentsCompareInOrder)
{
    struct CCase {
        const char16_t* version;
        bool newer;
    };
    for (const CCase& c : {CCase{u"6.5.1.191", true}, CCase{u"6.5.2.0", true}, CCase{u"6.6.0.0", true},
                           CCase{u"7.0.0.0", true}, CCase{u"6.5.1.190", false}, CCase{u"6.4.9.0", false},
                           CCase{u"6.5.0.200", false}, CCase{u"5.9.9.999", false}, CCase{u"0.0.0.0", false}})
        EXPECT_EQ(CHttpUpdateRequest::IsNewerThanProgram(c.version), c.newer) << NObj::Testing::Narrow(c.version);
}

} // namespace

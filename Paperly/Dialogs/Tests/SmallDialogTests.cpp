// The update reminder, the scanner source and the new-version message, each
// run as the user runs it, and the seams through which the program reaches
// them.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "DialogSeams.h"
#include "NewVersionDialog.h"
#include "ReminderDialog.h"
#include "ScanSourceDialog.h"

#include "FormDialogs.h"
#include "HttpUpdateRequest.h"
#include "HyperLink.h"
#include "RequestDialogs.h"
#include "ScanWindows.h"
#include "WindowServices.h"

#include "Wnd/FileDialog.h"

#include "FileSystem.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <filesystem>
#include <fstream>

using namespace DialogTesting;
using NObj::CArray;
using NObj::CUnicodeString;


namespace {

class SmallDialogs : public CDialogTest {
protected:
    // Every test of this fixture runs with a desktop opener that notes the address and answers
    // false, as an opener that could not open it would, so no browser starts.
    void SetUp() override
    {
        CDialogTest::SetUp();
        // The call hands back the opener it replaces, which is kept for TearDown. The lambda
        // captures the fixture itself, so it must not stay installed after the test ends.
        m_opener = Wnd::SetDesktopOpener([this](const QString& url) {
            opened.push_back(url);
            return false;
        });
    }
    void TearDown() override
    {
        Wnd::SetDesktopOpener(m_opener);
        CDialogTest::TearDown();
    }

    // Addresses in the order they were asked for, repeats included, so a test can check the number
    // of requests as well as their targets.
    std::vector<QString> opened;

private:
    Wnd::DesktopOpener m_opener;
};

TEST_F(SmallDialogs, OnlyOKOfTheReminderAsksForTheCheck)
{
    // Each row is one way to end the reminder, with the modal result and the answer of
    // IsCheckRequested expected from it. No and Escape must be indistinguishable to the caller.
    struct CCase {
        const char* name;
        std::function<void(CReminderDlg&)> act;
        int result;
        bool requested;
    } cases[] = {
        {"OK", [](CReminderDlg& d) { d.SendCommand(CReminderDlg::kOk); }, IDOK, true},
        {"No", [](CReminderDlg& d) { d.SendCommand(CReminderDlg::kNo); }, IDCANCEL, false},
        {"Escape", [](CReminderDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDCANCEL, false},
    };
    for (const CCase& c : cases) {
        CReminderDlg dialog(nullptr);
        // The step is queued before DoModal because DoModal returns only once the dialog is
        // closed. The checks come first in it, since act closes the dialog.
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint) << c.name;
            c.act(dialog);
        });
        EXPECT_EQ(dialog.DoModal(), c.result) << c.name;
        EXPECT_EQ(dialog.IsCheckRequested(), c.requested) << c.name;
    }
}

TEST_F(SmallDialogs, TheFitCheckNamesATooSmallButtonAndOverlappingSiblings)
{
    CReminderDlg dialog(nullptr);
    std::vector<std::string> problems;
    Later([&] {
        // Two faults are planted: a button 20 pixels wide, too narrow for its text, and a No
        // button moved to 10 pixels right of the OK button's corner, so that the two overlap.
        dialog.Item(CReminderDlg::kMore)->resize(20, 23);
        dialog.Item(CReminderDlg::kNo)->move(dialog.Item(CReminderDlg::kOk)->pos() + QPoint(10, 0));
        problems = DialogChecks::FitProblems(&dialog);
        dialog.SendCommand(CReminderDlg::kNo);
    });
    dialog.DoModal();
    // Fatal on a wrong count, because the lines below index both entries. The size problem is
    // expected before the overlap.
    ASSERT_EQ(problems.size(), 2u) << DialogChecks::Joined(problems);
    // Searching backwards from position 0 can match only at the start, so this tests the beginning
    // of the message and leaves its remainder free.
    EXPECT_EQ(problems[0].rfind("1170 \"More...\" is 20x23", 0), 0u) << problems[0];
    EXPECT_NE(problems[1].find("overlaps"), std::string::npos) << problems[1];
}

TEST_F(SmallDialogs, MoreOpensTheHelpPageOfTheLanguageEachTimeAndTheReminderStaysOpen)
{
    // The program folder's pages: the English one of the topic, none in
    // Lithuanian, whose contents open instead.
    const std::filesystem::path folder =
        Text(NObj::FileSystem::GetDrivePath(NObj::FileSystem::GetModuleFileName(nullptr)));
    // The pages are looked up beside the running executable, so the test builds its help tree
    // there.
    const std::filesystem::path help = folder / "Help";
    std::filesystem::create_directories(help / "en");
    std::filesystem::create_directories(help / "lt");
    std::ofstream(help / "en" / "Customize.htm") << "<p>Updates</p>";
    struct Case {
        int language;
        const char* page;
    };
    // Code 0 must lead to the en folder, which has the topic page, and code 18 to the lt folder,
    // which is empty, so the index page is expected there.
    for (const Case c : {Case{0, "en/Customize.htm"}, Case{18, "lt/index.htm"}}) {
        NObj::SetCurrentLanguageCode(c.language);
        opened.clear();
        CReminderDlg dialog(nullptr);
        bool stillOpen = false;
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            // Sent twice to show that the second press opens the page again, which is why the
            // expected list holds the same page two times. Visibility is read before No closes the
            // dialog.
            dialog.SendCommand(CReminderDlg::kMore);
            dialog.SendCommand(CReminderDlg::kMore);
            stillOpen = dialog.isVisible();
            dialog.SendCommand(CReminderDlg::kNo);
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(stillOpen);
        const QString page = QUrl::fromLocalFile(QString::fromStdString((help / c.page).string())).toString();
        EXPECT_EQ(opened, (std::vector<QString>{page, page})) << c.language;
    }
    std::filesystem::remove_all(help);
    // The opener failed both times: nothing was shown.
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(SmallDialogs, TheSourceListSelectsOnlyTheCurrentNameAndOKWaitsForAChoice)
{
    CArray<CUnicodeString> sources;
    for (const char16_t* name : {u"test:0", u"test:1", u"plustek:usb"})
        sources.Add(name);
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        // A current name that is not listed: nothing selected, OK disabled;
        // a double click on an entry chooses it.
        CTwainSourceDialog dialog(sources, u"gone:0", nullptr);
        Later([&] {
            auto* list = dialog.ItemAs<QListWidget>(CTwainSourceDialog::kSources);
            ASSERT_NE(list, nullptr);
            EXPECT_DIALOG_FITS(&dialog);
            ASSERT_EQ(list->count(), 3);
            EXPECT_EQ(list->item(2)->text(), QStringLiteral("plustek:usb"));
            EXPECT_TRUE(list->selectedItems().isEmpty());
            EXPECT_FALSE(dialog.Item(IDOK)->isEnabled());
            // The item's rectangle is in viewport coordinates, and the viewport receives the
            // list's mouse events, so the clicks go there. The single click selects "test:1" and
            // enables OK; the double click then ends the dialog with IDOK, without any command
            // being sent.
            const QRect item = list->visualItemRect(list->item(1));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
            EXPECT_TRUE(dialog.Item(IDOK)->isEnabled());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item.center());
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << language;
        EXPECT_EQ(Text(dialog.GetSelectedName()), "test:1");
    }
    // A listed current name is selected at once.
    CTwainSourceDialog dialog(sources, u"plustek:usb", nullptr);
    // No click is needed here: the preselected entry alone must enable OK and be returned by it.
    Later([&] {
        EXPECT_TRUE(dialog.Item(IDOK)->isEnabled());
        dialog.SendCommand(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Text(dialog.GetSelectedName()), "plustek:usb");
}

TEST_F(SmallDialogs, TheNewVersionLinkShowsTheAddressGiven)
{
    const CUnicodeString address = u"https://updates.example/paperly-6.6.msi";
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        CUpdateCheckMsgDialog dialog(MSG_QW_ARISE_NEW_VERSION_OF_EPL.SubstParam(u"6.6.0.1"), address, nullptr);
        Later([&] {
            ASSERT_NE(dialog.Link(), nullptr);
            // The text shown and the address behind it are compared separately, since a link may
            // display something other than what it opens.
            EXPECT_EQ(dialog.Link()->text(), Unsup::ToQt(address));
            EXPECT_EQ(Text(dialog.Link()->GetURL()), Text(address));
            EXPECT_EQ(dialog.Item(CUpdateCheckMsgDialog::kLink), dialog.Link());
            EXPECT_DIALOG_FITS(&dialog);
            dialog.SendCommand(CUpdateCheckMsgDialog::kClose);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << language;
    }
}

TEST_F(SmallDialogs, TheProgramReachesTheDialogsThroughItsSeamsOnceInstalled)
{
    // From here the seams open real dialogs; the end of the test checks what they answer without
    // them.
    Dialogs::InstallDialogs();
    CArray<CUnicodeString> sources;
    sources.Add(u"test:0");
    // Equal to the only source in the list, so the dialog opens with a selection and OK can be
    // sent at once.
    CUnicodeString name = u"test:0";
    // The seam creates the dialog itself, so the queued step has to find the open one by its type.
    Later([] {
        auto* dialog = ModalDialog<CTwainSourceDialog>();
        ASSERT_NE(dialog, nullptr);
        dialog->SendCommand(IDOK);
    });
    EXPECT_EQ(GetScanWindows().ChooseSource(sources, name), IDOK);
    Later([] {
        auto* dialog = ModalDialog<CReminderDlg>();
        ASSERT_NE(dialog, nullptr);
        dialog->SendCommand(CReminderDlg::kOk);
    });
    EXPECT_TRUE(GetRequestDialogs().AskCheckNow());
    // The document's save dialog of filled data, and the open dialog of forms.
    QString caption;
    // Queues one step that notes the caption of the next file dialog and rejects it. It serves a
    // single dialog, so it is called again before each request.
    const auto cancel = [&] {
        Later([&] {
            auto* dialog = ModalDialog<Wnd::FileDialog>();
            ASSERT_NE(dialog, nullptr);
            caption = dialog->windowTitle();
            dialog->reject();
        });
    };
    cancel();
    CUnicodeString path;
    EXPECT_FALSE(GetFileDialogs().SaveQWData(u"filled", path));
    EXPECT_EQ(caption, QStringLiteral("Saving data"));
    cancel();
    EXPECT_FALSE(GetWindowServices().AskOpenFilePath({u"Open...", u"", u"All Form Files", u"*.qwf;*.mptd"}, path));
    EXPECT_EQ(caption, QStringLiteral("Open..."));
    // Nothing is queued after the removal: the last two calls must answer by themselves, with
    // false and idCancel.
    Dialogs::RemoveDialogs();
    // The window-less answers are back.
    EXPECT_FALSE(GetRequestDialogs().AskCheckNow());
    EXPECT_EQ(GetScanWindows().ChooseSource(sources, name), NObj::idCancel);
}

} // namespace

// The application's own dialogs: About with its version line and link, and
// the entry of a user script function with its Enter rules, each run as the
// user runs it, in both languages.

#include "DialogChecks.h"
#include "DialogTestSupport.h"

#include "AboutDialog.h"
#include "AddVBFunDialog.h"
#include "DialogSeams.h"
#include "NewFormDialog.h"
#include "PageDialogs.h"
#include "LineFeedFilter.h"
#include "PasswordPrompts.h"

#include "FormDialogs.h"
#include "HyperLink.h"
#include "NimboApp.h"
#include "SigningComponent.h"

#include "Setup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace DialogTesting;
using NObj::CUnicodeString;

namespace {

class CTitledApp : public CNimboApp {
public:
    CUnicodeString GetTitleText() override { return u"Quorvel ePaperly 2.5 v6"; }
    void RunSystemInfoTool(TWindowHandle owner) override { toolOwners.push_back(owner); }
    std::vector<TWindowHandle> toolOwners;
};

class AppDialogs : public CDialogTest {
protected:
    void SetUp() override
    {
        CDialogTest::SetUp();
        InstallLineFeedFilter();
    }
    void TearDown() override
    {
        RemoveLineFeedFilter();
        CDialogTest::TearDown();
    }
    static void SetInstallation(const char16_t* name, const CUnicodeString& value)
    {
        NObj::CSetup<CUnicodeString>(kInstallationKey, name, u"", NObj::stMachine).Set(value);
    }
    static QString Label(QWidget* dialog, int id)
    {
        auto* label = qobject_cast<QLabel*>(GetDialogItem(dialog, id));
        return label ? label->text() : QString();
    }

    CTitledApp application;
};

TEST_F(AppDialogs, AboutShowsTheTitleTheReleaseAndTheBuildOfTheInstallation)
{
    SetInstallation(u"ProductVersion", u"6.5.1.207");
    SetInstallation(u"URLUpdateProgramm", u"https://updates.example/paperly");
    const char* const versions[] = {"Release 6.5.1.190 (special); Part# 207", "Leidimas 6.5.1.190 (special); dalies Nr. 207"};
    int index = 0;
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        CAboutDialog dialog(nullptr);
        Later([&] {
            EXPECT_EQ(Label(&dialog, CAboutDialog::kTitle), QStringLiteral("Quorvel ePaperly 2.5 v6"));
            EXPECT_EQ(Label(&dialog, CAboutDialog::kVersion).toStdString(), versions[index]);
            ASSERT_NE(dialog.Link(), nullptr);
            EXPECT_EQ(dialog.Link()->text(), QStringLiteral("https://updates.example/paperly"));
            EXPECT_EQ(Text(dialog.Link()->GetURL()), "https://updates.example/paperly");
            EXPECT_DIALOG_FITS(&dialog);
            // The dialog as the user sees it, beside the templates' pictures.
            const QString file = QStringLiteral(TEST_OUTPUT_DIR "/IDD_QW_ABOUTBOX_BRISK.%1.png").arg(language ? "lt" : "en");
            EXPECT_TRUE(dialog.grab().save(file));
            dialog.SendCommand(CAboutDialog::kSystemInfo);
            EXPECT_TRUE(dialog.isVisible());
            dialog.SendCommand(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK) << language;
        ++index;
    }
    ASSERT_EQ(application.toolOwners.size(), 2u);
}

TEST_F(AppDialogs, OnlyAWebAddressBecomesALink)
{
    struct CCase {
        const char16_t* address;
        bool link;
    };
    const CCase cases[] = {
        {u"http://updates.example/", true},
        {u"HTTPS://updates.example/", true},
        {u"file:///etc/passwd", false},
        {u"javascript:alert(1)", false},
        {u"mailto:support@example.org", false},
        {u"", false},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(IsWebAddress(c.address), c.link) << Text(c.address);
        SetInstallation(u"URLUpdateProgramm", c.address);
        CAboutDialog dialog(nullptr);
        Later([&] {
            ASSERT_NE(dialog.Link(), nullptr);
            EXPECT_EQ(dialog.Link()->GetURL().IsEmpty(), !c.link) << Text(c.address);
            dialog.SendCommand(IDOK);
        });
        dialog.DoModal();
    }
}

TEST_F(AppDialogs, AnAliasOfSpacesIsEmptyAndCancelAddsNothing)
{
    CAddVBFunDlg dialog(nullptr);
    Later([&] {
        dialog.ItemAs<QLineEdit>(CAddVBFunDlg::kAlias)->setText("   ");
        dialog.SendCommand(CAddVBFunDlg::kAdd);
        ASSERT_EQ(shown.texts.size(), 1u);
        EXPECT_EQ(shown.texts[0], u"Please, fill the field 'Alias'.");
        EXPECT_TRUE(dialog.isVisible());
        dialog.SendCommand(CAddVBFunDlg::kCancel);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.accepted, 0);
    EXPECT_TRUE(dialog.alias.IsEmpty());
}

TEST_F(AppDialogs, AddStoresTheTrimmedAliasAndTheLinesOfTheDescription)
{
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        CAddVBFunDlg dialog(nullptr);
        Later([&] {
            EXPECT_DIALOG_FITS(&dialog);
            EXPECT_EQ(dialog.windowTitle(), language == 0 ? QStringLiteral("Add VBScript function")
                                                          : QStringLiteral("Pridėti VBScript funkciją"));
            dialog.ItemAs<QLineEdit>(CAddVBFunDlg::kAlias)->setText("  Sum total ");
            dialog.ItemAs<QPlainTextEdit>(CAddVBFunDlg::kDescription)->setPlainText("Adds the fields.\nRounds.");
            dialog.ItemAs<QAbstractButton>(CAddVBFunDlg::kDefault)->setChecked(true);
            dialog.SendCommand(CAddVBFunDlg::kAdd);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.accepted, 1);
        EXPECT_EQ(Text(dialog.alias), "Sum total");
        EXPECT_EQ(Text(dialog.description), "Adds the fields.\r\nRounds.");
        EXPECT_EQ(dialog.defaultFunction, 1);
    }
}

TEST_F(AppDialogs, EnterIsALineBreakInTheDescriptionAndNothingInTheAlias)
{
    // Opened from the options sheet, which takes Enter's rules first.
    QWidget sheet;
    application.m_firstLineFeedDialog = &sheet;
    CAddVBFunDlg dialog(nullptr);
    Later([&] {
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        auto* alias = dialog.ItemAs<QLineEdit>(CAddVBFunDlg::kAlias);
        auto* description = dialog.ItemAs<QPlainTextEdit>(CAddVBFunDlg::kDescription);
        alias->setText("Sum");
        alias->setFocus();
        QTest::keyClick(alias, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.accepted, 0);
        description->setFocus();
        QTest::keyClicks(description, "one");
        QTest::keyClick(description, Qt::Key_Return);
        QTest::keyClicks(description, "two");
        EXPECT_EQ(description->toPlainText(), QStringLiteral("one\ntwo"));
        EXPECT_TRUE(dialog.isVisible());
        dialog.SendCommand(CAddVBFunDlg::kAdd);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(Text(dialog.description), "one\r\ntwo");
    application.m_secondLineFeedDialog = nullptr;
    application.m_firstLineFeedDialog = nullptr;
}

TEST_F(AppDialogs, ThePromptsHandOnTheSecretAndKeepNothingShown)
{
    QLineEdit* passwordBox = nullptr;
    const auto answer = [&](const char* user, const char* secret, int button) {
        Later([=, &passwordBox] {
            auto* dialog = ModalDialog<CPasswordDialog>();
            ASSERT_NE(dialog, nullptr);
            EXPECT_DIALOG_FITS(dialog);
            passwordBox = dialog->ItemAs<QLineEdit>(CPasswordDialog::kPassword);
            ASSERT_NE(passwordBox, nullptr);
            EXPECT_EQ(passwordBox->echoMode(), QLineEdit::Password);
            if (auto* userBox = dialog->ItemAs<QLineEdit>(CPasswordDialog::kUser))
                userBox->setText(user);
            passwordBox->setText(secret);
            dialog->SendCommand(button);
            // The box holds the secret no longer than the dialog runs.
            EXPECT_TRUE(passwordBox->text().isEmpty());
        });
    };
    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        NObj::CString user, password;
        answer("anna", "s3cret ą", IDOK);
        ASSERT_TRUE(AskHttpCredentials(nullptr, "forms.example", false, user, password));
        EXPECT_STREQ(user.Ptr(), "anna");
        EXPECT_STREQ(password.Ptr(), "s3cret \xC4\x85");
        answer("anna", "x", IDCANCEL);
        EXPECT_FALSE(AskHttpCredentials(nullptr, "proxy.example", true, user, password));

        char buffer[8] = {};
        CSigningPassword signing(buffer, sizeof buffer);
        answer("", "key-pass", IDOK);
        ASSERT_TRUE(AskSigningPassword(u"/keys/signer.p12", signing));
        EXPECT_EQ(std::string(buffer, 8), "key-pass");
        // A password longer than the component's buffer is not given at all.
        CSigningPassword small(buffer, 4);
        answer("", "too long", IDOK);
        EXPECT_FALSE(AskSigningPassword(u"/keys/signer.p12", small));
        EXPECT_EQ(small.Length(), -1);
    }
}

TEST_F(AppDialogs, ThePromptsNameTheServerOrTheKey)
{
    QString text;
    Later([&] {
        auto* dialog = ModalDialog<CPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        text = Label(dialog, CPasswordDialog::kText);
        dialog->SendCommand(IDCANCEL);
    });
    NObj::CString user, password;
    AskHttpCredentials(nullptr, "proxy.example", true, user, password);
    EXPECT_EQ(text, QStringLiteral("The proxy server proxy.example asks for a user name and password."));
    Later([&] {
        auto* dialog = ModalDialog<CPasswordDialog>();
        ASSERT_NE(dialog, nullptr);
        text = Label(dialog, CPasswordDialog::kText);
        dialog->SendCommand(IDCANCEL);
    });
    char buffer[8];
    CSigningPassword signing(buffer, sizeof buffer);
    AskSigningPassword(u"/keys/signer.p12", signing);
    EXPECT_EQ(text, QStringLiteral("Enter the password of the signing key signer.p12."));
}

TEST_F(AppDialogs, TheApplicationsNewFormAndPageSourceRunTheirDialogs)
{
    Dialogs::InstallDialogs();
    Later([] {
        auto* dialog = ModalDialog<CNewFormDlg>();
        ASSERT_NE(dialog, nullptr);
        dialog->ItemAs<QAbstractButton>(CNewFormDlg::kFile)->click();
        dialog->SendCommand(IDOK);
    });
    CUnicodeString title, functions;
    int source = 0;
    ASSERT_TRUE(GetAppDialogs().NewForm(title, source, functions));
    EXPECT_EQ(Text(title), "Untitled");
    EXPECT_EQ(source, 40075);
    Later([] {
        auto* dialog = ModalDialog<CPageSourceDlg>();
        ASSERT_NE(dialog, nullptr);
        dialog->SendCommand(IDCANCEL);
    });
    EXPECT_FALSE(GetAppDialogs().PageSource(source));
    Later([] {
        auto* dialog = ModalDialog<CPageSourceDlg>();
        ASSERT_NE(dialog, nullptr);
        dialog->SendCommand(IDOK);
    });
    ASSERT_TRUE(GetAppDialogs().PageSource(source));
    // The new form's choice is remembered for the next page.
    EXPECT_EQ(source, 40075);
    Dialogs::RemoveDialogs();
    EXPECT_FALSE(GetAppDialogs().PageSource(source));
}

} // namespace

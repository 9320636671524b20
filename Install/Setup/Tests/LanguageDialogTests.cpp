// The language dialog from template 10000 of the resource modules, driven
// offscreen, and the launcher's choice through it.
#include "LanguageDialog.h"
#include "SetupApp.h"

#include <Wnd/Controls.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;

// Runs each step on the next modal dialog that opens, in order.
class CDialogScript {
public:
    explicit CDialogScript(std::vector<std::function<void(QDialog&)>> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // A dialog run again may sit where the last one was: marked, not compared.
            if (!dialog || dialog->property("scripted").toBool() || m_next == m_steps.size())
                return;
            dialog->setProperty("scripted", true);
            m_steps[m_next++](*dialog);
        });
        m_timer.start(5);
    }
    std::size_t Done() const { return m_next; }

private:
    std::vector<std::function<void(QDialog&)>> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
};

QComboBox* List(QDialog& dialog)
{
    return dialog.findChild<QComboBox*>(QStringLiteral("1002"));
}

void Choose(QDialog& dialog, const QString& name, int button = 1)
{
    QComboBox* list = List(dialog);
    ASSERT_NE(list, nullptr);
    list->setCurrentIndex(list->findText(name));
    emit list->activated(list->currentIndex()); // as a user's choice arrives
    dialog.findChild<QPushButton*>(QString::number(button))->click();
}

class CLanguageDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_saved = getenv("LANG") ? getenv("LANG") : "";
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
    }
    void TearDown() override
    {
        setenv("LANG", m_saved.c_str(), 1);
        unsetenv("PAPERLY_ANSI_CODEPAGE");
    }
    std::string m_saved;
};

TEST_F(CLanguageDialogTest, ShowsTheLanguagesInTheDialogsLanguage)
{
    setenv("LANG", "lt_LT.UTF-8", 1);
    Setup::CResourceSets resources(PROGRAM_DIR);
    std::uint16_t language = 1063;
    ASSERT_TRUE(resources.FindResourceLanguage(language));
    EXPECT_EQ(language, 1063);
    EXPECT_EQ(resources.LoadResourceString(17, 1033), u"Nepavyko paleisti diegimo programos.");
    Setup::CSelectLanguageDialog dialog(resources, 1063, {1033, 1063, 1049}, 1063);
    CDialogScript script({[](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Diegimo kalbos pasirinkimas"));
        QLabel* text = window.findChild<QLabel*>(QStringLiteral("1003"));
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(text->text().contains(QStringLiteral("ą")) && text->text().contains(QStringLiteral("ė")));
        QComboBox* list = List(window);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 3);
        EXPECT_EQ(list->itemText(0), QStringLiteral("English (United States)")); // sorted
        EXPECT_EQ(list->currentText(), QStringLiteral("Lithuanian"));
        EXPECT_EQ(window.property("Quorvel.Dialog").isValid(), true);
        window.grab().save(QStringLiteral(TEST_OUTPUT_DIR "/LanguageDialogLithuanian.png"));
        Choose(window, QStringLiteral("Russian"));
    }});
    EXPECT_EQ(dialog.DoModal(nullptr), 1);
    EXPECT_EQ(script.Done(), 1u);
    EXPECT_EQ(dialog.Selected(), 1049);
}

TEST_F(CLanguageDialogTest, OkStaysOffWhileNothingIsChosen)
{
    setenv("LANG", "en_US.UTF-8", 1);
    Setup::CResourceSets resources(PROGRAM_DIR);
    Setup::CSelectLanguageDialog dialog(resources, 1033, {1063, 1049}, 0);
    CDialogScript script({[](QDialog& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Choose setup language"));
        QPushButton* ok = window.findChild<QPushButton*>(QStringLiteral("1"));
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(List(window)->currentIndex(), -1);
        EXPECT_FALSE(ok->isEnabled());
        List(window)->setCurrentIndex(0);
        emit List(window)->activated(0);
        EXPECT_TRUE(ok->isEnabled());
        window.findChild<QPushButton*>(QStringLiteral("2"))->click();
    }});
    EXPECT_EQ(dialog.DoModal(nullptr), 2);
    // The window is gone and unbound: no template, no dialog.
    Setup::CSelectLanguageDialog missing(resources, 1049, {1063}, 0);
    EXPECT_EQ(missing.DoModal(nullptr), -1);
}

TEST_F(CLanguageDialogTest, ALanguageThatCannotBeShownIsRefusedAndAskedAgain)
{
    std::string pattern = (fs::temp_directory_path() / "paperly-setup-dialog-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path folder = pattern;
    for (const char* name : {"PaperlyRes0.so", "PaperlyRes18.so", "libInstallerEngine.so"})
        fs::create_symlink(fs::path(PROGRAM_DIR) / name, folder / name);
    fs::copy_file(FAKE_INSTALLER, folder / "paperly-install");
    for (const char* name : {"p.msi", "1033.mst", "1049.mst"})
        std::ofstream(folder / name) << "";
    std::ofstream(folder / "Setup.ini") << "[Startup]\nPackageName=p.msi\nMsiVersion=3.1\n";
    std::string record = (folder / "record").string();
    setenv("PAPERLY_FAKE_RECORD", record.c_str(), 1);
    setenv("PAPERLY_REGISTRY", (folder / "registry").c_str(), 1);
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("PAPERLY_ANSI_CODEPAGE", "1252", 1);
    std::vector<QString> preselected;
    QString box;
    CDialogScript script({[&](QDialog& window) {
                              preselected.push_back(List(window)->currentText());
                              Choose(window, QStringLiteral("Russian"));
                          },
                          [&](QDialog& window) {
                              auto* message = qobject_cast<QMessageBox*>(&window);
                              ASSERT_NE(message, nullptr);
                              box = message->text();
                              EXPECT_EQ(message->icon(), QMessageBox::Information);
                              message->accept();
                          },
                          [&](QDialog& window) {
                              preselected.push_back(List(window)->currentText());
                              Choose(window, QStringLiteral("English (United States)"));
                          }});
    Setup::CSetupApp app((folder / "Setup").string(), {"Setup"});
    EXPECT_EQ(app.Main(), 0);
    EXPECT_EQ(script.Done(), 3u);
    EXPECT_EQ(preselected, (std::vector<QString>{QStringLiteral("English (United States)"), QStringLiteral("Russian")}));
    EXPECT_EQ(box, QStringLiteral("The selected interface language:\n Russian\nis not supported in current code page of the operating system."));
    std::ifstream in(record);
    std::string recorded((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(recorded.find("TRANSFORMS=" + (folder / "1033.mst").string()), std::string::npos) << recorded;

    // Cancel ends the launcher with -1 and starts nothing more.
    fs::remove(record);
    CDialogScript cancel({[](QDialog& window) { window.findChild<QPushButton*>(QStringLiteral("2"))->click(); }});
    EXPECT_EQ(Setup::CSetupApp((folder / "Setup").string(), {"Setup"}).Main(), -1);
    EXPECT_EQ(cancel.Done(), 1u);
    EXPECT_FALSE(fs::exists(record));
    unsetenv("PAPERLY_FAKE_RECORD");
    fs::remove_all(folder);
}

} // namespace

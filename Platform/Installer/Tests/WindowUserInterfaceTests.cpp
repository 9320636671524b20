// The runner's windows, offscreen: each is driven as a user would, checked,
// and pictured in both languages in the screenshots folder.
#include "InstallerFixture.h"

#include "ModuleDialogWindow.h"
#include "PackageDialogWindow.h"
#include "Texts.h"
#include "WindowUserInterface.h"

#include <Wnd/Dialog.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <dlfcn.h>
#include <unistd.h>

#include <functional>
#include <set>

namespace Installer::Window {

namespace {

namespace fs = std::filesystem;

const char* Suffix(ELanguage language)
{
    return language == ELanguage::Lithuanian ? "lt" : "en";
}

void Picture(QWidget& window, const std::string& name)
{
    const QString path = QStringLiteral(TEST_OUTPUT_DIR "/") + QString::fromStdString(name) + QStringLiteral(".png");
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

// Every text control as large as its text asks: a wrapping label as tall as
// its text at its width, a button as wide as its text with the style's margins.
std::vector<std::string> CutTexts(QWidget& window)
{
    std::vector<std::string> cut;
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        const bool fits = label->wordWrap() ? label->height() >= label->heightForWidth(label->width())
                                            : label->width() >= label->sizeHint().width();
        if (!fits)
            cut.push_back(label->text().toStdString());
    }
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!button->isVisible())
            continue;
        const QStyle* style = button->style();
        const int needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width() +
                           2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        if (button->width() < needed)
            cut.push_back(button->text().toStdString());
    }
    return cut;
}

QString WindowText(QWidget& window, int id)
{
    QWidget* control = window.findChild<QWidget*>(QString::number(id));
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    return QStringLiteral("<no control %1>").arg(id);
}

void Click(QWidget& window, int id)
{
    if (auto* button = window.findChild<QAbstractButton*>(QString::number(id)))
        QTimer::singleShot(0, button, &QAbstractButton::click);
    else
        ADD_FAILURE() << "no button " << id;
}

// As the user types a folder into the name field and accepts.
void Choose(QFileDialog& dialog, const fs::path& folder)
{
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(folder.string()));
    QTimer::singleShot(0, &dialog, &QDialog::accept);
}

template <class T>
std::function<bool(QWidget&)> Is()
{
    return [](QWidget& window) { return dynamic_cast<T*>(&window) != nullptr; };
}

// Acts on the modal windows the call under test shows, one step each, once
// a step's window is the modal one. Acts press buttons through the
// event loop, so that a window they open is met by the next step.
class CSteps {
public:
    struct CStep {
        std::function<bool(QWidget&)> ready;
        std::function<void(QWidget&)> act;
    };
    explicit CSteps(std::vector<CStep> steps) : m_steps(std::move(steps))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start(0);
    }
    ~CSteps() { EXPECT_EQ(m_next, m_steps.size()) << "windows that never came"; }

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || m_next >= m_steps.size() || modal == m_last || !m_steps[m_next].ready(*modal))
            return;
        m_last = modal;
        // One pass later: a window closed just now may still be returning from its run.
        QTimer::singleShot(0, modal, [act = m_steps[m_next++].act, modal] { act(*modal); });
    }
    std::vector<CStep> m_steps;
    std::size_t m_next = 0;
    QWidget* m_last = nullptr;
    QTimer m_timer;
};

class CWindowPortTest : public CInstallerTest {
protected:
    void SetUp() override
    {
        CInstallerTest::SetUp();
        InstallQtTexts();
    }
    void TearDown() override
    {
        SetTextLanguage(ELanguage::English);
        CInstallerTest::TearDown();
    }

    // A session of a small package whose dialogs are the rows given.
    Handle Session(const std::string& dialogs, int language)
    {
        std::string description = Written("Dialogs-" + std::to_string(++m_packages) + ".txt",
                                          "Property: ProductCode | {5E1F0A6D-41D5-4A8E-B3C9-7B26E1A02C47}\n"
                                          "Property: ProductName | Paperly\n"
                                          "Property: ProductVersion | 2.5.0\n"
                                          "Property: ProductLanguage | " + std::to_string(language) + "\n"
                                          "Directory: TARGETDIR | | SourceDir\n"
                                          "Directory: INSTALLDIR | TARGETDIR | Paperly\n" + dialogs);
        std::string package = (m_temp / ("p" + std::to_string(m_packages) + ".msi")).string();
        EXPECT_EQ(BuildPackage(description, package, false), "");
        Handle install = 0;
        EXPECT_EQ(OpenInstallation(package, {}, {{u"TARGETDIR", (m_temp / "opt").u16string()}}, &install), Success);
        EXPECT_EQ(Cost(install), Success);
        return Kept(install);
    }

    CWindowUserInterface m_port;
    int m_packages = 0;
};

TEST(InstallerWindowTexts, EveryMessageIsInBothLanguages)
{
    const std::vector<std::u16string> english = MessageNames(ELanguage::English);
    EXPECT_EQ(english, MessageNames(ELanguage::Lithuanian));
    for (const std::u16string& name : english)
        for (ELanguage language : {ELanguage::English, ELanguage::Lithuanian}) {
            QString text = Text(language, name, QStringLiteral("X"));
            EXPECT_FALSE(text.isEmpty() || text == QString::fromStdU16String(name)) << Suffix(language);
        }
    EXPECT_EQ(Text(ELanguage::Lithuanian, u"INSTALLER_PROGRESS_ACTION", QStringLiteral("InstallFiles")),
              QStringLiteral("Dabartinis žingsnis: InstallFiles"));
    ELanguage language = ELanguage::English;
    EXPECT_TRUE(LanguageOfId(1063, language));
    EXPECT_EQ(language, ELanguage::Lithuanian);
    EXPECT_FALSE(LanguageOfId(1049, language)) << "a language without texts leaves the choice as it was";
}

TEST(InstallerWindowChoice, WindowsWhereADisplayIsUnlessAnswersAloneScriptTheRun)
{
    const char* names[] = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "PAPERLY_INSTALL_ANSWERS", "PAPERLY_INSTALL_SHOTS"};
    std::map<std::string, std::string> saved;
    for (const char* name : names)
        if (const char* value = std::getenv(name))
            saved[name] = value;
    const struct {
        int level;
        const char* variable; // the one set
        bool windows;
    } cases[] = {
        {5, "QT_QPA_PLATFORM", true}, {4, "DISPLAY", true},          {3, "WAYLAND_DISPLAY", true},
        {2, "DISPLAY", false},        {5, nullptr, false},           {5, "PAPERLY_INSTALL_ANSWERS", false},
        {5, "PAPERLY_INSTALL_SHOTS", true},
    };
    for (const auto& c : cases) {
        for (const char* name : names)
            unsetenv(name);
        if (c.variable)
            setenv(c.variable, "x", 1);
        // Pictures of the windows are taken on a display, of a run an answers file scripts.
        if (c.variable && std::string_view(c.variable) == "PAPERLY_INSTALL_SHOTS") {
            setenv("PAPERLY_INSTALL_ANSWERS", "x", 1);
            setenv("DISPLAY", "x", 1);
        }
        EXPECT_EQ(WindowsWanted(c.level), c.windows) << c.level << " " << (c.variable ? c.variable : "nothing");
    }
    for (const char* name : names)
        saved.contains(name) ? setenv(name, saved[name].c_str(), 1) : unsetenv(name);
}

TEST_F(CWindowPortTest, ABoxAnswersWithTheButtonClickedInTheRunsLanguage)
{
    const struct {
        ELanguage language;
        std::uint32_t flags;
        const char16_t* text;
        std::set<QString> buttons;
        QString click;
        int answer;
    } cases[] = {
        {ELanguage::English, 0x24, u"Do you want to remove the earlier version?", {"&Yes", "&No"}, "&No", 7},
        {ELanguage::Lithuanian, 0x24, u"Ar norite pašalinti ankstesnę versiją? Įdiegtų failų bus ieškoma ąžuolų aplanke.",
         {"&Taip", "&Ne"}, "&Taip", 6},
        {ELanguage::English, 0x31, u"The folder cannot be written.", {"OK", "Cancel"}, "OK", 1},
        {ELanguage::Lithuanian, 0x05, u"Užverkite programą ir spauskite „Kartoti“.", {"&Kartoti", "Atšaukti"}, "Atšaukti", 2},
    };
    int n = 0;
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        const std::string name = "box-" + std::to_string(++n) + "-" + Suffix(c.language);
        CSteps steps({{Is<QMessageBox>(), [&](QWidget& window) {
                           auto& box = static_cast<QMessageBox&>(window);
                           std::set<QString> shown;
                           for (QAbstractButton* button : box.buttons()) {
                               shown.insert(button->text());
                               if (button->text() == c.click)
                                   QTimer::singleShot(0, button, &QAbstractButton::click);
                           }
                           EXPECT_EQ(shown, c.buttons) << name;
                           EXPECT_EQ(box.text(), QString::fromStdU16String(c.text));
                           Picture(box, name);
                       }}});
        EXPECT_EQ(m_port.MessageBox(0, c.text, u"Paperly", c.flags), c.answer) << name;
    }
}

TEST_F(CWindowPortTest, TheFolderChoiceStartsInTheFolderGivenAndAnswersTheOneChosen)
{
    const fs::path start = m_temp / "Aplankas ąčęėįšųūž";
    fs::create_directories(start / "Paperly");
    const struct {
        ELanguage language;
        bool choose;
        QString label; // the folder field's label
    } cases[] = {{ELanguage::English, true, "Folder:"}, {ELanguage::Lithuanian, true, "Aplankas:"},
                 {ELanguage::Lithuanian, false, "Aplankas:"}};
    for (const auto& c : cases) {
        SetTextLanguage(c.language);
        CSteps steps({{Is<QFileDialog>(), [&](QWidget& window) {
                           auto& dialog = static_cast<QFileDialog&>(window);
                           EXPECT_EQ(dialog.directory().absolutePath().toStdString(), start.string());
                           EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pasirinkite šaltinio aplanką"));
                           EXPECT_EQ(dialog.labelText(QFileDialog::FileName), c.label);
                           Picture(dialog, std::string("folder-") + Suffix(c.language));
                           if (c.choose) {
                               Choose(dialog, start / "Paperly");
                           } else {
                               QTimer::singleShot(0, &dialog, &QDialog::reject);
                           }
                       }}});
        auto chosen = m_port.ChooseFolder(0, u"Pasirinkite šaltinio aplanką", start.u16string(), 0x250);
        EXPECT_EQ(chosen, c.choose ? std::optional((start / "Paperly").u16string()) : std::nullopt);
    }
}

// The module's own resources, from the module the runner loads.
const void* ModuleResource(std::uint16_t type, std::uint16_t number)
{
    static void* module = dlopen(PROGRAM_DIR "/RedbrookInstall.so", RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return nullptr;
    auto resources = reinterpret_cast<NObjGetModuleResourcesFn>(dlsym(module, "NObjGetModuleResources"))();
    for (std::uint32_t i = 0; i < resources->resourceCount; ++i)
        if (resources->resources[i].type == type && resources->resources[i].number == number)
            return resources->resources[i].data;
    return nullptr;
}

TEST_F(CWindowPortTest, TheModulesListDialogsShowTheirContentAndHandBackEachSelection)
{
    const struct {
        std::uint16_t number;
        int list, text;
        ELanguage language;
        const char16_t* caption;
        const char16_t* top;
        bool close; // by the title bar's button, else OK
        int answer;
    } cases[] = {
        {101, 1000, 1002, ELanguage::English, u"Paperly", u"The installation source of these features is missing:", true, 2},
        {101, 1000, 1002, ELanguage::Lithuanian, u"Paperly", u"Šių komponentų diegimo šaltinis nerastas; pasirinkite, ką įdiegti vėliau:",
         false, 1},
        {102, 1001, 1003, ELanguage::English, u"Paperly", u"These cabinet files are missing:", false, 1},
        {102, 1001, 1003, ELanguage::Lithuanian, u"Paperly", u"Trūksta šių failų, įdėkite diską ir spauskite „Gerai“:", true, 2},
    };
    const std::u16string descriptions[] = {u"The last letter; ž, ų, ė in Lithuanian.", u"The first letter."};
    for (const auto& c : cases) {
        auto* dialog = static_cast<const NObjDialog*>(ModuleResource(NOBJ_RT_DIALOG, c.number));
        ASSERT_NE(dialog, nullptr) << c.number;
        SetTextLanguage(c.language);
        // As the module hands them over: sorted titles, each with its item's position.
        CDialogContent content;
        content.texts[0] = c.caption;
        content.texts[c.text] = c.top;
        content.lists[c.list] = {{u"Alpha", 1}, {u"Zeta", 0}};
        content.selection[c.list] = 0;
        std::vector<int> selected;
        if (c.number == 101) {
            content.texts[1005] = c.language == ELanguage::Lithuanian ? u"Aprašas:" : u"Description:";
            content.texts[1004] = descriptions[1];
        }
        content.onSelect = [&](CDialogContent& shown, std::int32_t list, int entry) {
            EXPECT_EQ(list, c.list);
            selected.push_back(entry);
            if (c.number == 101)
                shown.texts[1004] = descriptions[shown.lists[list][std::size_t(entry)].data];
        };
        const std::string name = "list-" + std::to_string(c.number) + "-" + Suffix(c.language);
        CSteps steps({{Is<Wnd::Dialog>(), [&](QWidget& window) {
                           auto* list = window.findChild<QListWidget*>(QString::number(c.list));
                           ASSERT_NE(list, nullptr);
                           EXPECT_EQ(list->count(), 2);
                           EXPECT_EQ(list->item(0)->text(), QStringLiteral("Alpha"));
                           EXPECT_EQ(list->currentRow(), 0);
                           EXPECT_EQ(window.windowTitle(), QString::fromStdU16String(c.caption));
                           EXPECT_EQ(WindowText(window, c.text), QString::fromStdU16String(c.top));
                           const QRect screen = QGuiApplication::primaryScreen()->geometry();
                           EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2) << name;
                           // The other entry by the keyboard, or by the mouse.
                           if (c.language == ELanguage::Lithuanian) {
                               list->setFocus();
                               QTest::keyClick(list, Qt::Key_Down);
                           } else {
                               QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                                 list->visualItemRect(list->item(1)).center());
                           }
                           EXPECT_EQ(list->currentRow(), 1);
                           if (c.number == 101) {
                               EXPECT_EQ(WindowText(window, 1004), QString::fromStdU16String(descriptions[0]))
                                   << "the description follows the selection at once";
                           }
                           EXPECT_EQ(WindowText(window, 1), c.language == ELanguage::Lithuanian ? "Gerai" : "OK");
                           EXPECT_EQ(CutTexts(window), std::vector<std::string>{}) << name;
                           Picture(window, name);
                           if (c.close)
                               QTimer::singleShot(0, &window, &QWidget::close);
                           else
                               Click(window, 1);
                       }}});
        EXPECT_EQ(m_port.ModuleDialog(0, *dialog, content), c.answer) << name;
        EXPECT_EQ(selected, std::vector<int>{1}) << name;
        EXPECT_EQ(content.selection[c.list], 1) << name;
    }
}

TEST_F(CWindowPortTest, ThePictureIsCentredAtItsOwnSizeForTheTimeGiven)
{
    QImage image(500, 300, QImage::Format_RGB32);
    image.fill(QColor(20, 90, 160));
    QPainter(&image).fillRect(20, 20, 460, 260, QColor(240, 240, 240));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    auto* splash = static_cast<const NObjImage*>(ModuleResource(NOBJ_RT_BITMAP, 104));
    ASSERT_NE(splash, nullptr);
    QImage splashImage;
    ASSERT_TRUE(splashImage.loadFromData(splash->bytes, int(splash->size)));
    const struct {
        const char* name;
        std::span<const unsigned char> bytes;
        QSize size;
    } cases[] = {
        {"picture-500x300", {reinterpret_cast<const unsigned char*>(png.constData()), std::size_t(png.size())}, {500, 300}},
        {"picture-module", {splash->bytes, splash->size}, splashImage.size()},
    };
    m_port.SetPictureTime(50);
    for (const auto& c : cases) {
        CSteps steps({{[](QWidget& w) { return w.objectName() == u"Picture"; }, [&](QWidget& window) {
                           EXPECT_EQ(window.size(), c.size) << "the window is the picture's size";
                           const QRect screen = QGuiApplication::primaryScreen()->geometry();
                           EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 2);
                           Picture(window, c.name);
                       }}});
        // Asked for five seconds, shown for the shortened time: it ends by itself.
        m_port.ShowPicture(0, c.bytes, "png", 5000);
    }
    const unsigned char broken[] = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'};
    m_port.ShowPicture(0, broken, "png", 5000); // returns at once: nothing to show
    EXPECT_EQ(m_port.ScreenWidth(), QGuiApplication::primaryScreen()->geometry().width());
    EXPECT_GT(m_port.ScreenWidth(), 0);
}

TEST_F(CWindowPortTest, TheProgressWindowNamesEachActionAndIsTheInstallersWindow)
{
    for (int languageId : {1033, 1063}) {
        CWindowUserInterface port;
        Handle install = Session("", languageId);
        port.ActionStarted(install, u"CostInitialize");
        port.ActionStarted(install, u"InstallFiles");
        QWidget* progress = port.ProgressWindow();
        ASSERT_NE(progress, nullptr);
        const ELanguage language = languageId == 1063 ? ELanguage::Lithuanian : ELanguage::English;
        EXPECT_EQ(TextLanguage(), language) << "the package's language is the windows' language";
        std::set<QString> texts;
        for (QLabel* label : progress->findChildren<QLabel*>())
            texts.insert(label->text());
        EXPECT_TRUE(texts.contains(Text(language, u"INSTALLER_PROGRESS_ACTION", QStringLiteral("InstallFiles"))));
        EXPECT_TRUE(texts.contains(Text(language, u"INSTALLER_PROGRESS_TEXT", QStringLiteral("Paperly"))));
        EXPECT_EQ(CutTexts(*progress), std::vector<std::string>{});
        Picture(*progress, std::string("progress-") + Suffix(language));
        std::vector<CTopWindow> windows = port.TopLevelWindows();
        auto found = std::find_if(windows.begin(), windows.end(), [&](const CTopWindow& w) { return w.id == IdOf(progress); });
        ASSERT_NE(found, windows.end());
        EXPECT_TRUE(found->visible);
        EXPECT_EQ(found->processId, int(getpid()));
        EXPECT_EQ(found->title, u"Paperly");
        EXPECT_EQ(WindowOf(found->id), progress);
        port.BringToFront(found->id);
    }
    EXPECT_EQ(WindowOf(0), nullptr);
}

TEST_F(CWindowPortTest, APackageDialogShowsItsRowAndSetsTheFolderItNames)
{
    const std::string rows =
        "Dialog: Welcome | [ProductName] Setup | 370 | 270 | 3 | Welcome to the installation of [ProductName] [ProductVersion]. "
        "Click Next to continue or Cancel to leave. |\n"
        "Dialog: Sveiki | [ProductName] diegimas | 370 | 270 | 3 | Sveiki! Diegimo programa įdiegs [ProductName] į jūsų "
        "kompiuterį. Spauskite „Toliau“, kad tęstumėte, arba „Atšaukti“, kad išeitumėte. Ąžuolas, ėjimas, ųsai. |\n"
        "Dialog: Where | Destination folder | 370 | 270 | 3 | [ProductName] will be installed in this folder. | INSTALLDIR\n"
        "Dialog: Kur | Paskirties aplankas | 370 | 270 | 3 | [ProductName] bus įdiegta šiame aplanke. | INSTALLDIR\n"
        "Dialog: Done | [ProductName] has been removed | 370 | 270 | 65539 | [ProductName] has been removed. |\n"
        "Dialog: Baigta | [ProductName] pašalinta | 370 | 270 | 65539 | [ProductName] pašalinta. |\n";
    const fs::path chosen = m_temp / "chosen";
    fs::create_directories(chosen);
    using CStep = CSteps::CStep;
    auto edit = [](QWidget& window) { return window.findChild<QLineEdit*>(QString::number(kFolderEdit)); };
    const struct {
        int languageId;
        const char16_t* dialog;
        QString title, next, cancel;
        std::function<std::vector<CStep>(const std::string& name)> steps;
        std::uint32_t status;
        std::u16string folder; // INSTALLDIR afterwards
    } cases[] = {
        {1033, u"Welcome", "Paperly Setup", "&Next >", "Cancel",
         [](const std::string&) { return std::vector<CStep>{{Is<Wnd::Dialog>(), [](QWidget& w) { Click(w, 1); }}}; }, 0,
         (m_temp / "opt/Paperly/").u16string()},
        {1063, u"Sveiki", "Paperly diegimas", "&Toliau >", "Atšaukti",
         [](const std::string&) { return std::vector<CStep>{{Is<Wnd::Dialog>(), [](QWidget& w) { Click(w, 2); }}}; }, 1602,
         (m_temp / "opt/Paperly/").u16string()},
        {1033, u"Where", "Destination folder", "&Next >", "Cancel",
         [&](const std::string& name) {
             return std::vector<CStep>{
                 {Is<Wnd::Dialog>(), [&, name](QWidget& w) {
                      EXPECT_EQ(edit(w)->text().toStdString(), (m_temp / "opt/Paperly/").string()) << "the folder as it is";
                      EXPECT_EQ(WindowText(w, kBrowse), QStringLiteral("&Browse…"));
                      Picture(w, name);
                      Click(w, kBrowse);
                  }},
                 {Is<QFileDialog>(), [&](QWidget& w) {
                      auto& dialog = static_cast<QFileDialog&>(w);
                      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Choose the folder."));
                      Choose(dialog, chosen);
                  }},
                 {Is<Wnd::Dialog>(), [&](QWidget& w) {
                      EXPECT_EQ(edit(w)->text().toStdString(), chosen.string()) << "the folder chosen";
                      Click(w, 1);
                  }}};
         },
         0, (m_temp / "chosen/").u16string()},
        {1063, u"Kur", "Paskirties aplankas", "&Toliau >", "Atšaukti",
         [&](const std::string& name) {
             return std::vector<CStep>{
                 {Is<Wnd::Dialog>(), [&, name](QWidget& w) {
                      EXPECT_EQ(WindowText(w, kBrowse), QStringLiteral("&Naršyti…"));
                      EXPECT_EQ(WindowText(w, kFolderLabel), QStringLiteral("Aplankas:"));
                      Picture(w, name);
                      edit(w)->setText(QStringLiteral("santykinis/kelias"));
                      Click(w, 1);
                  }},
                 {Is<QMessageBox>(), [&, name](QWidget& w) {
                      auto& box = static_cast<QMessageBox&>(w);
                      EXPECT_EQ(box.text(), Text(ELanguage::Lithuanian, u"INSTALLER_FOLDER_NEEDED"));
                      Picture(box, name + "-box");
                      QTimer::singleShot(0, box.buttons().front(), &QAbstractButton::click);
                  }},
                 {Is<Wnd::Dialog>(), [&](QWidget& w) {
                      EXPECT_EQ(edit(w)->text(), QStringLiteral("santykinis/kelias")) << "what was typed is kept";
                      edit(w)->setText(QString::fromStdString(chosen.string()));
                      Click(w, 1);
                  }}};
         },
         0, (m_temp / "chosen/").u16string()},
        {1033, u"Where", "Destination folder", "&Next >", "Cancel",
         [&](const std::string&) {
             return std::vector<CStep>{{Is<Wnd::Dialog>(), [&](QWidget& w) {
                 edit(w)->setText(QString::fromStdString(chosen.string()));
                 QTimer::singleShot(0, &w, &QWidget::close);
             }}};
         },
         1602, (m_temp / "opt/Paperly/").u16string()},
        // The last page only closes, however it is closed: nothing is left to cancel.
        {1033, u"Done", "Paperly has been removed", "Close", "<no control 2>",
         [](const std::string&) { return std::vector<CStep>{{Is<Wnd::Dialog>(), [](QWidget& w) { Click(w, 1); }}}; }, 0,
         (m_temp / "opt/Paperly/").u16string()},
        {1063, u"Baigta", "Paperly pašalinta", "Užverti", "<no control 2>",
         [](const std::string&) {
             return std::vector<CStep>{{Is<Wnd::Dialog>(), [](QWidget& w) { QTimer::singleShot(0, &w, &QWidget::close); }}};
         },
         0, (m_temp / "opt/Paperly/").u16string()},
    };
    int n = 0;
    for (const auto& c : cases) {
        Handle install = Session(rows, c.languageId);
        const std::string name = "package-" + std::to_string(++n) + "-" + Suffix(c.languageId == 1063 ? ELanguage::Lithuanian : ELanguage::English);
        std::vector<CStep> steps = c.steps(name);
        // Every case first checks the frame the row gives.
        steps.front().act = [&, act = steps.front().act](QWidget& w) {
            EXPECT_EQ(w.windowTitle(), c.title) << name;
            EXPECT_EQ(WindowText(w, 1), c.next) << name;
            EXPECT_EQ(WindowText(w, 2), c.cancel) << name;
            EXPECT_FALSE(WindowText(w, kPackageText).contains(u'[')) << "formatted";
            EXPECT_EQ(CutTexts(w), std::vector<std::string>{}) << name;
            Picture(w, name);
            act(w);
        };
        {
            CSteps driver(std::move(steps));
            EXPECT_EQ(m_port.PackageDialog(install, c.dialog), c.status) << name;
        }
        std::u16string folder(1024, u'\0');
        std::uint32_t size = 1024;
        ASSERT_EQ(GetTargetPath(install, u"INSTALLDIR", folder.data(), &size), Success);
        EXPECT_EQ(folder.substr(0, size), c.folder) << name;
    }
    EXPECT_EQ(m_port.PackageDialog(Session(rows, 1033), u"NoSuchDialog"), 1603u);
}

} // namespace

} // namespace Installer::Window

namespace Installer::Window {

namespace {

TEST_F(CWindowPortTest, AScriptedRunShowsEachWindowPicturesItAndAnswersAsTheScriptSays)
{
    const fs::path shots = m_temp / "shots";
    fs::create_directories(shots);
    auto script = std::make_shared<CScriptedUserInterface>(std::vector<CExpectedPrompt>{
        {CExpectedPrompt::Message, u"ankstesnę", u"IDNO"},
        {CExpectedPrompt::Folder, u"Pasirinkite", u"/srv/paperly"},
        {CExpectedPrompt::Dialog, u"failų", u"1:1"},
        {CExpectedPrompt::PackageDialog, u"Sveiki", u"1602"},
    });
    m_port.SetScript(script, QString::fromStdString(shots.string()));
    m_port.SetPictureTime(20);
    SetTextLanguage(ELanguage::Lithuanian);
    Handle install = Session("Dialog: Sveiki | Sveiki | 370 | 270 | 3 | Ąžuolas, ėjimas, ųsai. |\n", 1063);
    m_port.ActionStarted(install, u"CostInitialize");
    EXPECT_EQ(m_port.MessageBox(IdOf(m_port.ProgressWindow()), u"Pašalinti ankstesnę versiją?", u"Paperly", 0x24), 7);
    EXPECT_EQ(m_port.ChooseFolder(0, u"Pasirinkite aplanką", m_temp.u16string(), 0), std::optional<std::u16string>(u"/srv/paperly"));
    auto* dialog = static_cast<const NObjDialog*>(ModuleResource(NOBJ_RT_DIALOG, 102));
    ASSERT_NE(dialog, nullptr);
    CDialogContent content;
    content.texts[1003] = u"Trūksta šių failų:";
    content.lists[1001] = {{u"Alpha", 0}, {u"Zeta", 1}};
    content.selection[1001] = 0;
    EXPECT_EQ(m_port.ModuleDialog(0, *dialog, content), 1);
    EXPECT_EQ(content.selection[1001], 1);
    EXPECT_EQ(m_port.PackageDialog(install, u"Sveiki"), 1602u);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    m_port.ShowPicture(0, {reinterpret_cast<const unsigned char*>(png.constData()), std::size_t(png.size())}, "png", 5000);
    EXPECT_EQ(script->Remaining(), 0u);
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(shots))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"01-progress.png", "02-box.png", "03-folder.png", "04-dialog.png",
                                            "05-package.png", "06-picture.png"}));
    for (const std::string& file : files)
        EXPECT_EQ(QImage(QString::fromStdString((shots / file).string())).isNull(), false) << file;
    EXPECT_THROW(m_port.MessageBox(0, u"nobody expects this", u"Paperly", 0), CUnexpectedPrompt);
}

} // namespace

} // namespace Installer::Window

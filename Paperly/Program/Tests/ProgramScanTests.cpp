// Scanning as the user meets it, from SANE's test scanner through our scan
// manager: the source chosen in its dialog and kept, a page scanned into a
// new form; and while a scan runs, the window painting, a click going
// nowhere, the close refused and the session's end ending the manager.

#include "ProgramTest.h"

#include "DedaVozizov.h"
#include "FormFile.h"
#include "MainFrame.h"
#include "NewFormDialog.h"
#include "PaperlyApp.h"
#include "PaperlyDoc.h"
#include "PaperlyView.h"
#include "ScanRpcClient.h"
#include "ScanSourceDialog.h"
#include "ShellSettings.h"
#include "WindowAdapters.h"

#include "Pixwell.h"

#include <QApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace ProgramTesting;

namespace {

constexpr int kSelectScanSource = 40231;
constexpr int kNewForm = 40074;

// Whether SANE's own list of backends names its test scanner.
bool TestScannerEnabled()
{
    std::ifstream in("/etc/sane.d/dll.conf");
    for (std::string line; std::getline(in, line);)
        if (line == "test")
            return true;
    return false;
}

bool IsWaitCursor()
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// The page a click on the File menu's title reaches, in the window's terms.
QPoint FileMenuTitle()
{
    QMenuBar* bar = MainFrame()->menuBar();
    const QRect title = bar->actionGeometry(bar->actions().front());
    return bar->mapTo(MainFrame(), title.center());
}

// A click as the window system delivers it.
void ClickWindow(QPoint at)
{
    QTest::mouseClick(MainFrame()->windowHandle(), Qt::LeftButton, {}, at);
}

// Counts the main window's paints while a timer of the test asks for them.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* window) : m_window(window)
    {
        window->installEventFilter(this);
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (m_window)
                m_window->update();
        });
        timer->start(10);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;

private:
    QPointer<QWidget> m_window;
};

class ProgramScanning : public CProgramTest {
protected:
    void SetUp() override
    {
        CProgramTest::SetUp();
        ASSERT_TRUE(TestScannerEnabled()) << "SANE's test backend is off in /etc/sane.d/dll.conf; ./run enables it";
        std::filesystem::create_directories(Path("run"));
        chmod(Path("run").c_str(), 0700);
        env.Set("XDG_RUNTIME_DIR", Path("run"));
    }

    // The source dialog by its menu item, with the manager's sources in it.
    QWidget* OpenSourceDialog()
    {
        if (!ChooseMenu(Gui([] { return MenuPath(kSelectScanSource); })))
            return nullptr;
        return WaitForModal("the scanner source dialog",
                            [](QWidget* window) { return dynamic_cast<CTwainSourceDialog*>(window) != nullptr; });
    }
    // A new form by the standard toolbar's button (the File menu offers
    // none), with the scanner as its first page's source.
    bool NewScannedForm()
    {
        if (!ClickToolbarButton(kNewForm))
            return false;
        const auto isDialog = [](QWidget* window) { return dynamic_cast<CNewFormDlg*>(window) != nullptr; };
        QWidget* dialog = WaitForModal("the new form dialog", [&](QWidget* window) {
            return isDialog(window) || qobject_cast<QMessageBox*>(window) != nullptr;
        });
        // The program folder here holds no file of the user's own script
        // functions: the dialog says so first.
        if (dialog && !isDialog(dialog)) {
            if (!Answer(dialog, QMessageBox::Ok))
                return false;
            dialog = WaitForModal("the new form dialog", isDialog);
        }
        return dialog && ClickButton(dialog, CNewFormDlg::kScanned) && ClickButton(dialog, IDOK);
    }
};

class ProgramScanningIn : public ProgramScanning, public testing::WithParamInterface<CLanguage> {
protected:
    void SetUp() override
    {
        ProgramScanning::SetUp();
        UseLanguage(GetParam());
    }
};

QListWidget* SourceList(QWidget* dialog)
{
    return dialog->findChild<QListWidget*>(QString::number(CTwainSourceDialog::kSources));
}

} // namespace

TEST_P(ProgramScanningIn, TheChosenSourceScansAPageIntoTheFormAndIsKept)
{
    RunProgram({}, [this] {
        QWidget* dialog = OpenSourceDialog();
        ASSERT_NE(dialog, nullptr);
        // Nothing stored yet: the manager's default is the current one.
        const QStringList listed = Gui([dialog] {
            QStringList names;
            for (int row = 0; row < SourceList(dialog)->count(); ++row)
                names << SourceList(dialog)->item(row)->text();
            return names;
        });
        EXPECT_TRUE(listed.contains("test:0") && listed.contains("test:1")) << listed.join(", ").toStdString();
        EXPECT_EQ(Gui([dialog] { return SourceList(dialog)->currentItem()->text(); }), QStringLiteral("test:0"));

        const std::string shot = std::string(TEST_OUTPUT_DIR) + "/ScannerSource." + GetParam().name + ".png";
        EXPECT_TRUE(Gui([dialog, &shot] { return dialog->grab().save(QString::fromStdString(shot)); }));

        // The user clicks the second scanner and chooses it.
        Gui([dialog] {
            QListWidget* list = SourceList(dialog);
            const QList<QListWidgetItem*> found = list->findItems("test:1", Qt::MatchExactly);
            if (!found.empty())
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
        });
        ASSERT_TRUE(ClickButton(dialog, IDOK));
        ASSERT_TRUE(WaitFor("the source dialog to close", [] { return !QApplication::activeModalWidget(); }));
        EXPECT_EQ(Gui([] { return Unsup::ToQt(GetShellSettings().TwainSourceName); }), QStringLiteral("test:1"));

        ASSERT_TRUE(NewScannedForm());
        // The test scanner gives 80 by 100 mm at 150 dpi, which the form
        // takes at its own resolution after saying so.
        QWidget* resolution = WaitForModal("the change of resolution", [](QWidget* window) {
            return BoxText(window) ==
                   Unsup::ToQt(MSG_QW_RESOLUTION_WILL_BE_CHANGED.SubstParam(NObj::UnicodeStr(150), NObj::UnicodeStr(300)));
        });
        ASSERT_TRUE(resolution && Answer(resolution, QMessageBox::Ok));
        EXPECT_TRUE(WaitFor("the scanned page shown", [] {
            CPaperlyView* view = FormView();
            const NObj::CPtr<IImage> image =
                view->HasImageDocument() ? view->GetImageDocument()->GetImage() : NObj::CPtr<IImage>();
            return view->GetDocumentMode() == CFormFile::modeDefinition &&
                   view->GetPaperlyDoc()->GetFormFile().GetCurrentPage() == 0 && image &&
                   image->GetResolution() == 300 && image->GetWidth() == 944 && image->GetHeight() == 1180;
        }));
        EXPECT_TRUE(Gui([] { return GetPaperlyApp()->m_scanActive == 0 && !IsWaitCursor(); }));
        const std::string window = std::string(TEST_OUTPUT_DIR) + "/ScannedForm." + GetParam().name + ".png";
        EXPECT_TRUE(Gui([&window] { return MainFrame()->grab().save(QString::fromStdString(window)); }));
    });
    // The choice outlives the program.
    Initialize();
    EXPECT_EQ(Stored(u"Shell\\Options\\Scan", u"TwainSourceName", NObj::stUserApplication), u"test:1");
}

// A scan of the test scanner slowed to a crawl: its pages are far too big
// to finish while the test runs.
TEST_F(ProgramScanning, DuringAScanTheWindowPaintsTheClickIsLostAndTheSessionsEndEndsTheManager)
{
    std::filesystem::create_directories(Path("sane"));
    std::ofstream(Path("sane/test.conf")) << "number_of_devices 2\nmode Color\nresolution_min 1200.0\n"
                                             "resolution_max 1200.0\nresolution 1200.0\nbr_x 200.0\nbr_y 200.0\n"
                                             "read-delay true\nread-delay-duration 200000\n";
    // Ours first, then SANE's own folders.
    env.Set("SANE_CONFIG_DIR", Path("sane") + ":");
    pid_t manager = 0;
    const int code = RunProgram({}, [&] {
        // Before the scan a click on the File menu's title opens it.
        const QPoint title = Gui(FileMenuTitle);
        Gui([title] { ClickWindow(title); });
        ASSERT_TRUE(WaitFor("the File menu", [] { return QApplication::activePopupWidget() != nullptr; }));
        CloseDialogs();

        ASSERT_TRUE(NewScannedForm());
        ASSERT_TRUE(WaitFor("the scan under way", [] {
            return GetPaperlyApp()->m_scanActive != 0 && ScanRpcManagerProcess() > 0 && IsWaitCursor();
        }));
        manager = Gui([] { return ScanRpcManagerProcess(); });

        auto* counter = Gui([] { return new CPaintCounter(MainFrame()); });
        EXPECT_TRUE(WaitFor("the window painted during the scan", [counter] { return counter->paints >= 5; }));
        EXPECT_TRUE(Gui([] {
            return MainFrame()->grab().save(QString(TEST_OUTPUT_DIR) + QStringLiteral("/DuringTheScan.png"));
        }));

        // The same click now changes nothing.
        Gui([title] { ClickWindow(title); });
        EXPECT_TRUE(Gui([] { return QApplication::activePopupWidget() == nullptr && !QApplication::activeModalWidget(); }));
        EXPECT_TRUE(Gui([] { return GetPaperlyApp()->m_scanActive != 0; }));

        // Closing the window is refused while the scan runs; the refusal is
        // answered as any message is.
        Post([] { MainFrame()->close(); });
        QWidget* refusal = WaitForModal("the refusal to close", [](QWidget* window) {
            return BoxText(window) ==
                   Unsup::ToQt(MSG_QW_SCAN_IS_ACTIVE.SubstParam(GetPaperlyApp()->GetTitleText()));
        });
        ASSERT_NE(refusal, nullptr);
        ASSERT_TRUE(Answer(refusal, QMessageBox::Ok));

        // The desktop's session ends, and the program with it.
        kill(getpid(), SIGTERM);
        WaitForProgramEnd();
    });
    EXPECT_EQ(code, 0);
    ASSERT_GT(manager, 0);
    // Ended and collected: no such process any more.
    EXPECT_EQ(kill(manager, 0), -1);
    EXPECT_EQ(GetDedaVozizov().State(), DedaVozizov::stNotConnected);
}

INSTANTIATE_TEST_SUITE_P(Languages, ProgramScanningIn, testing::ValuesIn(kLanguages),
                         [](const testing::TestParamInfo<CLanguage>& info) { return info.param.name; });

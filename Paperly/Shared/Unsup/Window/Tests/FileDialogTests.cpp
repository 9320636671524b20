// The open and save dialogs run as the user runs them, in a temporary
// folder: the type's extension, the remembered folder and type, a child
// template with its exchange, the flags' checks and their questions, and the
// failures of a dialog that cannot run.

#include "AdapterTestSupport.h"

#include "DataExchange.h"
#include "FileDialogExt.h"

#include "FileSystem.h"
#include "MessageHandlers.h"
#include "Wnd/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace UnsupTest;
using NObj::CUnicodeString;
using Unsup::FromQt;
using Unsup::ToQt;

namespace {

// Runs real modal file dialogs over a temporary folder and plays the user from inside their event
// loops. A test queues its actions first, with Later or a Driver, and only then calls the function
// that runs the dialog and blocks until it closes; the queued calls act on whichever modal window
// is active. The CFileTypeFilterList passed in carries the chosen type and folder from one dialog
// to the next, while the returned path and the texts of message boxes are what the tests compare.
// Other tests call the extension rule and the exception directly, without a dialog on screen.
CFileTypeFilterList TwoTypes()
{
    CFileTypeFilterList list;
    list.filters.Add({1, u"Filled data", u"*.qwdata", u"qwdata"});
    list.filters.Add({2, u"XML files", u"*.xml;*.XML", u".xml"});
    return list;
}

Wnd::FileDialog* OpenDialog()
{
    // Null when no modal window is open or when the active one is of another kind, such as a
    // message box over the dialog.
    return dynamic_cast<Wnd::FileDialog*>(QApplication::activeModalWidget());
}

QPushButton* AcceptButton(QFileDialog* dialog)
{
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    // Found by its role, since its text changes with the language and the kind of dialog.
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// What the user does in a running dialog, one step after another: a type
// chosen, a folder entered, a name typed and the accept button pressed;
// a message box that this shows is answered and its text kept.
struct Step {
    // Typed as it stands, so it may hold a relative path such as nowhere/x.xml or several names in
    // quotes.
    QString name;
    // Empty leaves the dialog in its folder.
    QString folder;
    // Position in the list of types, counted from 0; -1 leaves the type alone.
    int type = -1;
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    std::function<void(Wnd::FileDialog*)> look; // before the name is accepted
};

class Driver {
public:
    // The queued calls hold this object's address, so a Driver must be made before the dialog runs
    // and live until it has closed.
    explicit Driver(std::vector<Step> steps) : m_steps(std::move(steps)) { Later([this] { Next(); }); }
    std::vector<QString> messages;
    bool stillOpen = false; // after the last step

private:
    void Next()
    {
        Wnd::FileDialog* dialog = OpenDialog();
        ASSERT_NE(dialog, nullptr);
        // The steps are used up but the dialog is still open: it is cancelled, as otherwise the
        // test would wait in it for ever.
        if (m_done == m_steps.size()) {
            stillOpen = true;
            dialog->reject();
            return;
        }
        const Step& step = m_steps[m_done++];
        if (step.type >= 0) {
            auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            types->setFocus();
            // Goes through the list by arrow keys, because a combo box reports a choice as the
            // user's only when it comes from input, not from setting the index. From 0 to 1 this
            // is one press of Down.
            while (types->currentIndex() != step.type)
                QTest::keyClick(types, types->currentIndex() < step.type ? Qt::Key_Down : Qt::Key_Up);
        }
        if (!step.folder.isEmpty())
            dialog->setDirectory(step.folder);
        // Sees the new type and folder, but not yet the name of this step.
        if (step.look)
            step.look(dialog);
        // Typing a name replaces what the list had selected.
        dialog->findChild<QListView*>(QStringLiteral("listView"))->clearSelection();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(step.name);
        // Runs inside the box the click shows, or after a click that shows none.
        Later([this, answer = step.answer] {
            // Queued before the click because the click does not return while a message box is
            // open. Without a box the cast gives null and no message is kept.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messages.push_back(box->text());
                QAbstractButton* button = box->button(answer);
                // An answer the box does not offer is an error in the step, reported with the
                // box's text.
                ASSERT_NE(button, nullptr) << box->text().toStdString();
                button->click();
            }
        });
        QPushButton* accept = AcceptButton(dialog);
        // Clicking a disabled button does nothing, so a name that leaves it disabled is reported
        // here.
        ASSERT_TRUE(accept && accept->isEnabled()) << step.name.toStdString();
        accept->click();
        // Still visible means that the name was refused or a question was answered with No, and
        // the next step follows. An accepted name hides the dialog and ends the chain.
        if (dialog->isVisible())
            Later([this] { Next(); });
    }

    std::vector<Step> m_steps;
    size_t m_done = 0;
};

class FileDialogs : public AdapterTest {
protected:
    void SetUp() override
    {
        AdapterTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        root = dir.path();
        // Made before the files, since one of them lies in it.
        QDir(root).mkpath("other");
        for (const char* name : {"report", "a.txt", "b.txt", "locked.xml", "kept.xml", "other/old.xml"})
            Touch(name);
        // Readable but not writable, for the read-only check when saving.
        chmod(Path("locked.xml").toUtf8().constData(), 0444);
    }
    void Touch(const QString& name)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QString Path(const QString& name) const { return root + "/" + name; }

    QTemporaryDir dir;
    QString root;
    NObj::CMessageBoxHandler boxes;
    // Declared after the handler whose address it takes, so that it is destroyed first and never
    // points to a dead handler.
    NObj::CMessageHandlerSwitcher switcher{&boxes};
};

TEST_F(FileDialogs, ATypedNameGetsTheExtensionOfTheChosenType)
{
    CFileTypeFilterList list = TwoTypes();
    // A third type with an empty extension, at position 2.
    list.filters.Add({3, u"Anything", u"*", u""});
    const struct {
        int type;
        QString name;
        QString result;
    } cases[] = {
        {1, "new", "new.xml"},          {1, "new.XML", "new.XML"},     {1, "report", "report"}, // it exists
        {1, "new.tar", "new.tar.xml"},  {0, "new", "new.qwdata"},      {0, "new.xml", "new.xml.qwdata"},
        {2, "new", "new"}, // a type without an extension adds no lone dot
    };
    for (const auto& c : cases) {
        // The extension depends on the type chosen. With type 1, new.tar matches neither XML
        // pattern and becomes new.tar.xml, while new.XML stays; with type 0, new.xml is foreign
        // and becomes new.xml.qwdata. The list's own spelling, qwdata or .xml, makes no difference
        // to the single dot.
        list.selectedFilter = c.type;
        CSaveFileDialog dialog(0, u"", u"", &list, nullptr);
        EXPECT_EQ(ToQt(dialog.AppendDefaultExt(FromQt(Path(c.name)))), Path(c.result)) << c.name.toStdString();
    }
    // Without a list of types there is no extension to add.
    CSaveFileDialog none(0, u"", u"", nullptr, nullptr);
    EXPECT_EQ(ToQt(none.AppendDefaultExt(FromQt(Path("new")))), Path("new"));

    // The same through the dialog: "report" with the XML type where no
    // such file exists in the folder.
    list.selectedFilter = 1;
    list.folder = FromQt(Path("other"));
    CUnicodeString path;
    Driver user({{"report"}});
    ASSERT_TRUE(RunSaveFileDialog(path, &list, u"", u"", nullptr));
    EXPECT_EQ(ToQt(path), Path("other/report.xml"));
}

TEST_F(FileDialogs, TheNextDialogOpensWhereTheLastChoiceWasWithItsType)
{
    CFileTypeFilterList list = TwoTypes();
    list.folder = FromQt(root);
    QString firstFolder;
    int firstType = -1;
    // Queued ahead of the Driver's first step, to read the folder before that step changes to the
    // other one.
    Later([&] { firstFolder = OpenDialog()->directory().absolutePath(); });
    Driver first({{"picked", Path("other"), 1, QMessageBox::Ok, [&](Wnd::FileDialog* d) {
                       firstType = d->FilterIndex();
                   }}});
    CUnicodeString path;
    ASSERT_TRUE(RunSaveFileDialog(path, &list, u"", FromQt(Path("start.qwdata")), nullptr));
    EXPECT_EQ(firstFolder, root);
    EXPECT_EQ(firstType, 1);
    // The start name ended in .qwdata, but the typed name gets the extension of the type chosen in
    // the dialog.
    EXPECT_EQ(ToQt(path), Path("other/picked.xml"));
    EXPECT_EQ(ToQt(list.folder), Path("other")); // normalized: no separator at the end
    EXPECT_EQ(list.selectedFilter, 1);

    QString secondFolder;
    int secondType = -1;
    QString secondName;
    Later([&] {
        Wnd::FileDialog* d = OpenDialog();
        secondFolder = d->directory().absolutePath();
        secondType = d->FilterIndex();
        secondName = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        d->reject();
    });
    // The start path lies in the root folder, yet the dialog opens in the remembered one: only the
    // file name is taken from the path.
    EXPECT_FALSE(RunSaveFileDialog(path, &list, u"", FromQt(Path("start.qwdata")), nullptr));
    EXPECT_EQ(secondFolder, Path("other"));
    EXPECT_EQ(secondType, 1);
    EXPECT_EQ(secondName, "start.qwdata");
    EXPECT_EQ(ToQt(path), Path("other/picked.xml")); // a cancel leaves it
}

// A save dialog with the settings list below its controls, one check box
// exchanged, and a first name refused.
class ExtendedSave : public CSaveFileDialog {
public:
    ExtendedSave(CFileTypeFilterList* list)
        : CSaveFileDialog(OFN_OVERWRITEPROMPT, u"", u"", list, nullptr, u"IDD_QW_PROP_USERSETTING")
    {
    }
    // The value behind check box 1399; 1 shows it checked.
    int current = 1;
    int updates = 0;
    // How many names are still to be refused before the base class decides.
    int refusals = 1;
    std::vector<QString> namesSeen;

protected:
    // One exchange serves both directions: it sets the box from the value at the opening and reads
    // the box back into it later.
    void ExchangeData(CDataExchangeExt& dx) override { DDX_CheckBox(dx, 1399, current); }
    void UpdateControls() override { ++updates; }
    bool OnFileNameOK() override
    {
        // The path already has its extension here: a typed first arrives as first.qwdata.
        namesSeen.push_back(ToQt(GetFilePath()));
        if (refusals > 0) {
            --refusals;
            // Returning false keeps the dialog open, so the Driver goes on to its second name.
            return false;
        }
        return CSaveFileDialog::OnFileNameOK();
    }
};

TEST_F(FileDialogs, AChildTemplateSitsBelowTheControlsWithItsExchangeAndMayRefuseAName)
{
    CFileTypeFilterList list = TwoTypes();
    list.folder = FromQt(root);
    int plainWidth = 0;
    // Measures the same dialog without a template, as the width that the extended one must exceed.
    Later([&] {
        plainWidth = OpenDialog()->width();
        OpenDialog()->reject();
    });
    CSaveFileDialog plain(0, u"", u"", &list, nullptr);
    EXPECT_EQ(plain.DoModal(), IDCANCEL);

    for (int language : {0, 18}) {
        NObj::SetCurrentLanguageCode(language);
        ExtendedSave dialog(&list);
        int updatesAtOpening = -1, updatesAfterClick = -1;
        bool wide = false, checkedAtOpening = false;
        // Two steps for one run: the first name is refused by OnFileNameOK, the second one is
        // accepted.
        Driver user({{"first", {}, -1, QMessageBox::Ok,
                      [&](Wnd::FileDialog* d) {
                          QWidget* child = dialog.GetChild();
                          ASSERT_NE(child, nullptr);
                          EXPECT_EQ(d->Panel(), child);
                          // The child's place in the dialog's coordinates, so that it can be
                          // checked to lie wholly inside.
                          const QRect placed(child->mapTo(d, QPoint(0, 0)), child->size());
                          wide = d->rect().contains(placed) && d->width() > plainWidth;
                          auto* box = qobject_cast<QCheckBox*>(Wnd::FindItem(child, 1399));
                          checkedAtOpening = box->isChecked();
                          // Read before the click, to tell the one update at the opening from the
                          // one that the click causes.
                          updatesAtOpening = dialog.updates;
                          QTest::mouseClick(box, Qt::LeftButton);
                          updatesAfterClick = dialog.updates;
                          d->grab().save(QString(TEST_OUTPUT_DIR) + QString("/SaveWithTemplate%1.png").arg(language));
                      }},
                     {"second"}});
        ASSERT_EQ(dialog.DoModal(), IDOK);
        EXPECT_TRUE(wide);
        EXPECT_TRUE(checkedAtOpening);
        EXPECT_EQ(updatesAtOpening, 1);
        EXPECT_EQ(updatesAfterClick, 2);
        // The refused name kept the dialog open; the exchange read the box.
        EXPECT_EQ(dialog.namesSeen, (std::vector<QString>{Path("first.qwdata"), Path("second.qwdata")}));
        EXPECT_EQ(ToQt(dialog.GetFilePath()), Path("second.qwdata"));
        // The click cleared the box, and the value was 1 before the dialog ran.
        EXPECT_EQ(dialog.current, 0);
        // The dialog window exists only during DoModal; afterwards the object keeps the path but
        // no window.
        EXPECT_EQ(dialog.GetDialog(), nullptr);
    }
}

TEST_F(FileDialogs, TheFlagsCheckTheNameWithTheirMessages)
{
    CFileTypeFilterList list = TwoTypes();
    list.folder = FromQt(root);
    CUnicodeString path;
    {
        // An existing file to open.
        Driver user({{"missing.qwdata"}, {"a.txt"}});
        // The file a.txt fits neither type, yet it is accepted: opening asks only that the file
        // exists, and adds no extension to it.
        ASSERT_TRUE(RunOpenFileDialog(path, &list, u"", u"", nullptr));
        EXPECT_EQ(user.messages, std::vector<QString>{Path("missing.qwdata") + "\nFile not found.\nCheck the file name and try again."});
        EXPECT_EQ(ToQt(path), Path("a.txt"));
    }
    {
        list.selectedFilter = 1;
        // Each of the first three steps must leave the dialog open. After No the same name is
        // tried again, so the question about replacing appears twice in the messages.
        Driver user({{"nowhere/x.xml"}, {"locked.xml"}, {"kept.xml", {}, -1, QMessageBox::No},
                     {"kept.xml", {}, -1, QMessageBox::Yes}});
        ASSERT_TRUE(RunSaveFileDialog(path, &list, u"", u"", nullptr));
        // The first message names the missing folder, not the file. For locked.xml, which exists
        // too, the read-only message comes in place of the question about replacing.
        EXPECT_EQ(user.messages, (std::vector<QString>{
                                     Path("nowhere/") + "\nThe folder does not exist.\nCheck the path and try again.",
                                     Path("locked.xml") + "\nThe file is read-only.\nTry again with another file name.",
                                     Path("kept.xml") + " already exists.\nDo you want to replace it?",
                                     Path("kept.xml") + " already exists.\nDo you want to replace it?"}));
        EXPECT_EQ(ToQt(path), Path("kept.xml"));
    }
    {
        // Several files at once, each as chosen.
        COpenFileDialog dialog(OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, u"", u"", &list, nullptr);
        // Quoted names separated by a space are how the name field takes several files.
        Driver user({{"\"a.txt\" \"b.txt\""}});
        ASSERT_EQ(dialog.DoModal(), IDOK);
        NObj::CArray<CUnicodeString> paths;
        dialog.GetFilePaths(paths);
        ASSERT_EQ(paths.Size(), 2);
        EXPECT_EQ(ToQt(paths[0]), Path("a.txt"));
        EXPECT_EQ(ToQt(paths[1]), Path("b.txt"));
        // With two files chosen there is no single path to give, so the call is refused.
        EXPECT_TRUE(RaisesInternalError([&] { dialog.GetFilePath(); }));
    }
}

TEST_F(FileDialogs, SaveFileAsOffersOneTypeInTheFoldersPath)
{
    const struct {
        // With or without its dot, the extension gives the same form of pattern; an empty one
        // gives the pattern * and leaves the name as typed.
        const char16_t* extension;
        QString filter;
        QString result;
    } cases[] = {
        {u"qwdata", "Filled data (*.qwdata)", "other/new.qwdata"},
        {u".xml", "Filled data (*.xml)", "other/new.xml"},
        {u"", "Filled data (*)", "other/new"},
    };
    for (const auto& c : cases) {
        // Goes in as the old path and comes out as the new one, so each case sets it afresh. Its
        // folder is where the dialog opens.
        CUnicodeString path = FromQt(Path("other/old.xml"));
        QStringList filters;
        QString folder;
        Driver user({{"new", {}, -1, QMessageBox::Ok, [&](Wnd::FileDialog* d) {
                          filters = d->nameFilters();
                          folder = d->directory().absolutePath();
                      }}});
        ASSERT_TRUE(SaveFileAs(path, u"Filled data", c.extension, u"", u"Export", nullptr));
        // Exactly one type is offered, made from the description and the extension.
        EXPECT_EQ(filters, QStringList{c.filter});
        EXPECT_EQ(folder, Path("other"));
        EXPECT_EQ(ToQt(path), Path(c.result));
    }
}

TEST_F(FileDialogs, TheDialogSpeaksTheInterfaceLanguage)
{
    // Set before the dialog is built, so that its title, button and labels come out in Lithuanian.
    NObj::SetCurrentLanguageCode(18);
    CFileTypeFilterList list = TwoTypes();
    list.folder = FromQt(root);
    QString title, accept, fileName;
    // Looks at the texts and cancels, so no Driver is needed and the run returns false.
    Later([&] {
        Wnd::FileDialog* d = OpenDialog();
        title = d->windowTitle();
        accept = AcceptButton(d)->text();
        fileName = d->labelText(QFileDialog::FileName);
        d->grab().save(QString(TEST_OUTPUT_DIR) + "/Save18.png");
        d->reject();
    });
    CUnicodeString path;
    EXPECT_FALSE(RunSaveFileDialog(path, &list, u"", u"", nullptr));
    EXPECT_EQ(title, QString::fromUtf16(u"Įrašyti kaip"));
    EXPECT_EQ(accept, QString::fromUtf16(u"Į&rašyti"));
    EXPECT_EQ(fileName, "Failo &vardas:");
}

TEST_F(FileDialogs, ADialogThatCannotRunThrowsWithAReadableMessage)
{
    const struct {
        // Codes 5 and 8 share one text; 9 has none of its own and gives the general sentence
        // alone.
        unsigned long code;
        const char* english;
        const char16_t* lithuanian;
    } cases[] = {
        {5, "Internal System Error. Resource not found.", u"Vidinė sistemos klaida. Išteklius nerastas."},
        {8, "Internal System Error. Resource not found.", u"Vidinė sistemos klaida. Išteklius nerastas."},
        {0x3002, "Internal System Error. Invalid file name.", u"Vidinė sistemos klaida. Netinkamas failo vardas."},
        {0x3003, "Internal System Error. Buffer is full.", u"Vidinė sistemos klaida. Buferis pilnas."},
        {9, "Internal System Error.", u"Vidinė sistemos klaida."},
    };
    for (const auto& c : cases) {
        CCommDlgException e(c.code);
        char16_t buffer[100];
        // Starts at a value other than 0, so the check below shows that the call really wrote it.
        unsigned help = 7;
        NObj::SetCurrentLanguageCode(0);
        ASSERT_TRUE(e.GetErrorMessage(buffer, 100, &help));
        EXPECT_EQ(QString::fromUtf16(buffer), c.english) << c.code;
        EXPECT_EQ(help, 0u);
        // The same exception object now answers in the other language: the text is looked up when
        // asked for, not when the exception is made.
        NObj::SetCurrentLanguageCode(18);
        EXPECT_EQ(ToQt(e.GetMessageText()), QString::fromUtf16(c.lithuanian)) << c.code;
    }
    NObj::SetCurrentLanguageCode(0);
    CCommDlgException e(0x3003);
    // Room for eight characters and the closing zero, so the message is cut after Internal and the
    // call still succeeds.
    char16_t shortBuffer[9];
    ASSERT_TRUE(e.GetErrorMessage(shortBuffer, 9));
    EXPECT_EQ(QString::fromUtf16(shortBuffer), "Internal");
    // No buffer, or one of no length, makes the call return false.
    EXPECT_FALSE(e.GetErrorMessage(nullptr, 9));
    EXPECT_FALSE(e.GetErrorMessage(shortBuffer, 0));

    // Runs a dialog for its failure code, or 0 if it ends without one. The exception is thrown as
    // a pointer, so the code is read before Delete releases it.
    auto codeOf = [](CFileDialogExt& dialog) {
        try {
            dialog.DoModal();
        } catch (CCommDlgException* e) {
            const unsigned long code = e->Code();
            e->Delete();
            return code;
        }
        return 0ul;
    };
    // Nothing is queued for these two dialogs: DoModal has to throw by itself instead of waiting
    // for a user.
    CSaveFileDialog noTemplate(0, u"", u"", nullptr, nullptr, u"IDD_NO_SUCH_TEMPLATE");
    EXPECT_EQ(codeOf(noTemplate), CDERR_FINDRESFAILURE);
    // 256 characters, one more than the 255 bytes that the usual Linux file systems allow for a
    // name.
    CSaveFileDialog badName(0, u"", FromQt(Path(QString(256, u'x'))), nullptr, nullptr);
    EXPECT_EQ(codeOf(badName), FNERR_INVALIDFILENAME);
}

} // namespace

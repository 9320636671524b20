// The dialog screenshot tool of the program folder, run as a program:
// offscreen, under Xvfb, in both languages, and with a template it lacks.

#include "AdapterTestSupport.h"

#include "DialogExt.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

using namespace UnsupTest;

namespace {

// Starts the dialogshot program as a child process and judges it by its exit code, its error text
// and the picture it leaves in a temporary folder. Each test builds an argument list, passes it
// with an environment to RunTool, and checks the CRun that comes back before it opens a picture.
// An exit code of -1 stands for a run that gave no code of its own: not started, over a minute
// long, or crashed. The fixture's folder goes away with the test, so pictures have to be read
// inside it.
struct CRun {
    int exitCode = -1;
    QString errors;
};

CRun RunTool(const QString& program, QStringList arguments, const QProcessEnvironment& environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    CRun run;
    // False both when the program could not start and when the minute ran out; the result then
    // keeps -1 and an empty error text.
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class DialogShot : public AdapterTest {
protected:
    QString Tool() const { return QStringLiteral(PROGRAM_DIR "/dialogshot"); }
    QString Out(const QString& name) const { return folder.filePath(name); }
    QProcessEnvironment Offscreen() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The platform set for the test program itself must not reach the tool; RunsUnderXvfb puts
        // its own value in afterwards.
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        return environment;
    }
    QTemporaryDir folder;
};

TEST_F(DialogShot, WritesTheDialogOfItsSizeWithItsCaptionInEitherLanguage)
{
    CDialogExt goTo(u"IDD_QW_GOTO", nullptr);
    ASSERT_TRUE(goTo.Create());
    // The size of the dialog created here in the test process is the measure for the tool's
    // picture.
    const QSize size = goTo.size();
    struct Case {
        QStringList arguments;
        const char* title;
    } cases[] = {
        {{"IDD_QW_GOTO", Out("goto.png")}, "Go to Field"},
        {{"--language", "18", "IDD_QW_GOTO", Out("goto18.png")}, "Eiti į lauką"},
    };
    for (const Case& c : cases) {
        const CRun run = RunTool(Tool(), c.arguments, Offscreen());
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        // The output path is the last argument in both cases.
        const QImage shot(c.arguments.back());
        EXPECT_EQ(shot.size(), size);
        EXPECT_EQ(shot.text("Title").toStdString(), c.title);
    }
    const QImage english(Out("goto.png")), lithuanian(Out("goto18.png"));
    // Comparing images looks at the pixels, not at the Title text stored with them.
    EXPECT_NE(english, lithuanian); // the buttons' texts differ

    // A template may also be given by its number; the space at the end belongs to the caption.
    const CRun numbered = RunTool(Tool(), {"182", Out("find.png")}, Offscreen());
    EXPECT_EQ(numbered.exitCode, 0);
    EXPECT_EQ(QImage(Out("find.png")).text("Title"), "Find ");
}

TEST_F(DialogShot, AnUnknownTemplateOrLanguageIsAnError)
{
    struct Case {
        QStringList arguments;
        int exitCode;
        const char* error;
    } cases[] = {
        {{"IDD_NO_SUCH_DIALOG", Out("none.png")}, 1, "There is no dialog template IDD_NO_SUCH_DIALOG."},
        {{"--language", "7", "IDD_QW_GOTO", Out("none.png")}, 1, "There is no resource module for the language 7."},
        {{"IDD_QW_GOTO"}, 2, "Usage: dialogshot [--language 0|18] TEMPLATE OUT.png"},
    };
    for (const Case& c : cases) {
        const CRun run = RunTool(Tool(), c.arguments, Offscreen());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.error;
        EXPECT_TRUE(run.errors.contains(QString::fromUtf8(c.error))) << run.errors.toStdString();
    }
    // Both cases that name this path fail, and neither may leave a picture behind.
    EXPECT_FALSE(QFile::exists(Out("none.png")));
}

TEST_F(DialogShot, RunsUnderXvfb)
{
    QProcessEnvironment environment = Offscreen();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // No session bus: the X platform's bus client keeps memory past the
    // end, which the leak checker of a sanitized run counts against the tool.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    // With -a, xvfb-run looks for a free display number, so that it does not clash with an X
    // server already running.
    const CRun run = RunTool(QStringLiteral("xvfb-run"), {"-a", Tool(), "--language", "18", "182", Out("x.png")}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage shot(Out("x.png"));
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(shot.text("Title"), "Ieškoti ");
}

} // namespace

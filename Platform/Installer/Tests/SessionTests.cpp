// Properties, modes, paths, states, actions and messages of an installation.
#include "InstallerFixture.h"

#include "Installer/UserInterface.h"

namespace Installer {

namespace {

std::u16string Path(Handle install, std::u16string_view folder, bool target, std::uint32_t* status = nullptr)
{
    std::u16string buffer(1024, u'\0');
    std::uint32_t size = 1024;
    std::uint32_t result = target ? GetTargetPath(install, folder, buffer.data(), &size)
                                  : GetSourcePath(install, folder, buffer.data(), &size);
    if (status)
        *status = result;
    return result == Success ? buffer.substr(0, size) : u"(failed)";
}

std::pair<int, int> States(Handle install, std::u16string_view feature)
{
    int installed = 99, action = 99;
    EXPECT_EQ(GetFeatureState(install, feature, &installed, &action), Success) << "feature";
    return {installed, action};
}

using CSessionTest = CInstallerTest;

TEST_F(CSessionTest, ALongPropertyAsksForMoreRoomThenComesWhole)
{
    Handle install = Installation();
    std::u16string value(300, u'ą');
    value.back() = u'!';
    ASSERT_EQ(SetProperty(install, u"LONG", value), Success);
    std::u16string buffer(256, u'\0');
    std::uint32_t size = 256;
    EXPECT_EQ(GetProperty(install, u"LONG", buffer.data(), &size), MoreData);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(buffer[255], u'\0') << "what fits, terminated";
    buffer.assign(301, u'\0');
    size = 301;
    EXPECT_EQ(GetProperty(install, u"LONG", buffer.data(), &size), Success);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(buffer.substr(0, size), value);

    buffer.assign(8, u'x');
    size = 8;
    EXPECT_EQ(GetProperty(install, u"NOT_THERE", buffer.data(), &size), Success);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST_F(CSessionTest, PropertiesComeFromTableTransformsAndCaller)
{
    Handle base = Installation();
    EXPECT_EQ(Property(base, u"ProductLanguage"), u"1033");
    EXPECT_EQ(Property(base, u"MT_Pipe"), u"a | b \\ c\nnext line");
    EXPECT_EQ(Property(base, u"TARGETDIR"), u"/opt/target");

    Handle transformed = Installation({Built("Lithuanian.txt", true)}, {{u"MT_Added", u"from the command line"}});
    EXPECT_EQ(Property(transformed, u"ProductLanguage"), u"1063");
    EXPECT_EQ(Property(transformed, u"MT_Welcome"), u"Sveiki, tai Paperly");
    EXPECT_EQ(Property(transformed, u"MT_Added"), u"from the command line");
    EXPECT_EQ(Property(transformed, u"MT_Pipe"), u"");
    EXPECT_EQ(Property(transformed, u"ProductName"), u"Paperly");

    ASSERT_EQ(SetProperty(base, u"ProductName", u""), Success);
    EXPECT_EQ(Property(base, u"ProductName"), u"") << "an empty value removes it";
    EXPECT_EQ(SetProperty(base, u"", u"x"), InvalidParameter);
    EXPECT_EQ(SetProperty(0, u"A", u"x"), InvalidHandle);
    std::uint32_t status = 0;
    Property(424242, u"A", &status);
    EXPECT_EQ(status, InvalidHandle);
}

TEST_F(CSessionTest, ADeferredContextReadsOnlyItsDataAndChangesNothing)
{
    for (ERunMode mode : {ModeScheduled, ModeRollback, ModeCommit}) {
        Handle install = 0;
        ASSERT_EQ(OpenDeferredContext(mode, u"Directory=/opt/p;Files=a.so", &install), Success);
        Kept(install);
        std::uint32_t status = 99;
        EXPECT_EQ(Property(install, u"CustomActionData", &status), u"Directory=/opt/p;Files=a.so");
        EXPECT_EQ(status, Success);
        Property(install, u"ProductName", &status);
        EXPECT_EQ(status, FunctionFailed);
        EXPECT_EQ(SetProperty(install, u"A", u"1"), FunctionFailed);
        EXPECT_EQ(SetProperty(install, u"CustomActionData", u"x"), FunctionFailed);
        EXPECT_EQ(SetFeatureState(install, u"Main", StateLocal), FunctionFailed);
        int installed = 0, action = 0;
        EXPECT_EQ(GetFeatureState(install, u"Main", &installed, &action), FunctionFailed);
        Path(install, u"INSTALLDIR", true, &status);
        EXPECT_EQ(status, FunctionFailed);
        EXPECT_EQ(DoAction(install, u"ResolveSource"), FunctionFailed);
        EXPECT_EQ(GetActiveDatabase(install), 0u);
        for (ERunMode asked : {ModeScheduled, ModeRollback, ModeCommit})
            EXPECT_EQ(GetMode(install, asked), asked == mode);
    }
    Handle install = 0;
    EXPECT_EQ(OpenDeferredContext(ModeMaintenance, u"", &install), InvalidParameter);
    Handle immediate = Installation();
    EXPECT_FALSE(GetMode(immediate, ModeScheduled));
    EXPECT_FALSE(GetMode(immediate, ModeMaintenance));
    SetProperty(immediate, u"Installed", u"1");
    EXPECT_TRUE(GetMode(immediate, ModeMaintenance));
}

TEST_F(CSessionTest, FoldersNestInBothForms)
{
    Handle install = Installation({}, {{u"SourceDir", u"/media/cdrom"}});
    struct CCase {
        const char16_t* folder;
        const char16_t* target;
        const char16_t* source;
    } cases[] = {
        {u"TARGETDIR", u"/opt/target/", u"/media/cdrom/"},
        {u"ProgramFilesFolder", u"/opt/target/", u"/media/cdrom/"},
        {u"INSTALLDIR", u"/opt/target/Quorvel/", u"/media/cdrom/Media/"},
        {u"BINDIR", u"/opt/target/Quorvel/bin/", u"/media/cdrom/Media/bin/"},
        {u"DOCDIR", u"/opt/target/Quorvel/", u"/media/cdrom/Media/Docs/"},
    };
    for (const CCase& each : cases) {
        EXPECT_EQ(Path(install, each.folder, true), each.target);
        EXPECT_EQ(Path(install, each.folder, false), each.source);
    }
    std::uint32_t status = 0;
    Path(install, u"NOWHERE", true, &status);
    EXPECT_EQ(status, FunctionFailed);

    Handle moved = Installation({}, {{u"INSTALLDIR", u"/srv/paperly"}});
    EXPECT_EQ(Path(moved, u"BINDIR", true), u"/srv/paperly/bin/") << "a folder's property moves what is below it";
    EXPECT_EQ(Path(moved, u"INSTALLDIR", false), (m_temp / "Media/").u16string()) << "the package's folder is the source";
    ASSERT_EQ(SetTargetPath(moved, u"BINDIR", u"/usr/local/bin"), Success);
    EXPECT_EQ(Path(moved, u"BINDIR", true), u"/usr/local/bin/");
    EXPECT_EQ(SetTargetPath(moved, u"BINDIR", u"relative"), InvalidParameter);
    EXPECT_EQ(SetTargetPath(moved, u"NOWHERE", u"/x"), FunctionFailed);
}

TEST_F(CSessionTest, AFolderLoopOrARootWithoutPathFails)
{
    std::string package = m_temp / "loop.msi";
    ASSERT_EQ(BuildPackage(Written("loop.txt", "Directory: A | B | a\nDirectory: B | A | b\nDirectory: ROOT | | .\n"), package,
                           false),
              "");
    Handle install = 0;
    ASSERT_EQ(OpenInstallation(package, {}, {}, &install), Success);
    Kept(install);
    for (const char16_t* folder : {u"A", u"ROOT"}) {
        std::uint32_t status = 0;
        Path(install, folder, true, &status);
        EXPECT_EQ(status, FunctionFailed);
    }
    EXPECT_EQ(Cost(install), FunctionFailed);
}

TEST_F(CSessionTest, CostingResolvesFoldersAndRequestsFeatures)
{
    struct CCase {
        std::vector<std::pair<std::u16string, std::u16string>> properties;
        int main, quoted, program, notes;
    } cases[] = {
        {{}, StateLocal, StateUnknown, StateLocal, StateUnknown},
        {{{u"INSTALLLEVEL", u"300"}}, StateLocal, StateLocal, StateLocal, StateLocal},
        {{{u"ADDLOCAL", u"a'b"}}, StateLocal, StateLocal, StateLocal, StateLocal},
        {{{u"REMOVE", u"Main"}}, StateUnknown, StateUnknown, StateUnknown, StateUnknown},
    };
    for (const CCase& each : cases) {
        Handle install = Installation({}, each.properties);
        ASSERT_EQ(Cost(install), Success);
        EXPECT_EQ(Property(install, u"BINDIR"), u"/opt/target/Quorvel/bin/");
        ASSERT_EQ(SetTargetPath(install, u"INSTALLDIR", u"/srv/q"), Success);
        EXPECT_EQ(Property(install, u"BINDIR"), u"/srv/q/bin/") << "what is below a moved folder moves with it";
        EXPECT_EQ(Path(install, u"DOCDIR", true), u"/srv/q/");
        EXPECT_EQ(Path(install, u"TARGETDIR", true), u"/opt/target/");
        EXPECT_EQ(States(install, u"Main"), std::make_pair(int(StateAbsent), each.main));
        EXPECT_EQ(States(install, u"a'b"), std::make_pair(int(StateAbsent), each.quoted));
        int installed = 0, action = 0;
        ASSERT_EQ(GetComponentState(install, u"Program", &installed, &action), Success);
        EXPECT_EQ(action, each.program);
        ASSERT_EQ(GetComponentState(install, u"Notes", &installed, &action), Success);
        EXPECT_EQ(action, each.notes);
    }
}

TEST_F(CSessionTest, FeatureAndComponentStatesAreSetByName)
{
    Handle install = Installation();
    EXPECT_EQ(States(install, u"UILang0"), std::make_pair(int(StateAbsent), int(StateUnknown))) << "before costing";
    ASSERT_EQ(SetFeatureState(install, u"UILang0", StateLocal), Success);
    EXPECT_EQ(States(install, u"UILang0").second, StateLocal);
    ASSERT_EQ(SetFeatureState(install, u"UILang0", StateDefault), Success);
    EXPECT_EQ(States(install, u"UILang0").second, StateLocal);
    EXPECT_EQ(SetFeatureState(install, u"UILang0", 9), InvalidParameter);

    int installed = 0, action = 0;
    EXPECT_EQ(GetFeatureState(install, u"UILang7", &installed, &action), UnknownFeature);
    EXPECT_EQ(SetFeatureState(install, u"UILang7", StateLocal), UnknownFeature);
    EXPECT_EQ(GetFeatureState(install, u"uilang0", &installed, &action), UnknownFeature) << "names keep their case";
    EXPECT_EQ(GetComponentState(install, u"Nothing", &installed, &action), UnknownComponent);
    EXPECT_EQ(SetComponentState(install, u"Nothing", StateLocal), UnknownComponent);
    ASSERT_EQ(SetComponentState(install, u"Notes", StateAbsent), Success);
    ASSERT_EQ(GetComponentState(install, u"Notes", &installed, &action), Success);
    EXPECT_EQ(action, StateAbsent);
}

TEST_F(CSessionTest, ActionsGoToTheDispatcherWhichMayCallBack)
{
    Handle install = Installation();
    EXPECT_EQ(DoAction(install, u"ResolveSource"), FunctionFailed) << "nothing runs actions yet";
    std::vector<std::u16string> ran;
    ASSERT_EQ(SetActionDispatcher(install,
                                  [&](Handle session, std::u16string_view action) {
                                      ran.emplace_back(action);
                                      SetProperty(session, u"RAN", action);
                                      return action == u"Fails" ? InstallFailure : Success;
                                  }),
              Success);
    EXPECT_EQ(DoAction(install, u"ResolveSource"), Success);
    EXPECT_EQ(DoAction(install, u"Fails"), InstallFailure);
    EXPECT_EQ(ran, (std::vector<std::u16string>{u"ResolveSource", u"Fails"}));
    EXPECT_EQ(Property(install, u"RAN"), u"Fails");
}

TEST_F(CSessionTest, DialogsAndMessagesReachThePort)
{
    auto port = std::make_shared<CScriptedUserInterface>(std::vector<CExpectedPrompt>{
        {CExpectedPrompt::PackageDialog, u"SetupCompleteSuccess", u"0"},
        {CExpectedPrompt::Message, u"Paperly: Disk D: is full", u"IDRETRY"},
    });
    SetUserInterface(port);
    Handle install = Installation();
    EXPECT_EQ(DoAction(install, u"SetupCompleteSuccess"), Success);
    EXPECT_EQ(DoAction(install, u"NoSuchAction"), FunctionFailed);

    Handle record = Kept(CreateRecord(1));
    RecordSetString(record, 0, u"Disk [1] is full");
    RecordSetString(record, 1, u"D:");
    EXPECT_EQ(ProcessMessage(install, MessageError | 0x15, record), 4);
    EXPECT_EQ(ProcessMessage(install, MessageInfo, record), 0) << "no box for information";
    EXPECT_EQ(ProcessMessage(install, MessageError, 0), -1);
    EXPECT_EQ(port->Remaining(), 0u);
    SetUserInterface(nullptr);
}

TEST_F(CSessionTest, RecordsFormatFieldsAndProperties)
{
    Handle install = Installation();
    Handle record = Kept(CreateRecord(2));
    RecordSetString(record, 0, u"[1] of [ProductName] [\\[]x] [2] [NOPE][");
    RecordSetString(record, 1, u"six");
    RecordSetInteger(record, 2, 42);
    std::u16string text(64, u'\0');
    std::uint32_t size = 64;
    ASSERT_EQ(FormatRecord(install, record, text.data(), &size), Success);
    EXPECT_EQ(text.substr(0, size), u"six of Paperly [x] 42 [");
    // Found with a seed of the package's fuzz target: a number past every field, however long, gives nothing.
    RecordSetString(record, 0, u"<[3]|[99999999999999999999]|[0184467440737095516160]>");
    size = 64;
    ASSERT_EQ(FormatRecord(install, record, text.data(), &size), Success);
    EXPECT_EQ(text.substr(0, size), u"<||>");
    RecordSetString(record, 0, u"");
    size = 64;
    ASSERT_EQ(FormatRecord(0, record, text.data(), &size), Success);
    EXPECT_EQ(text.substr(0, size), u"1: six 2: 42 ");
}

TEST_F(CSessionTest, RecordFieldsKeepTheirKinds)
{
    Handle record = Kept(CreateRecord(3));
    EXPECT_EQ(RecordGetFieldCount(record), 3u);
    EXPECT_EQ(RecordSetString(record, 4, u"x"), InvalidParameter);
    RecordSetString(record, 1, u"12");
    RecordSetInteger(record, 2, -7);
    RecordSetString(record, 3, u"");
    struct CCase {
        std::uint32_t field;
        bool null;
        std::uint32_t size;
        int integer;
        std::u16string text;
    } cases[] = {
        {1, false, 2, 12, u"12"},
        {2, false, 4, -7, u"-7"},
        {3, true, 0, NullInteger, u""},
        {9, true, 0, NullInteger, u""},
    };
    for (const CCase& each : cases) {
        EXPECT_EQ(RecordIsNull(record, each.field), each.null) << each.field;
        EXPECT_EQ(RecordDataSize(record, each.field), each.size) << each.field;
        EXPECT_EQ(RecordGetInteger(record, each.field), each.integer) << each.field;
        std::u16string text(8, u'\0');
        std::uint32_t size = 8;
        EXPECT_EQ(RecordGetString(record, each.field, text.data(), &size), Success);
        EXPECT_EQ(text.substr(0, size), each.text);
    }
    RecordSetInteger(record, 2, NullInteger);
    EXPECT_TRUE(RecordIsNull(record, 2));
    EXPECT_EQ(CloseHandle(record), Success);
    m_handles.clear();
    EXPECT_EQ(CloseHandle(record), InvalidHandle);
    EXPECT_EQ(RecordGetFieldCount(record), 0xFFFFFFFFu);
    EXPECT_EQ(CloseHandle(0), Success);
}

TEST_F(CSessionTest, PackagesThatCannotBeOpened)
{
    Handle install = 77;
    EXPECT_EQ(OpenInstallation((m_temp / "missing.msi").string(), {}, {}, &install), PackageOpenFailed);
    EXPECT_EQ(install, 0u);
    EXPECT_EQ(OpenInstallation(Written("text.msi", "not a package at all, but long enough to look like a file"), {}, {},
                               &install),
              PackageOpenFailed);
    EXPECT_EQ(OpenInstallation(Built("Lithuanian.txt", true), {}, {}, &install), PackageInvalid);
    EXPECT_EQ(OpenInstallation(Built("Product.txt"), {(m_temp / "missing.mst").string()}, {}, &install),
              TransformFailure);
    EXPECT_EQ(OpenInstallation(Built("Product.txt"), {Built("Product.txt")}, {}, &install), TransformFailure)
        << "a package is no transform";
}

// Found with a seed of the transform's fuzz target: a deletion whose number key is no
// number let the reader's exception out of OpenInstallation.
TEST_F(CSessionTest, ADeletionWhoseNumberKeyIsNoNumberFailsTheTransform)
{
    const std::string transform = (m_temp / "delete.mst").string();
    ASSERT_EQ(BuildPackage(Written("delete.txt", "Delete Upgrade: {0D6C2747-5E1F-4A8E-B3C9-7B26E1A041D5} | 6.0.0 | "
                                                 "6.5.0 | | +0\n"),
                           transform, true),
              "");
    Handle install = 0;
    ASSERT_EQ(OpenInstallation(Built("Product.txt"), {transform}, {}, &install), Success) << "\"+0\" is 0";
    CloseHandle(install);
    std::ifstream in(transform, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    const std::size_t at = bytes.find("6.5.0\x1f\x1f+0");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 8] = 'x';
    std::ofstream(transform, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_EQ(OpenInstallation(Built("Product.txt"), {transform}, {}, &install), TransformFailure);
    EXPECT_EQ(install, 0u);
}

} // namespace

} // namespace Installer

// The submit add-in: the machine's settings, the sample add-in receiving the
// filled data, and what is refused on the way to a component.

#include "HostTestSupport.h"

#include "SubmitAddIn.h"

#include "FormatInfo.h"

#include <Components/Loader.h>

#include "Registry.h"

#include <sys/stat.h>

using namespace HostTesting;
using NObj::CUnicodeString;
using NObj::Testing::Narrow;

namespace {

// Configure writes its values under this key, so it has to be the key CSubmitAddIn reads.
const char16_t* const kKey = u"SOFTWARE\\Quorvel\\Paperly\\2.5\\SubmitAddIn";

// Settings are dropped before and after each test and after every write by Configure, so no answer
// comes from values read earlier.
class SubmitAddIn : public CHostTest {
protected:
    void SetUp() override
    {
        CHostTest::SetUp();
        // This test's registry, read afresh.
        CSubmitAddIn::ReleaseSettings();
        // The sample add-in stores what it receives in the file named here, and the tests read it
        // back.
        env.Set("PAPERLY_SAMPLE_SUBMIT_FILE", Path("received.xml"));
    }
    void TearDown() override
    {
        CSubmitAddIn::ReleaseSettings();
        CHostTest::TearDown();
    }

    // The machine's values; null leaves one out.
    static void Configure(const char16_t* object, const char16_t* method)
    {
        NRegistry::CKey key;
        ASSERT_EQ(key.Create(NRegistry::ERoot::LocalMachine, kKey), NRegistry::EStatus::Ok);
        // A null value deletes the entry, so one written by an earlier row of a loop does not
        // survive into this row. An empty string is still written, which keeps "empty" and
        // "absent" separate cases.
        for (const auto& [name, value] : {std::pair{u"SubmitDataObjectName", object}, {u"SubmitDataMethodName", method}})
            value ? key.WriteString(name, value) : key.DeleteValue(name);
        // Without this, the next IsConfigured or Submit could still answer from the previous row's
        // values.
        CSubmitAddIn::ReleaseSettings();
    }

    // What one submit leaves behind to be checked. loadedAfter is read once the CSubmitAddIn
    // object is gone, so it shows whether a component stayed loaded.
    struct COutcome {
        bool result = false;
        std::vector<std::u16string> boxes;
        size_t loadedAfter = 0;
    };
    COutcome Submit(const CUnicodeString& data, const Components::CLoader& loader)
    {
        // The handler outlives a single submit, so boxes of earlier rows would otherwise be
        // counted again.
        handler.texts.clear();
        COutcome outcome;
        // The temporary is destroyed at the end of this statement, before LoadedCount is asked.
        outcome.result = CSubmitAddIn(loader).Submit(data);
        outcome.boxes = handler.texts;
        outcome.loadedAfter = Components::LoadedCount();
        return outcome;
    }

    const Components::CLoader program{PROGRAM_DIR};
};

TEST_F(SubmitAddIn, ConfiguredOnlyWithBothValues)
{
    // Has to come before the loop, because Configure creates the key.
    EXPECT_FALSE(CSubmitAddIn::IsConfigured()) << "no key";
    const struct {
        const char16_t* object;
        const char16_t* method;
        bool configured;
    } cases[] = {
        {nullptr, nullptr, false},
        {u"SampleSubmit.Receiver", nullptr, false},
        {nullptr, u"Receive", false},
        {u"SampleSubmit.Receiver", u"", false},
        {u"", u"Receive", false},
        {u"SampleSubmit.Receiver", u"Receive", true},
    };
    // The only configured row follows five unconfigured ones, so it also fails if an earlier "no"
    // is remembered.
    for (const auto& c : cases) {
        Configure(c.object, c.method);
        EXPECT_EQ(CSubmitAddIn::IsConfigured(), c.configured)
            << Narrow(c.object ? c.object : u"-") << " " << Narrow(c.method ? c.method : u"-");
    }
}

TEST_F(SubmitAddIn, SampleReceivesTheFilledDataWhole)
{
    // Remark of two rows keeps its line end.
    IFormatInfo* remark = dynamic_cast<IFormatInfo*>(Field(0, u"Remark"));
    ASSERT_NE(remark, nullptr);
    remark->SetRowsCount(2);
    remark->SetHasMultipleRows(1);
    // The letters take two bytes in UTF-8 and the euro sign three, so the byte comparison below
    // would show a wrong encoding as well as a lost line end.
    Fill(0, u"Remark", u"Vardenis ą č €\r\nantra eilutė");
    const CUnicodeString data = document->GetDataText();
    const std::u16string text = NObj::Testing::Text(data);
    // Searching backwards from position 0 can match only at the very start, so 0 means the text
    // begins with the declaration.
    ASSERT_EQ(text.rfind(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    ASSERT_NE(text.find(u"Vardenis ą č €\r\nantra eilutė"), std::u16string::npos);

    const size_t loaded = Components::LoadedCount();
    // Both spellings must reach the same method, so its name is matched without regard to case.
    for (const char16_t* method : {u"Receive", u"receive"}) {
        SCOPED_TRACE(Narrow(method));
        // Removed in each round, or the second could pass on the file the first one left.
        std::filesystem::remove(Path("received.xml"));
        Configure(u"SampleSubmit.Receiver", method);
        const COutcome outcome = Submit(data, program);
        EXPECT_TRUE(outcome.result);
        EXPECT_TRUE(outcome.boxes.empty());
        EXPECT_EQ(ReadBytes("received.xml"), NObj::Testing::Utf8(data));
        EXPECT_EQ(outcome.loadedAfter, loaded);
    }
    // The sample's false comes back as it is.
    std::filesystem::remove(Path("received.xml"));
    // The settings of the last round still apply. An empty text makes the sample answer false,
    // which is a result and not a failure, so no box appears.
    const COutcome empty = Submit(CUnicodeString(), program);
    EXPECT_FALSE(empty.result);
    EXPECT_TRUE(empty.boxes.empty());
    EXPECT_FALSE(Exists("received.xml"));
}

TEST_F(SubmitAddIn, WhatCannotBeReachedIsAWarningAndFalse)
{
    std::filesystem::create_directory(Path("addins"));
    std::filesystem::copy_file(std::string(PROGRAM_DIR) + "/SampleSubmit.so", Path("addins/SampleSubmit.so"));
    // Mode 0757 lets users outside the owner and the group write to the library. The row that uses
    // this loader expects a refusal, although the same component is accepted from the program's
    // folder.
    chmod(Path("addins/SampleSubmit.so").c_str(), 0757);
    const Components::CLoader writable(Path("addins"));
    const std::u16string cannotStart =
        u"Cannot start the special export component by using the specified registry values.";
    // The rows cover an unknown library, object names with path parts, the writable copy, an
    // unknown class and an unknown method. They share one warning, so the text does not tell which
    // step refused.
    const struct {
        const char16_t* object;
        const char16_t* method;
        const Components::CLoader& loader;
        std::u16string warning;
    } cases[] = {
        {u"Unknown.Receiver", u"Receive", program, cannotStart},
        {u"../bin/SampleSubmit.Receiver", u"Receive", program, cannotStart},
        {u"..", u"Receive", program, cannotStart},
        {u"bin/SampleSubmit.Receiver", u"Receive", program, cannotStart},
        {u"SampleSubmit.Receiver", u"Receive", writable, cannotStart},
        {u"SampleSubmit.Sender", u"Receive", program, cannotStart},
        {u"SampleSubmit.Receiver", u"Send", program, cannotStart},
    };
    const size_t loaded = Components::LoadedCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.object) + " " + Narrow(c.method));
        Configure(c.object, c.method);
        const COutcome outcome = Submit(CUnicodeString(u"<QWData/>"), c.loader);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.boxes, std::vector<std::u16string>{c.warning});
        // Holds also for the last two rows, which name the existing library: a failed start must
        // not leave it loaded.
        EXPECT_EQ(outcome.loadedAfter, loaded);
    }
    // The add-in's own failure: no file can be written there.
    env.Set("PAPERLY_SAMPLE_SUBMIT_FILE", Path("missing/received.xml"));
    // The component is reachable again here, so the different warning, with its status number,
    // comes from the call itself.
    Configure(u"SampleSubmit.Receiver", u"Receive");
    const COutcome failed = Submit(CUnicodeString(u"<QWData/>"), program);
    EXPECT_FALSE(failed.result);
    EXPECT_EQ(failed.boxes,
              std::vector<std::u16string>{u"The special export component did not take the data (status 2)."});
    EXPECT_EQ(failed.loadedAfter, loaded);
}

TEST_F(SubmitAddIn, SubmitWhileNotConfiguredIsAnInternalError)
{
    Configure(u"SampleSubmit.Receiver", nullptr);
    bool internal = false;
    try {
        CSubmitAddIn(program).Submit(CUnicodeString(u"<QWData/>"));
    } catch (NObj::CInternalError* e) {
        internal = true;
        // The exception is thrown by pointer, so the handler has to release it.
        e->Delete();
    }
    EXPECT_TRUE(internal);
    // Compared with zero and not with a count taken before, so nothing may be loaded when this
    // test starts.
    EXPECT_EQ(Components::LoadedCount(), 0u);
}

} // namespace

// The library as a module: copies of it loaded and unloaded through the
// foundation library's loader, as a caller that has not initialised the
// foundation library meets them.

#include "GlyphbaseTestSupport.h"

#include "LetterSet.h"
#include "LibraryMessages.h"
#include "MessageHandlers.h"
#include "NimboObjects.h"

#include <dlfcn.h>

#include <string>

using namespace GlyphbaseTesting;

namespace {

NObj::CUnicodeString CopyPath(const char* name)
{
    return NObj::CString((std::string(GLYPHBASE_COPIES_DIR) + "/" + name).c_str()).CreateUnicodeString(65001);
}

// A copy of the library loaded for the lifetime of the object.
class CLoadedCopy {
public:
    explicit CLoadedCopy(const char* name) : m_module(NObj::LoadModule(CopyPath(name).Ptr())) {}
    ~CLoadedCopy() { Unload(); }
    void Unload()
    {
        if (m_module)
            dlclose(m_module);
        m_module = nullptr;
    }
    CLoadedCopy(const CLoadedCopy&) = delete;
    CLoadedCopy& operator=(const CLoadedCopy&) = delete;

    template <class F>
    F* Function(const char* name) const
    {
        return reinterpret_cast<F*>(dlsym(m_module, name));
    }

private:
    NObj::TModuleHandle m_module;
};

TEST(LibraryModule, RegistersWhileLoadedAndFindsItsDerivedRecordsWithoutInitialisation)
{
    const int before = NObj::RegisteredModuleCount();
    CLoadedCopy copy("GlyphbaseProbe.so");
    EXPECT_EQ(NObj::RegisteredModuleCount(), before + 1);
    auto letters = copy.Function<int(int)>("GlyphbaseProbeCodePageLetters");
    ASSERT_NE(letters, nullptr);
    EXPECT_EQ(letters(1), Glyphbase::GetLetterSetFromCodePage(1).LettersCount());
    EXPECT_EQ(letters(1), 255);
    copy.Unload();
    EXPECT_EQ(NObj::RegisteredModuleCount(), before);
}

TEST(LibraryModule, AUnparsedLetterTextRefusesTheLoad)
{
    NObj::Testing::CRecordingHandler handler;
    NObj::CMessageHandlerSwitcher switcher(&handler, true, true);
    const int before = NObj::RegisteredModuleCount();
    auto e = NObj::Testing::Caught<NObj::CCheckException>([] { CLoadedCopy copy("GlyphbaseUnparsedText.so"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(&e->Error(), &NObj::ERR_CANT_LOAD_DLL);
    EXPECT_EQ(NObj::RegisteredModuleCount(), before);
    // The internal error of the text was shown while the library loaded.
    ASSERT_EQ(handler.texts.size(), 1u);
    EXPECT_NE(handler.texts[0].find(u"LETSET"), std::u16string::npos);
}

TEST(LibraryModule, DerivesItsCodePageRecordsOnceForTheUserOfTheMoment)
{
    for (auto [locale, cyrillic] : {std::pair{"ru_RU.UTF-8", 59}, std::pair{"en_US.UTF-8", 12}}) {
        CEnvironment user;
        user.Set("LC_ALL", locale);
        const CLoadedCopy copy("GlyphbaseProbe.so");
        auto nearest = copy.Function<int(int)>("GlyphbaseProbeNearestLanguage");
        ASSERT_NE(nearest, nullptr);
        EXPECT_EQ(nearest(2), cyrillic) << locale;
        EXPECT_EQ(nearest(1), 1) << locale;
        // Built once: another user later changes nothing.
        CEnvironment later;
        later.Set("LC_ALL", "lt_LT.UTF-8");
        EXPECT_EQ(nearest(2), cyrillic) << locale;
        EXPECT_EQ(nearest(4), 73) << locale; // Estonian, the first Baltic language
    }
}

} // namespace

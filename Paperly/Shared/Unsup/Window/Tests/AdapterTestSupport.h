#pragma once
// The adapters' tests run over the real resource modules of the program
// folder, in English unless a test switches, with every adapter installed.

#include "WindowAdapters.h"

#include "Exceptions.h"
#include "NimboObjects.h"
#include "ResourceInfo.h"
#include "Wnd/Application.h"

#include "EventWaits.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace UnsupTest {

using QtTesting::WaitUntil;

// Runs step once the event loop is back (inside a modal dialog, say).
template <class F>
void Later(F step)
{
    QTimer::singleShot(0, step);
}

// Whether body raises the foundation's internal error.
template <class F>
bool RaisesInternalError(F body)
{
    try {
        body();
    } catch (NObj::CException* e) {
        const bool internal = dynamic_cast<NObj::CInternalError*>(e) != nullptr;
        e->Delete();
        return internal;
    }
    return false;
}

class AdapterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("LANG", "en_US.UTF-8", 1);
        setenv("PAPERLY_ANSI_CODEPAGE", "65001", 1);
        app = std::make_unique<Wnd::Application>();
        NObj::AddResourcePrefix(u"" PROGRAM_DIR, u"PaperlyRes");
        ASSERT_TRUE(NObj::Initialize(u"Software\\Quorvel\\Paperly\\2.5", u"Software\\Quorvel\\Paperly\\2.5"));
        NObj::SetCurrentLanguageCode(0);
        Unsup::InstallWindowLayerHooks();
        Unsup::InstallWindowSystem();
        Unsup::InstallWindowServices();
    }
    void TearDown() override
    {
        Unsup::RemoveWindowServices();
        Unsup::RemoveWindowSystem();
        Unsup::RemoveWindowLayerHooks();
        NObj::SetMainWindow(nullptr);
        NObj::Clean();
        // A table of texts a test installed gives way to the modules again.
        NObj::InstallResourceRegistry();
        app.reset();
    }

    std::unique_ptr<Wnd::Application> app;
};

} // namespace UnsupTest

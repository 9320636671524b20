#pragma once
// What the frame tests share: the English texts from the real resource
// module, and forms built in memory.

#include "FormFile.h"
#include "ImageSource.h"
#include "ShellLayoutSupport.h"

#include "ResourceInfo.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace FrameTesting {

// The English module first in the search; its texts answer every message.
// It is added again each time, since other tests take modules away.
inline void UseEnglishTexts()
{
    static void* const module = dlopen(PROGRAM_DIR "/PaperlyRes0.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    NObj::AddResourceModule(module);
}

// A page definition without picture, with its occurrences.
inline CPageDef MakePageDef(const char16_t* name, int minOccur = 1, int maxOccur = 1, int defOccur = 1)
{
    CPageDef pageDef;
    pageDef.SetName(name);
    pageDef.SetMinOccur(minOccur);
    pageDef.SetMaxOccur(maxOccur);
    pageDef.SetDefOccur(defOccur);
    pageDef.Attach(CreatePageLayout(NObj::CSize(2480, 3508), 300), new CImageSource, NObj::CUnicodeString());
    return pageDef;
}

// A new field of the kind at the end of the page's fields.
inline IBlock* AddField(ILayout* layout, int kind, const char16_t* name)
{
    NObj::CPtr<CShellBlock> field = CreateBlockOfKind(kind, nullptr);
    field->SetName(name);
    IBlocks* blocks = layout->GetBlocks();
    return blocks->InsertCopy(field, blocks->Size());
}

} // namespace FrameTesting

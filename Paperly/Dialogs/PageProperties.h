#pragma once
// The page properties sheet: the page definition's name, its repetition
// counts (shown only), its link to the PTD file and what the page's image is.

#include "PageClassNames.h"

#include "NimboPropertyPage.h"
#include "UnicodeRichEdit.h"

#include "StatusPanes.h"

#include "PointerArray.h"
#include "UnicodeString.h"

class CPageDef;

// The type line of a colour class (0, 1, 2); another class is an internal error.
NObj::CUnicodeString GetImageTypeText(int colourClass);

// What the image page shows of a page definition's image: its kind, size and
// resolution from the image source, the colour class from the image shown.
CPageImageInfo PageImageInfoOf(const CPageDef& pageDef);

// The up-downs 1081 to 1083 over the minimum, maximum and default edits,
// with the ranges of the counts.
void SetOccurrenceSpins(Wnd::ControlHost& page, int minEdit, int maxEdit, int defaultEdit);

class CFormPagePropPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CFormPagePropPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kName = 1077;
    static constexpr int kMin = 1078, kMax = 1079, kDefault = 1080;
    static constexpr int kMinSpin = 1081, kMaxSpin = 1082, kDefaultSpin = 1083;
    static constexpr int kLink = 1131;

    // The arrays must outlive the page.
    CFormPagePropPage(CPageDef& pageDef, const NObj::CArray<NObj::CUnicodeString>& structureNames,
                      const NObj::CArray<NObj::CUnicodeString>& pageNames, bool readOnly);
    // After OK: the link to the PTD file was set in this run.
    bool IsNewlyLinked() const { return m_newlyLinked; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;

private:
    void CheckCounts(CDataExchangeExt& dx);
    void AskLink(CDataExchangeExt& dx);

    CPageDef& m_pageDef;
    const NObj::CArray<NObj::CUnicodeString>& m_structureNames;
    const NObj::CArray<NObj::CUnicodeString>& m_pageNames;
    bool m_readOnly;
    bool m_wasUnlinked = false;
    bool m_linkAsked = false;
    bool m_newlyLinked = false;
    // The PTD file's definition, read once the link was confirmed.
    NObj::CUnicodeString m_ptdText;
    CUnicodeRichEdit m_nameEditor;
};

class CImagePropPage : public CNimboPropertyPage, public CNamedPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CImagePropPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kSize = 1036, kResolution = 1038, kType = 1039, kSourcePath = 1148;

    CImagePropPage(const NObj::CUnicodeString& sourcePath, const CPageImageInfo& image);

protected:
    bool OnInitDialog() override;

private:
    NObj::CUnicodeString m_sourcePath;
    CPageImageInfo m_image;
};

class CPagePropertiesSheet : public CPropertySheetExt {
public:
    // The arrays must outlive the sheet.
    CPagePropertiesSheet(CPageDef& pageDef, const NObj::CArray<NObj::CUnicodeString>& structureNames,
                         const NObj::CArray<NObj::CUnicodeString>& pageNames, const CPageImageInfo& image,
                         bool readOnly, QWidget* parent);
    bool IsNewlyLinked() const { return m_pagePage.IsNewlyLinked(); }
    int DoModal() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    CFormPagePropPage m_pagePage;
    CImagePropPage m_imagePage;
};

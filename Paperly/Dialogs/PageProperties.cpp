#include "PageProperties.h"

#include "DataExchange.h"
#include "WindowAdapters.h"

#include "ImageSource.h"
#include "PTDParser.h"
#include "PageDef.h"
#include "ShellSettings.h"
#include "ViewMessages.h"

#include "Pixwell.h"

#include "ERRORS.h"
#include "Exceptions.h"
#include "MessageHandlers.h"
#include "Messages.h"

#include "Wnd/Controls.h"
#include "Wnd/RichEdit.h"

#include <QAbstractButton>
#include <QString>

using NObj::CArray;
using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_PAGE_PROPERTIES_SHEET_TITLE(u"MSG_QW_PAGE_PROPERTIES_SHEET_TITLE", 0);
CMessage MSG_QW_DUPLICATED_PAGE_TITLE(u"MSG_QW_DUPLICATED_PAGE_TITLE", 0);
CMessage MSG_QW_STRUCTURE_NAME_USED(u"MSG_QW_STRUCTURE_NAME_USED", 0);
CMessage MSG_QW_INCORRECT_MIN_VALUE(u"MSG_QW_INCORRECT_MIN_VALUE", 0);
CMessage MSG_QW_INCORRECT_MAX_VALUE(u"MSG_QW_INCORRECT_MAX_VALUE", 0);
CMessage MSG_QW_INCORRECT_MIN_MAX_VALUE(u"MSG_QW_INCORRECT_MIN_MAX_VALUE", 0);
CMessage MSG_QW_INCORRECT_DEFAULT_VALUE(u"MSG_QW_INCORRECT_DEFAULT_VALUE", 0);
CMessage MSG_QW_LINK_TO_PTD_CHECKED(u"MSG_QW_LINK_TO_PTD_CHECKED", 0);

namespace {

bool ContainsIgnoringCase(const CArray<CUnicodeString>& names, const CUnicodeString& name)
{
    CUnicodeString lowered = name;
    lowered.MakeLower();
    for (CUnicodeString other : names) {
        other.MakeLower();
        if (other == lowered)
            return true;
    }
    return false;
}

// Empty or not a decimal number: no value.
bool ReadCount(QWidget* page, int id, int& value)
{
    bool ok = false;
    value = Unsup::ToQt(GetDlgItemUnicodeText(page, id)).toInt(&ok);
    return ok;
}

[[noreturn]] void FailWith(CDataExchangeExt& dx, int id, const CMessage& message)
{
    dx.PrepareCtrl(id, true);
    NObj::MessageBoxW(message.UnicodeStr().Ptr(), NObj::mbOk | NObj::mbIconExclamation);
    dx.Fail();
}

bool IsPtdPath(const CUnicodeString& path)
{
    return Unsup::ToQt(path).endsWith(QLatin1String(".ptd"), Qt::CaseInsensitive);
}

} // namespace

CUnicodeString GetImageTypeText(int colourClass)
{
    // The status bar's page-type pane shows the same text.
    return GetColorClassName(colourClass);
}

CPageImageInfo PageImageInfoOf(const CPageDef& pageDef)
{
    CPageImageInfo info;
    const CImageSource* source = pageDef.GetImageSource();
    if (!source || source->GetKind() == IImageSource::kindNone)
        return info;
    info.shown = true;
    info.sourceKind = source->GetKind();
    int width = 0, height = 0;
    source->GetSize(width, height);
    info.size = NObj::CSize(width, height);
    info.resolution = source->GetResolution();
    if (IImageDocument* document = source->GetImageDocument())
        info.colourClass = document->GetImage()->GetColorClass();
    return info;
}

void SetOccurrenceSpins(Wnd::ControlHost& page, int minEdit, int maxEdit, int defaultEdit)
{
    const std::pair<int, int> spins[] = {{CFormPagePropPage::kMinSpin, minEdit},
                                         {CFormPagePropPage::kMaxSpin, maxEdit},
                                         {CFormPagePropPage::kDefaultSpin, defaultEdit}};
    const int upper[] = {9999, 999999, 9999};
    for (int i = 0; i < 3; i++) {
        auto* spin = dynamic_cast<Wnd::UpDown*>(page.Item(spins[i].first));
        NOBJ_ASSERT(spin != nullptr);
        spin->SetBuddy(page.Item(spins[i].second));
        spin->SetRange(0, upper[i]);
    }
}

CFormPagePropPage::CFormPagePropPage(CPageDef& pageDef, const CArray<CUnicodeString>& structureNames,
                                     const CArray<CUnicodeString>& pageNames, bool readOnly)
    : CNimboPropertyPage(u"IDD_QW_PROP_PAGE"), m_pageDef(pageDef), m_structureNames(structureNames),
      m_pageNames(pageNames), m_readOnly(readOnly)
{
}

bool CFormPagePropPage::OnInitDialog()
{
    SetOccurrenceSpins(*this, kMin, kMax, kDefault);
    m_nameEditor.ReplaceDlgItem(kName, this);
    return CNimboPropertyPage::OnInitDialog();
}

void CFormPagePropPage::UpdateControls()
{
    if (!m_nameEditor.GetSafeHwnd())
        return;
    m_nameEditor.GetSafeHwnd()->setEnabled(!m_readOnly);
    for (int id = kMin; id <= kDefaultSpin; id++)
        Item(id)->setEnabled(false);
    Item(kLink)->setEnabled(IsPtdPath(m_pageDef.GetSourcePath()) && !m_readOnly);
}

void CFormPagePropPage::CheckCounts(CDataExchangeExt& dx)
{
    int min = 0, max = 0, def = 0;
    if (!ReadCount(this, kMin, min))
        FailWith(dx, kMin, MSG_QW_INCORRECT_MIN_VALUE);
    if (!ReadCount(this, kMax, max))
        FailWith(dx, kMax, MSG_QW_INCORRECT_MAX_VALUE);
    if (max < min)
        FailWith(dx, kMin, MSG_QW_INCORRECT_MIN_MAX_VALUE);
    if (!ReadCount(this, kDefault, def) || def > max || def < min)
        FailWith(dx, kDefault, MSG_QW_INCORRECT_DEFAULT_VALUE);
}

void CFormPagePropPage::AskLink(CDataExchangeExt& dx)
{
    dx.PrepareCtrl(kLink, false);
    if (NObj::MessageBoxW(MSG_QW_LINK_TO_PTD_CHECKED.UnicodeStr().Ptr(), NObj::mbYesNo | NObj::mbIconQuestion) !=
        NObj::idYes)
        dx.Fail();
    m_linkAsked = true;
    // The definition is taken now, so that a file that cannot be read keeps the sheet open.
    try {
        PTDParser parser;
        parser.Load(m_pageDef.GetSourcePath());
        m_ptdText = parser.GetXml();
    } catch (NObj::CException* e) {
        e->Warning();
        e->Delete();
        m_linkAsked = false;
        dx.Fail();
    }
}

void CFormPagePropPage::ExchangeData(CDataExchangeExt& dx)
{
    const int mode = dx.Mode();
    if (mode == CDataExchangeExt::modeValidate && !m_readOnly) {
        const CUnicodeString name = m_nameEditor.GetText();
        if (ContainsIgnoringCase(m_pageNames, name))
            FailWith(dx, kName, MSG_QW_DUPLICATED_PAGE_TITLE);
        if (ContainsIgnoringCase(m_structureNames, name))
            FailWith(dx, kName, MSG_QW_STRUCTURE_NAME_USED);
        CheckCounts(dx);
    }
    if (mode == CDataExchangeExt::modeWrite) {
        int linked = m_pageDef.IsBoundToPtd() ? 1 : 0;
        DDX_CheckBox(dx, kLink, linked);
        m_wasUnlinked = !linked;
    }
    const bool linked = ItemAs<QAbstractButton>(kLink)->isChecked();
    if (mode == CDataExchangeExt::modeValidate && !m_readOnly && m_wasUnlinked && linked && !m_linkAsked)
        AskLink(dx);
    if (mode == CDataExchangeExt::modeRead && !m_readOnly && m_wasUnlinked) {
        m_newlyLinked = linked;
        // Binding keeps the definition; the document takes its fields and image.
        if (m_newlyLinked)
            m_pageDef.BindToPtd(m_ptdText);
    }
    CUnicodeString name = m_pageDef.GetName();
    int min = m_pageDef.GetMinOccur(), max = m_pageDef.GetMaxOccur(), def = m_pageDef.GetDefOccur();
    DDX_RichEditText(dx, m_nameEditor, name);
    DDX_IntInRange(dx, kMin, min, 0, 9999);
    DDX_IntInRange(dx, kMax, max, 1, 999999);
    DDX_IntInRange(dx, kDefault, def, 0, 9999);
    if (mode == CDataExchangeExt::modeRead && !m_readOnly) {
        m_pageDef.SetName(name);
        m_pageDef.SetMinOccur(min);
        m_pageDef.SetMaxOccur(max);
        m_pageDef.SetDefOccur(def);
    }
}

CImagePropPage::CImagePropPage(const CUnicodeString& sourcePath, const CPageImageInfo& image)
    : CNimboPropertyPage(u"IDD_QW_PROP_IMAGE"), m_sourcePath(sourcePath), m_image(image)
{
}

bool CImagePropPage::OnInitDialog()
{
    SetDlgItemUnicodeText(this, kSourcePath, m_sourcePath);
    if (m_image.shown) {
        SetDlgItemUnicodeText(this, kSize,
                              NObj::UnicodeStr(m_image.size.cx) + u"x" + NObj::UnicodeStr(m_image.size.cy));
        switch (m_image.sourceKind) {
        case IImageSource::kindMetafile:
            SetDlgItemUnicodeText(this, kType, MSG_QW_EMF.UnicodeStr());
            SetDlgItemUnicodeText(this, kResolution, u"...");
            break;
        case IImageSource::kindImageDocument:
            SetDlgItemUnicodeText(this, kType, GetImageTypeText(m_image.colourClass));
            SetDlgItemUnicodeText(this, kResolution, NObj::UnicodeStr(m_image.resolution));
            break;
        default:
            NOBJ_ASSERT(!"unknown image kind");
        }
    }
    return CNimboPropertyPage::OnInitDialog();
}

CPagePropertiesSheet::CPagePropertiesSheet(CPageDef& pageDef, const CArray<CUnicodeString>& structureNames,
                                           const CArray<CUnicodeString>& pageNames, const CPageImageInfo& image,
                                           bool readOnly, QWidget* parent)
    : CPropertySheetExt(MSG_QW_PAGE_PROPERTIES_SHEET_TITLE.UnicodeStr(), parent),
      m_pagePage(pageDef, structureNames, pageNames, readOnly), m_imagePage(pageDef.GetSourcePath(), image)
{
    ShowHelpButton(false);
    AddPage(&m_pagePage);
    AddPage(&m_imagePage);
}

int CPagePropertiesSheet::DoModal()
{
    // Chosen before the window exists: the page left last is the first shown,
    // so no other page is checked on the way.
    ActivatePageByClassName(*this, GetShellSettings().LastPagePropertyPage);
    return CPropertySheetExt::DoModal();
}

bool CPagePropertiesSheet::OnInitDialog()
{
    const bool result = CPropertySheetExt::OnInitDialog();
    SetContextHelpButton(false);
    return result;
}

void CPagePropertiesSheet::OnDestroy()
{
    GetShellSettings().LastPagePropertyPage = GetActivePageClassName(*this);
    CPropertySheetExt::OnDestroy();
}

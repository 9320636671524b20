#include "BlocksPropertyPage.h"

#include "ERRORS.h"
#include "WindowAdapters.h"

#include "MessageHandlers.h"

#include <QComboBox>

using NObj::CUnicodeString;

CBlocksPropertyPage::CBlocksPropertyPage(CFormatContext& context, NObj::CResourceId templateName)
    : CNimboPropertyPage(std::move(templateName)), m_context(context)
{
    m_exchangeOnSwitch = 1;
}

bool CBlocksPropertyPage::RunPass(int mode)
{
    if (!HasWindow())
        return true;
    const bool done = RunExchange(this, mode, [this](CDataExchangeExt& dx) { ExchangeData(dx); });
    if (mode == CDataExchangeExt::modeWrite)
        RefreshControls();
    return done;
}

void CBlocksPropertyPage::Refresh()
{
    RunPass(CDataExchangeExt::modeWrite);
}

bool CBlocksPropertyPage::Validate()
{
    return RunPass(CDataExchangeExt::modeValidate);
}

void CBlocksPropertyPage::Read()
{
    RunPass(CDataExchangeExt::modeRead);
}

void CBlocksPropertyPage::ExchangeData(CDataExchangeExt& dx)
{
    if (dx.Mode() == CDataExchangeExt::modeWrite)
        m_stamp = m_context.orderText;
}

bool CBlocksPropertyPage::IsStale(const CDataExchangeExt& dx) const
{
    return dx.Mode() == CDataExchangeExt::modeRead && m_stamp != m_context.orderText;
}

void CBlocksPropertyPage::EnableByProperty(int id, int bit)
{
    QWidget* control = Item(id);
    NOBJ_ASSERT(control != nullptr);
    if (control)
        control->setEnabled(!IsLocked(bit));
}

void CBlocksPropertyPage::FailWith(CDataExchangeExt& dx, int id, const NObj::CMessage& message)
{
    dx.PrepareCtrl(id, false);
    NObj::MessageBoxW(message.UnicodeStr().Ptr(), NObj::mbOk | NObj::mbIconExclamation);
    dx.Fail();
}

const CPropertyMask& PropertyBit(int bit)
{
    static CPropertyMask bits[PROP_COUNT];
    static const bool filled = [] {
        for (int i = 0; i < PROP_COUNT; ++i)
            bits[i].Set(i);
        return true;
    }();
    (void)filled;
    return bits[bit];
}

void DDX_FormatComboText(CDataExchangeExt& dx, int id, CUnicodeString& value, CPropertyMask& common,
                         const CPropertyMask& bit, TCheckFunction check)
{
    auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id, true));
    NOBJ_ASSERT(combo != nullptr);
    if (!combo)
        return;
    switch (dx.Mode()) {
    case CDataExchangeExt::modeWrite: {
        if (!common.Intersects(bit))
            return;
        const QString text = Unsup::ToQt(value);
        int index = combo->findText(text, Qt::MatchFixedString);
        if (index < 0) {
            combo->addItem(text);
            index = combo->findText(text, Qt::MatchFixedString);
        }
        if (index < 0)
            NObj::GenerateInternalError(NObj::ieAssert, u"index >= 0", kPropertiesDialogSource, __LINE__, 0);
        combo->setCurrentIndex(index);
        combo->setEditText(combo->itemText(index));
        break;
    }
    case CDataExchangeExt::modeRead: {
        const CUnicodeString text = Unsup::FromQt(combo->currentText());
        if (text != value) {
            value = text;
            if (!text.IsEmpty())
                common.Add(bit);
        }
        break;
    }
    case CDataExchangeExt::modeValidate: {
        const CUnicodeString text = Unsup::FromQt(combo->currentText());
        if (check && text != value && !check(text))
            dx.Fail();
        break;
    }
    default:
        NObj::GenerateInternalError(NObj::ieAssert, u"exchange mode", kPropertiesDialogSource, __LINE__, 0);
    }
}

#include "NewFormDialog.h"

#include "DataExchange.h"
#include "DialogMessages.h"
#include "PageDialogs.h"

#include "ShellSettings.h"

#include "ERRORS.h"
#include "MessageHandlers.h"
#include "Messages.h"

#include <string_view>

using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_PROHIBITED_SYMBOLS_IN_FORM_TITLE(u"MSG_QW_PROHIBITED_SYMBOLS_IN_FORM_TITLE", 1);

namespace {

const CRadioValue kBases[] = {
    {CNewFormDlg::kScanned, CPageSourceDlg::kScanCommand},
    {CNewFormDlg::kFile, CPageSourceDlg::kFileCommand},
    {0, 0},
};

bool HasForbiddenCharacter(const CUnicodeString& name)
{
    const std::u16string_view forbidden = CNewFormDlg::ForbiddenCharacters();
    for (int i = 0; i < name.Length(); i++)
        if (forbidden.find(name[i]) != std::u16string_view::npos)
            return true;
    return false;
}

} // namespace

CNewFormDlg::CNewFormDlg(QWidget* parent, const CUnicodeString& functionFile)
    : CDialogExt(u"IDD_CREATE_NEW_FORM", parent), m_functionFile(functionFile), m_title(MSG_QW_NEW_FORM_TITLE.UnicodeStr()),
      m_choice(RememberedImageSource())
{
}

bool CNewFormDlg::OnInitDialog()
{
    m_nameEditor.ReplaceDlgItem(kName, this);
    CDefFunParser parser;
    if (m_functionFile.IsEmpty())
        parser.Load();
    else
        parser.Load(m_functionFile);
    if (!parser.Parse(m_functions)) {
        // Without the file the dialog still opens with its own values, so
        // that OK never reads controls that were never written.
        m_functions.DeleteAll();
        NObj::MessageBoxW(MSG_QW_CANT_READ_VBFUNS_FROM_XML_FILE, NObj::mbOk | NObj::mbIconExclamation);
    }
    return CDialogExt::OnInitDialog();
}

void CNewFormDlg::ExchangeData(CDataExchangeExt& dx)
{
    if (dx.Mode() == CDataExchangeExt::modeValidate && HasForbiddenCharacter(m_nameEditor.GetText())) {
        dx.PrepareCtrl(kName, true);
        NObj::MessageBoxW(MSG_QW_PROHIBITED_SYMBOLS_IN_FORM_TITLE.SubstParam(CUnicodeString(ForbiddenCharacters())).Ptr(),
                          NObj::mbOk | NObj::mbIconExclamation);
        dx.Fail();
    }
    DDX_RichEditTextLength(dx, kName, m_title, 1, kMaxNameLength);
    DDX_RadioValues(dx, kBases, m_choice);
    if (dx.Mode() == CDataExchangeExt::modeRead)
        GetShellSettings().LastNewCommand = m_choice;
    NObj::CArray<CCheckListRecord> records;
    for (const CVBFunItem& function : m_functions) {
        CCheckListRecord record;
        record.item = records.Size();
        record.checked = function.AutoInclude != 0;
        record.label = function.Name;
        records.Add(record);
    }
    DDX_CheckList(dx, kFunctions, records);
    if (dx.Mode() == CDataExchangeExt::modeRead) {
        for (int i = 0; i < records.Size(); i++)
            m_functions[i].AutoInclude = records[i].checked ? 1 : 0;
    }
}

#pragma once
// The new form: its name, what its first page is made from and which of the
// user's own script functions it includes.

#include "DialogExt.h"
#include "UnicodeRichEdit.h"

#include "DefFunParser.h"

#include "PointerArray.h"
#include "UnicodeString.h"

class CNewFormDlg : public CDialogExt {
public:
    static constexpr int kName = 1091;
    static constexpr int kScanned = 1094;
    static constexpr int kFile = 1095;
    static constexpr int kFunctions = 101;
    static constexpr int kMaxNameLength = 255;

    // functionFile: the user's functions, "UserDefinedScript.xml" of the
    // program folder unless named.
    explicit CNewFormDlg(QWidget* parent, const NObj::CUnicodeString& functionFile = NObj::CUnicodeString());
    // After IDOK.
    const NObj::CUnicodeString& GetTitle() const { return m_title; }
    // 40076 scanning, 40075 file; also stored as "LastNewCommand".
    int GetChoice() const { return m_choice; }
    // The user's functions, AutoInclude set for those to include.
    const NObj::CArray<CVBFunItem>& GetFunctions() const { return m_functions; }

    // The characters a form name may not hold, in the order the message lists them.
    static const char16_t* ForbiddenCharacters() { return u"\\/:*?\"<>|"; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    NObj::CUnicodeString m_functionFile;
    NObj::CUnicodeString m_title;
    int m_choice;
    NObj::CArray<CVBFunItem> m_functions;
    CUnicodeRichEdit m_nameEditor;
};

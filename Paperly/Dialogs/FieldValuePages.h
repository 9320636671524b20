#pragma once
// The number, list and date pages of the field property sheet.

#include "BlocksPropertyPage.h"
#include "FieldPagesLogic.h"

#include "UnicodeListBox.h"
#include "UnicodeRichEdit.h"

#include <memory>

class QListWidget;

extern NObj::CMessage MSG_QW_REPLACE_LIST;

class CNumberPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CNumberPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kDigits = 1119, kDigitsSpin = 1120, kSeparator = 1121, kDisplay = 1132;

    explicit CNumberPropPage(CFormatContext& context);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
};

class CListPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CListPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kUse = 1158, kValue = 1028, kValues = 1030, kAdd = 1029, kFromFile = 1168;
    static constexpr int kDelete = 1032, kUp = 1033, kDown = 1035, kSort = 1192;

    explicit CListPropPage(CFormatContext& context);

    CUnicodeRichEdit& GetValueEdit() { return *m_value; }
    CUnicodeListBox& GetValueList() { return *m_values; }
    // The values of a chosen file in place of the list, once the user agreed
    // to replace a list that has values; a file that cannot be read is shown
    // and changes nothing.
    void ImportFile(const NObj::CUnicodeString& path);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnDestroy() override;

private:
    void Add();
    void Delete();
    void ChooseFile();
    QListWidget* List() const;
    int Selected() const;
    void ShowValues(int select);

    // Made again with each window, as the general page's edits.
    std::unique_ptr<CUnicodeRichEdit> m_value;
    std::unique_ptr<CUnicodeListBox> m_values;
};

class CDatePropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CDatePropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kFormat = 1160, kYearDigits = 1161, kSeparator = 1121, kDisplay = 1132;

    explicit CDatePropPage(CFormatContext& context);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    void FillFormats();
    void SeparatorTyped();
};

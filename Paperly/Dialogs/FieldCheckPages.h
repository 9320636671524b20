#pragma once
// The checkmark, checkmark group and check pages of the field property
// sheet, and the check page's date edit.

#include "BlocksPropertyPage.h"
#include "FieldPagesLogic.h"

#include "UnicodeListBox.h"

#include "Time.h"

#include <QObject>
#include <QPointer>

#include <memory>

class QLineEdit;

class CCheckmarkPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CCheckmarkPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage",
                             u"CPropertyPageExt")
public:
    static constexpr int kSymbol = 1025;

    explicit CCheckmarkPropPage(CFormatContext& context);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
};

class CRadioGroupPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CRadioGroupPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage",
                             u"CPropertyPageExt")
public:
    static constexpr int kMembers = 1137, kUp = 1138, kDown = 1139;

    explicit CRadioGroupPropPage(CFormatContext& context);

    CUnicodeListBox& GetMemberList() { return *m_members; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    int Selected() const;

    // Made again with each window, as the general page's edits.
    std::unique_ptr<CUnicodeListBox> m_members;
};

// An edit of the check page over a date the page owns. In date mode the
// date is not typed: Delete and Backspace empty it, other characters are
// dropped, and a click only takes the focus.
class CDateEdit : public QObject {
public:
    explicit CDateEdit(NObj::SYSTEMTIME* date) : m_date(date) {}

    // The template's edit of that id; false when there is none.
    bool SubclassDlgItem(int id, QWidget* dialog);
    QLineEdit* GetSafeHwnd() const { return m_edit; }
    void SetDateMode(bool on) { m_dateMode = on; }
    bool IsDateMode() const { return m_dateMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_dateMode = false;
    NObj::SYSTEMTIME* m_date;
    QPointer<QLineEdit> m_edit;
};

class CCheckPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CCheckPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kRequired = 1133, kFrom = 1134, kTo = 1135, kFromCalendar = 1136, kToCalendar = 1137;

    explicit CCheckPropPage(CFormatContext& context);

    void Refresh() override;
    TCheckPageMode GetMode() const { return m_mode; }
    const NObj::SYSTEMTIME& GetMinimumDate() const { return m_minimum; }
    const NObj::SYSTEMTIME& GetMaximumDate() const { return m_maximum; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    void ShowMode();
    void ShowDates();
    void ExchangeNumbers(CDataExchangeExt& dx);
    void ExchangeDates(CDataExchangeExt& dx);
    void PickDate(NObj::SYSTEMTIME& date);

    NObj::SYSTEMTIME m_minimum{};
    NObj::SYSTEMTIME m_maximum{};
    CDateEdit m_fromEdit{&m_minimum};
    CDateEdit m_toEdit{&m_maximum};
    TCheckPageMode m_mode = checkRequiredOnly;
};

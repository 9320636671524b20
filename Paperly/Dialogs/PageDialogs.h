#pragma once
// The page dialogs of a form: the image source of a new page, going to a
// page and the page order. Their lists draw Unicode page names.

#include "DialogExt.h"
#include "UnicodeListBox.h"

#include "PointerArray.h"
#include "UnicodeString.h"

// "LastNewCommand"; a stored value that is neither choice counts as scanning.
int RememberedImageSource();

// The choice is the command it stands for: 40076 scanning, 40075 file.
class CPageSourceDlg : public CDialogExt {
public:
    static constexpr int kScanning = 1094;
    static constexpr int kFile = 1095;
    static constexpr int kScanCommand = 40076;
    static constexpr int kFileCommand = 40075;

    explicit CPageSourceDlg(QWidget* parent);
    // After IDOK; also stored as "LastNewCommand".
    int GetChoice() const { return m_choice; }

protected:
    void ExchangeData(CDataExchangeExt& dx) override;

private:
    int m_choice;
};

// The list of page names; the current page selected, a double click is OK.
class CPageListDlg : public CDialogExt {
public:
    static constexpr int kPages = 1088;

protected:
    // titles must outlive the dialog.
    CPageListDlg(NObj::CResourceId templateName, const NObj::CArray<NObj::CUnicodeString>& titles, int current,
                 QWidget* parent);
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, QWidget* control) override;
    QListWidget* List() const { return m_list.GetSafeHwnd(); }
    bool HasSelection() const;

    const NObj::CArray<NObj::CUnicodeString>& m_titles;
    int m_page;
    CUnicodeListBox m_list;
};

class CGotoPageDlg : public CPageListDlg {
public:
    CGotoPageDlg(const NObj::CArray<NObj::CUnicodeString>& titles, int current, QWidget* parent);
    // After IDOK: the chosen page's index.
    int GetPage() const { return m_page; }

protected:
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
};

class CMovePagesDlg : public CPageListDlg {
public:
    static constexpr int kUp = 1089;
    static constexpr int kDown = 1090;

    CMovePagesDlg(const NObj::CArray<NObj::CUnicodeString>& titles, int current, bool locked, QWidget* parent);
    // After IDOK: for each place, the index its page had before.
    const NObj::CArray<int>& GetOrder() const { return m_order; }

protected:
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    bool m_locked;
    NObj::CArray<int> m_order;
};

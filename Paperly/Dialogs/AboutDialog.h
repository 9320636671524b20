#pragma once
// The About dialog: the program's icon, title and version line with the
// build number, the update address as a link, and the system-information
// tool.

#include "DialogExt.h"

#include "Messages.h"

extern NObj::CMessage MSG_QW_VERSION_INFO;

class CHyperLink;

class CAboutDialog : public CDialogExt {
public:
    static constexpr int kIcon = 803, kTitle = 804, kVersion = 805, kLink = 1224, kSystemInfo = 1396;
    // The release the version line names.
    static constexpr const char16_t* kRelease = u"6.5.1.190 (special)";

    explicit CAboutDialog(QWidget* parent);
    // The update address; a link only for a web address.
    CHyperLink* Link() const { return m_link; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    bool OnCommand(int id, int code, QWidget* control) override;
    // Never moved to a saved place.
    bool GetSavedWindowRect(NObj::CRect&) override { return false; }

private:
    CHyperLink* m_link = nullptr;
};

// Whether an address is opened from the dialog: http and https only.
bool IsWebAddress(const NObj::CUnicodeString& address);

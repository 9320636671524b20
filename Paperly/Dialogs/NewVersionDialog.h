#pragma once
// The announcement of a newer program: the message, and below it a link to
// the address it can be downloaded from.

#include "UnicodeString.h"

#include "Wnd/Dialog.h"

class CHyperLink;

class CUpdateCheckMsgDialog : public Wnd::Dialog {
public:
    static constexpr int kLink = 1231, kMessage = 1232, kClose = 1226;

    CUpdateCheckMsgDialog(const NObj::CUnicodeString& message, const NObj::CUnicodeString& link, QWidget* parent);
    CHyperLink* Link() const { return m_link; }

protected:
    bool LoadTemplate(Wnd::DialogTemplate& dialogTemplate) override;
    QPixmap LoadIcon(int id) override;
    bool OnInitDialog() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    CHyperLink* m_link = nullptr;
    NObj::CUnicodeString m_message;
    NObj::CUnicodeString m_linkText;
};

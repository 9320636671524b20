#include "NewVersionDialog.h"

#include "HyperLink.h"
#include "ResourceBridge.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include <QIcon>
#include <QLabel>

CUpdateCheckMsgDialog::CUpdateCheckMsgDialog(const NObj::CUnicodeString& message, const NObj::CUnicodeString& link,
                                             QWidget* parent)
    : Wnd::Dialog(parent), m_message(message), m_linkText(link)
{
}

bool CUpdateCheckMsgDialog::LoadTemplate(Wnd::DialogTemplate& dialogTemplate)
{
    return NOBJ_ASSERT(Unsup::LoadDialogTemplate(NObj::CResourceId(u"IDD_UPDATE_CHECK_MSG"), dialogTemplate));
}

QPixmap CUpdateCheckMsgDialog::LoadIcon(int id)
{
    return Unsup::LoadIcon(id).pixmap(32, 32);
}

bool CUpdateCheckMsgDialog::OnInitDialog()
{
    auto* label = ItemAs<QLabel>(kMessage);
    NOBJ_ASSERT(label != nullptr && Item(kLink) != nullptr);
    label->setText(Unsup::ToQt(m_message));
    m_link = new CHyperLink;
    ReplaceItem(kLink, m_link);
    m_link->setText(Unsup::ToQt(m_linkText));
    m_link->SetURL(m_linkText);
    m_link->Attach();
    return true;
}

bool CUpdateCheckMsgDialog::OnCommand(int id, int code, QWidget* control)
{
    if (id == kClose) {
        EndDialog(1);
        return true;
    }
    return Wnd::Dialog::OnCommand(id, code, control);
}

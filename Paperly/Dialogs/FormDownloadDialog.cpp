/*
 * Shows the progress of one form download and ends the modal dialog when it finishes, fails to
 * start or is cancelled. The request reports to the dialog, which copies the outcome into its own
 * members before it lets the request go. Ending is queued wherever the dialog or the request is
 * still in the middle of a call.
 */
#include "FormDownloadDialog.h"

#include "WindowAdapters.h"

#include "ERRORS.h"
#include "MessageHandlers.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>

#include <algorithm>

using NObj::CUnicodeString;

NObj::CMessage MSG_QW_DOWNLOAD_STATUS(u"MSG_QW_DOWNLOAD_STATUS", 0);

// The bar has 20 steps of 5 percent and stops at its end, while the text shows the number as
// given, except that a negative one counts as 0: 47 gives step 9 and "47%", 130 gives step 20 and
// "130%".
CDownloadStatus DownloadStatusOf(int percent)
{
    const int shown = percent < 0 ? 0 : percent;
    return {std::min(shown, 100) / 5,
            MSG_QW_DOWNLOAD_STATUS.UnicodeStr() + u" " + Unsup::FromQt(QString::number(shown)) + u"%"};
}

// check is only read here, so it need not outlive the constructor.
CFormDownLoadingDlg::CFormDownLoadingDlg(const CHttpFormRequestAsynchron& check, const CUnicodeString& folder,
                                         QWidget* parent)
    : CDialogExt(u"IDD_DIALOG_DOWNLOAD_NEW_FORM", parent), m_request(std::make_unique<CHttpGetNewFormAsynchron>()),
      m_folder(folder)
{
    m_request->CopyFrom(check);
}

CFormDownLoadingDlg::~CFormDownLoadingDlg() = default;

int CFormDownLoadingDlg::DoModal()
{
    return CDialogExt::DoModal();
}

bool CFormDownLoadingDlg::OnInitDialog()
{
    auto* bar = ItemAs<QProgressBar>(kProgressBar);
    NOBJ_ASSERT(bar != nullptr && ItemAs<QLabel>(kStatusText) != nullptr);
    bar->setRange(0, 20);
    bar->setValue(0);
    if (m_request) {
        // Set before the start, so that no report is missed.
        m_request->SetProgressSink(this);
        try {
            m_request->DownloadForm(m_folder);
        } catch (NObj::CException* e) {
            // Nothing was started: nothing will finish.
            NObj::MessageBoxW(MSG_QW_CONNECTION_FAILED.SubstParam(e->GetMessageText()).Ptr(),
                              NObj::mbOk | NObj::mbIconStop);
            e->Delete();
            m_request.reset();
            // The dialog is still being set up here, so the end waits for its event loop.
            QMetaObject::invokeMethod(this, [this] { EndDialog(IDCANCEL); }, Qt::QueuedConnection);
        }
    }
    return CDialogExt::OnInitDialog();
}

void CFormDownLoadingDlg::OnDownloadProgress(int percent)
{
    const CDownloadStatus status = DownloadStatusOf(percent);
    if (auto* bar = ItemAs<QProgressBar>(kProgressBar))
        bar->setValue(status.position);
    if (Item(kStatusText))
        SetDlgItemUnicodeText(this, kStatusText, status.text);
}

// The request must complete its work before its file and reply are asked for. The dialog ends with
// IDOK even after a bad reply, so success is told by m_success, not by the result of DoModal.
void CFormDownLoadingDlg::OnDownloadFinished()
{
    if (!m_request)
        return;
    m_request->OnRequestComplete();
    m_downloadedFile = m_request->GetDownloadedFile();
    m_success = m_request->IsReplyOk();
    // Not inside the request's own notification: it goes after it returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_request.reset();
            EndDialog(IDOK);
        },
        Qt::QueuedConnection);
}

void CFormDownLoadingDlg::OnCancel()
{
    // Its worker stops; nothing it queued reaches the dialog.
    m_request.reset();
    // Clears what OnDownloadFinished may already have stored, so a cancelled dialog reports no
    // file.
    m_downloadedFile = CUnicodeString();
    m_success = false;
    CDialogExt::OnCancel();
}

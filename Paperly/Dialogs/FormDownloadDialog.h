#pragma once
// The progress of a newer form's download: the dialog owns the request,
// starts it when its window opens, shows the percentage received and closes
// with OK when the request has finished; Cancel drops the request, and with
// it whatever it had still to deliver.

#include "DialogExt.h"
#include "HttpFormRequest.h"

#include "FormService.h"
#include "Messages.h"

#include <memory>

extern NObj::CMessage MSG_QW_DOWNLOAD_STATUS;

// The two notifications of the request, by the names the dialog and the
// request shared as window messages.
constexpr const char16_t* kPartialDataReceivedMessage = u"NIMBO_WM_PARTAL_DATA_RECEIVED ";
constexpr const char16_t* kRequestThreadCompleteMessage = u"NIMBO_WM_REQUEST_THREAD_COMPLETE";

// What the bar (0 to 20) and the status text show for a percentage.
struct CDownloadStatus {
    int position;
    NObj::CUnicodeString text;
};
CDownloadStatus DownloadStatusOf(int percent);

class CFormDownLoadingDlg : public CDialogExt, public IFormDownload, public IDownloadProgress {
public:
    static constexpr int kProgressBar = 1264;
    static constexpr int kStatusText = 1263;

    // Takes the service's values of the check that found the newer form.
    CFormDownLoadingDlg(const CHttpFormRequestAsynchron& check, const NObj::CUnicodeString& folder,
                        QWidget* parent);
    ~CFormDownLoadingDlg() override;

    // IDOK after the request finished, IDCANCEL after Cancel.
    int DoModal() override;
    bool Completed() const override { return m_success; }
    // Empty when the request stored none.
    NObj::CUnicodeString DownloadedPath() const override { return m_downloadedFile; }
    // Null once the download ended either way.
    CHttpGetNewFormAsynchron* Request() const { return m_request.get(); }

    // The request's notifications, on the GUI thread.
    void OnDownloadProgress(int percent) override;
    void OnDownloadFinished() override;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;

private:
    std::unique_ptr<CHttpGetNewFormAsynchron> m_request;
    NObj::CUnicodeString m_folder;
    NObj::CUnicodeString m_downloadedFile;
    bool m_success = false;
};

#pragma once
// The requests of the form service named by a package's "URLUpdateForm":
// whether a newer version of the form exists, and its download into the
// package's folder as a gzip file. The address is the service's, "/", the
// method, "formId=" and the form's identifier, percent-encoded.

#include "FormService.h"
#include "HttpReply.h"
#include "HttpRequestHandler.h"

#include "Messages.h"
#include "String.h"
#include "Time.h"
#include "UnicodeString.h"

#include <memory>

extern NObj::CMessage MSG_QW_ERROR_REQUEST;
extern NObj::CMessage MSG_QW_CONNECTION_FAILED;
extern NObj::CMessage MSG_QW_ERROR_PARSING;
extern NObj::CError ERR_QW_RESPONSE_PARSING_FAIL;
extern NObj::CMessage MSG_QW_FORM_REPLY_UNREADABLE;
extern NObj::CMessage MSG_QW_FORM_SERVICE_SILENT;
// The wait for a check: %0 seconds passed of at most %1.
extern NObj::CMessage MSG_QW_WAITING_FOR_FORM_SERVICE;

// What the check and the download share.
class CHttpFormRequestAsynchron : public CHttpRequestHandler {
public:
    // The last reply said "OK" and was read without error.
    bool IsReplyOk() const { return m_replyOk; }
    const NObj::CUnicodeString& GetFormId() const { return m_formId; }
    const NObj::CUnicodeString& GetReplyCreatedOn() const { return m_replyCreatedOn; }
    // Decimal, as sent.
    const NObj::CUnicodeString& GetReplyFormSize() const { return m_replyFormSize; }
    const NObj::CUnicodeString& GetDownloadedFile() const { return m_downloadedFile; }
    const NObj::CUnicodeString& GetFormPath() const { return m_formPath; }
    void SetFormPath(const NObj::CUnicodeString& path) { m_formPath = path; }
    const NObj::CString& GetServiceUrl() const { return m_serviceUrl; }
    // In the ANSI code page.
    void SetServiceUrl(const NObj::CString& url) { m_serviceUrl = url; }

protected:
    NObj::CString requestAddress(const char* method, const NObj::CUnicodeString& formId) const;

    bool m_replyOk = false;
    NObj::CUnicodeString m_formId;
    NObj::CUnicodeString m_replyCreatedOn;
    NObj::CUnicodeString m_replyFormSize;
    NObj::CUnicodeString m_downloadedFile;
    NObj::CUnicodeString m_formPath;
    NObj::CString m_serviceUrl;
    NObj::CString m_pathSeparator = "/";
};

// The check of the form files: started without notification, waited for on
// its worker, then completed by its caller.
class CHttpCheckFormIdAsynchron : public CHttpFormRequestAsynchron, public IFormUpdateRequest {
public:
    static constexpr const char* kServiceMethod = "getActualFormVersionId?";

    // Needs the form path and the service address; an empty one is an
    // internal error. createdOn: the local form's creation (all zero: none).
    void CheckFormId(const NObj::CUnicodeString& formId, const NObj::SYSTEMTIME& createdOn);
    // Reads the reply and shows what went wrong; nothing reaches the caller.
    void OnRequestComplete() override;

    bool IsNewerForm() const { return m_isNewerForm; }
    bool HasReply() const { return m_hasReply; }
    const NObj::CUnicodeString& GetReplyText() const { return m_replyText; }

    // ---- as the form files ask it
    // An address that cannot be used starts nothing; Complete shows why.
    void Start(const NObj::CString& address, const NObj::CUnicodeString& packagePath,
               const NObj::CUnicodeString& formDefId, const NObj::SYSTEMTIME& date) override;
    bool Wait(int milliseconds) override;
    void Complete() override;
    bool Succeeded() const override { return m_replyOk; }
    bool HasNewerForm() const override { return m_isNewerForm; }

private:
    void evaluate();

    NObj::CUnicodeString m_replyText;
    bool m_hasReply = false;
    NObj::CUnicodeString m_requestedFormId;
    NObj::CTime m_localCreatedOn;
    bool m_isNewerForm = false;
    std::unique_ptr<NObj::CException, void (*)(NObj::CException*)> m_startError{nullptr, &NObj::CException::Delete};
};

// Where a download reports; the form download dialog is one.
class IDownloadProgress {
public:
    // Percent of the size the check announced; above 100 for a longer reply.
    virtual void OnDownloadProgress(int percent) = 0;
    // The reply is complete (not after a stop): OnRequestComplete is due.
    virtual void OnDownloadFinished() = 0;

protected:
    ~IDownloadProgress() = default;
};

class CHttpGetNewFormAsynchron : public CHttpFormRequestAsynchron {
public:
    static constexpr const char* kServiceMethod = "getFormById?";

    // From a check that found a newer form.
    void CopyFrom(const CHttpFormRequestAsynchron& check);
    void SetProgressSink(IDownloadProgress* sink) { m_progress = sink; }
    // Starts the download into targetFolder; an empty address or form
    // identifier is an internal error.
    void DownloadForm(const NObj::CUnicodeString& targetFolder);

    void OnRequestNotify(int state) override;
    // Writes the form as targetFolder, its name and ".gzip"; shows what went
    // wrong.
    void OnRequestComplete() override;
    bool HasReply() const { return m_hasReply; }

private:
    void evaluate();

    bool m_hasReply = false;
    NObj::CUnicodeString m_targetFolder;
    IDownloadProgress* m_progress = nullptr;
};

// The download without a window: it runs to its end and shows no progress.
class CFormDownloadRun : public IFormDownload, private IDownloadProgress {
public:
    // Longer than every bound of a transfer together.
    static constexpr int kBoundMs = 330000;

    CFormDownloadRun(const CHttpFormRequestAsynchron& check, const NObj::CUnicodeString& folder);
    int DoModal() override;
    bool Completed() const override { return m_request.IsReplyOk(); }
    NObj::CUnicodeString DownloadedPath() const override { return m_request.GetDownloadedFile(); }

    CHttpGetNewFormAsynchron& Request() { return m_request; }

private:
    void OnDownloadProgress(int) override {}
    void OnDownloadFinished() override;

    CHttpGetNewFormAsynchron m_request;
    NObj::CUnicodeString m_folder;
    bool m_finished = false;
};

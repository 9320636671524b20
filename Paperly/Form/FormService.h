#pragma once
// What the update check needs of the form service: a request that asks
// whether a newer definition of a form exists, and the dialog that downloads
// it. Start-up installs the service over HTTP (HttpFormService.h); without
// one no service is reached.

#include "String.h"
#include "Time.h"
#include "UnicodeString.h"

#include <functional>
#include <memory>

class IFormUpdateRequest {
public:
    virtual ~IFormUpdateRequest() = default;
    // Starts asking address (8-bit text) on a worker of its own.
    virtual void Start(const NObj::CString& address, const NObj::CUnicodeString& packagePath,
                       const NObj::CUnicodeString& formDefId, const NObj::SYSTEMTIME& date) = 0;
    // False when the worker did not end within the time; it is then stopped
    // when the request goes.
    virtual bool Wait(int milliseconds) = 0;
    // Reads the answer after the wait; shows its own errors.
    virtual void Complete() = 0;
    virtual bool Succeeded() const = 0;
    virtual bool HasNewerForm() const = 0;
};

class IFormDownload {
public:
    virtual ~IFormDownload() = default;
    // 1 (OK) when it ended normally.
    virtual int DoModal() = 0;
    virtual bool Completed() const = 0;
    // The file the download was stored in.
    virtual NObj::CUnicodeString DownloadedPath() const = 0;
};

class IFormService {
public:
    virtual ~IFormService() = default;
    virtual std::unique_ptr<IFormUpdateRequest> CreateRequest() = 0;
    // Downloads what the request found into folder.
    virtual std::unique_ptr<IFormDownload> CreateDownload(IFormUpdateRequest& request,
                                                          const NObj::CUnicodeString& folder) = 0;
};

// None: no service.
IFormService* GetFormService();
// Returns the previous one; the caller keeps ownership.
IFormService* SetFormService(IFormService* service);

// A package's text is read whole: no download may be larger.
constexpr int64_t kMaxPackageBytes = 256 * 1024 * 1024;

// Unpacks a gzip file; false, after telling the user, when it cannot, or when
// the packed or the unpacked data exceed maxBytes. The target is written in
// full or not at all.
bool UnpackGzipFile(const NObj::CUnicodeString& source, const NObj::CUnicodeString& target, int64_t maxBytes);

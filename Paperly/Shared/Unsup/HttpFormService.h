#pragma once
// The form service of the form files over HTTP: the check is a
// CHttpCheckFormIdAsynchron, the download the dialogs' (see RequestDialogs.h).
// Start-up installs one with SetFormService.

#include "FormService.h"

class CHttpFormService : public IFormService {
public:
    std::unique_ptr<IFormUpdateRequest> CreateRequest() override;
    // request must be one this service created.
    std::unique_ptr<IFormDownload> CreateDownload(IFormUpdateRequest& request,
                                                  const NObj::CUnicodeString& folder) override;
};

#include "HttpFormService.h"

#include "HttpFormRequest.h"
#include "RequestDialogs.h"

#include "ERRORS.h"

std::unique_ptr<IFormUpdateRequest> CHttpFormService::CreateRequest()
{
    return std::make_unique<CHttpCheckFormIdAsynchron>();
}

std::unique_ptr<IFormDownload> CHttpFormService::CreateDownload(IFormUpdateRequest& request,
                                                                const NObj::CUnicodeString& folder)
{
    auto* check = dynamic_cast<CHttpCheckFormIdAsynchron*>(&request);
    NOBJ_ASSERT(check != nullptr);
    return GetRequestDialogs().CreateFormDownload(*check, folder);
}

// The replies of the update service and of the form service: any bytes as
// the body each reader is given. A reader answers with what the reply says
// or with the check error of what is missing; a download's name never
// leaves its folder.

#include "ObjectFuzzSupport.h"

#include "HttpReply.h"

#include "Time.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> bytes(data, data + size);
    Fuzzing::Guarded([&] {
        CUpdateOffer offer;
        ReadUpdateReply(bytes, offer);
    });
    Fuzzing::Guarded([&] {
        const CFormServiceReply reply = ReadFormCheckReply(bytes, NObj::CUnicodeString(u"form-1"));
        NObj::CTime day;
        if (reply.ok)
            ParseServiceDate(reply.createdOn, day);
    });
    Fuzzing::Guarded([&] {
        const CFormServiceReply reply = ReadFormDownloadReply(bytes);
        if (!reply.ok)
            return;
        for (int i = 0; i < reply.name.Length(); ++i)
            if (reply.name[i] == u'/' || reply.name[i] == u'\\')
                Fuzzing::Finding("a downloaded form's name holds a folder");
        if (reply.name.IsEmpty() || reply.name == u"." || reply.name == u"..")
            Fuzzing::Finding("a downloaded form's name is no file name");
    });
    return 0;
}

#include "FormService.h"

#include "AppServices.h"

#include "Exceptions.h"
#include "File.h"
#include "Messages.h"

#include <zlib.h>

#include <utility>

using NObj::CUnicodeString;

NObj::CError ERR_DECOMPRESS(u"ERR_DECOMPRESS", 1);
NObj::CMessage MSG_QW_CAN_NOT_OPEN_IN_FILE(u"MSG_QW_CAN_NOT_OPEN_IN_FILE", 1);
NObj::CMessage MSG_QW_CAN_NOT_WRITE_FILE(u"MSG_QW_CAN_NOT_WRITE_FILE", 0);
NObj::CMessage MSG_QW_CLOSE_ARCHIEV_FAILES(u"MSG_QW_CLOSE_ARCHIEV_FAILES", 0);
NObj::CMessage MSG_QW_PACKED_FILE_TOO_LARGE(u"MSG_QW_PACKED_FILE_TOO_LARGE", 1,
                                            u"the packed or the unpacked file is larger than %0 bytes");

namespace {

IFormService* service = nullptr;

void Fail(const CUnicodeString& reason)
{
    NObj::GenerateCheck(ERR_DECOMPRESS, reason);
}

class CGzipReader {
public:
    explicit CGzipReader(const CUnicodeString& path)
        : m_file(gzopen(path.CreateString(65001).Ptr(), "rb"))
    {
        if (!m_file)
            Fail(MSG_QW_CAN_NOT_OPEN_IN_FILE.SubstParam(path));
    }
    ~CGzipReader()
    {
        if (m_file)
            gzclose(m_file);
    }
    CGzipReader(const CGzipReader&) = delete;
    CGzipReader& operator=(const CGzipReader&) = delete;

    int Read(void* buffer, unsigned size)
    {
        const int n = gzread(m_file, buffer, size);
        if (n < 0) {
            int code = 0;
            Fail(CUnicodeString(gzerror(m_file, &code), 65001));
            return 0;
        }
        return n;
    }
    void Close()
    {
        gzFile file = std::exchange(m_file, nullptr);
        if (gzclose(file) != Z_OK)
            Fail(MSG_QW_CLOSE_ARCHIEV_FAILES.UnicodeStr());
    }

private:
    gzFile m_file;
};

} // namespace

IFormService* GetFormService()
{
    return service;
}

IFormService* SetFormService(IFormService* newService)
{
    return std::exchange(service, newService);
}

bool UnpackGzipFile(const CUnicodeString& source, const CUnicodeString& target, int64_t maxBytes)
{
    try {
        {
            NObj::CFile packed(source, NObj::ofRead | NObj::ofShareRead);
            if (packed.GetLength() > maxBytes)
                Fail(MSG_QW_PACKED_FILE_TOO_LARGE.SubstParam(NObj::UnicodeStr(int64_t(maxBytes))));
        }
        CGzipReader reader(source);
        // Written beside the target and renamed over it when complete.
        NObj::CFile out(target, NObj::ofWrite | NObj::ofCreate);
        int64_t total = 0;
        char buffer[0x4000];
        for (int n; (n = reader.Read(buffer, sizeof buffer)) > 0;) {
            total += n;
            if (total > maxBytes)
                Fail(MSG_QW_PACKED_FILE_TOO_LARGE.SubstParam(NObj::UnicodeStr(int64_t(maxBytes))));
            out.Write(buffer, n);
        }
        out.Close();
        reader.Close();
        return true;
    } catch (NObj::CException* e) {
        ReportException(e);
        e->Delete();
        return false;
    }
}

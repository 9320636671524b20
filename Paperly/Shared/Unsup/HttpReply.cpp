#include "HttpReply.h"

#include "XmlDom.h"

#include "Automation/DateSerial.h"

#include "Exceptions.h"
#include "FileSystem.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

NObj::CError ERR_QW_REPLY_ENCODING(u"ERR_QW_REPLY_ENCODING", 1);
NObj::CError ERR_QW_DOWNLOAD_NAME(u"ERR_QW_DOWNLOAD_NAME", 1);

using NObj::CUnicodeString;

namespace {

// The encoding the declaration names; empty when it names none.
std::string DeclaredEncoding(std::string_view bytes)
{
    if (!bytes.starts_with("<?xml"))
        return std::string();
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const size_t name = declaration.find("encoding");
    if (name == declaration.npos)
        return std::string();
    size_t at = declaration.find_first_not_of(" \t\r\n", name + 8);
    if (at == declaration.npos || declaration[at] != '=')
        return std::string();
    at = declaration.find_first_not_of(" \t\r\n", at + 1);
    if (at == declaration.npos || (declaration[at] != '"' && declaration[at] != '\''))
        return std::string();
    const size_t end = declaration.find(declaration[at], at + 1);
    return end == declaration.npos ? std::string() : std::string(declaration.substr(at + 1, end - at - 1));
}

struct CConverter {
    explicit CConverter(const char* from) : handle(iconv_open("UTF-16LE", from)) {}
    ~CConverter()
    {
        if (handle != reinterpret_cast<iconv_t>(-1))
            iconv_close(handle);
    }
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;
    iconv_t handle;
};

const char16_t* const kUpdateInfo = u"UpdateInfo";
const char16_t* const kProductInfo = u"ProductInfo";
const char16_t* const kProductVersion = u"ProductVersion";
const char16_t* const kDownloadUrl = u"DownloadURL";

const char16_t* const kResponse = u"response";
const char16_t* const kStatus = u"status";
const char16_t* const kFormSize = u"formSize";
const char16_t* const kFormId = u"formId";
const char16_t* const kCreatedOn = u"createdOn";
const char16_t* const kErrorMessage = u"errorMessage";
const char16_t* const kName = u"name";
const char16_t* const kTitle = u"title";
const char16_t* const kFormFile = u"formFile";
const char16_t* const kStatusOk = u"OK";

// The response element; the status decides, so it is read first and a
// refusal needs nothing else.
Xml::CXmlNode ReadStatus(const Xml::CXmlDocument& reply, CFormServiceReply& read)
{
    const Xml::CXmlNode response = GetTag(reply, kResponse);
    const CUnicodeString status = GetTagText(GetTag(response, kStatus));
    read.ok = status == kStatusOk;
    if (!read.ok) {
        read.errorMessage = GetTagText(SelectOptional(response, kErrorMessage));
        if (read.errorMessage.IsEmpty())
            read.errorMessage = status;
    }
    return response;
}

// A name the download may be written under: not empty, no control
// character, no folder of its own.
bool IsUsableName(const CUnicodeString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..")
        return false;
    const char16_t* end = name.Ptr() + name.Length();
    return std::none_of(name.Ptr(), end, [](char16_t c) { return c < 0x20 || c == 0x7F || c == u'/' || c == u'\\'; });
}

} // namespace

NObj::CUnicodeString ReplyText(const std::vector<uint8_t>& bytes)
{
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string encoding;
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        encoding = "UTF-8";
    } else if (text.starts_with("\xFF\xFE")) {
        text.remove_prefix(2);
        encoding = "UTF-16LE";
    } else if (text.starts_with("\xFE\xFF")) {
        text.remove_prefix(2);
        encoding = "UTF-16BE";
    } else {
        encoding = DeclaredEncoding(text);
        if (encoding.empty())
            encoding = "UTF-8";
    }
    const NObj::CUnicodeString name(encoding.c_str(), 65001);
    const CConverter converter(encoding.c_str());
    if (converter.handle == reinterpret_cast<iconv_t>(-1))
        NObj::GenerateCheck(ERR_QW_REPLY_ENCODING, name.Ptr());
    std::u16string converted(text.size() + 1, u'\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = reinterpret_cast<char*>(converted.data());
    size_t outLeft = converted.size() * sizeof(char16_t);
    // Every encoding takes at least one byte per UTF-16 unit.
    if (iconv(converter.handle, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
        NObj::GenerateCheck(ERR_QW_REPLY_ENCODING, name.Ptr());
    converted.resize(converted.size() - outLeft / sizeof(char16_t));
    return Unicode(converted);
}

Xml::CXmlDocument LoadReply(const NObj::CUnicodeString& text)
{
    Xml::CXmlDocument document;
    document.LoadXml(std::u16string_view(text.Ptr(), static_cast<size_t>(text.Length())));
    return document;
}

bool ReadUpdateReply(const std::vector<uint8_t>& bytes, CUpdateOffer& offer)
{
    if (bytes.empty())
        return false;
    const Xml::CXmlDocument reply = LoadReply(ReplyText(bytes));
    const Xml::CXmlNode info = GetTag(GetTag(reply, kUpdateInfo), kProductInfo);
    offer.version = GetAttribute(info, kProductVersion);
    offer.address = GetAttribute(info, kDownloadUrl);
    return true;
}

CFormServiceReply ReadFormCheckReply(const std::vector<uint8_t>& bytes, const CUnicodeString& requestedFormId)
{
    CFormServiceReply read;
    const Xml::CXmlDocument reply = LoadReply(ReplyText(bytes));
    const Xml::CXmlNode response = ReadStatus(reply, read);
    if (!read.ok)
        return read;
    read.formSize = GetTagText(GetTag(response, kFormSize));
    read.formId = GetTagText(GetTag(response, kFormId));
    // Another identifier is newer whatever its date says.
    read.createdOn = read.formId == requestedFormId ? GetTagText(GetTag(response, kCreatedOn))
                                                   : GetTagText(SelectOptional(response, kCreatedOn));
    return read;
}

CFormServiceReply ReadFormDownloadReply(const std::vector<uint8_t>& bytes)
{
    CFormServiceReply read;
    const Xml::CXmlDocument reply = LoadReply(ReplyText(bytes));
    const Xml::CXmlNode response = ReadStatus(reply, read);
    if (!read.ok)
        return read;
    read.name = NObj::FileSystem::GetName(GetTagText(GetTag(response, kName)));
    if (!IsUsableName(read.name))
        NObj::GenerateCheck(ERR_QW_DOWNLOAD_NAME, read.name.Ptr());
    GetTag(response, kTitle);
    const Xml::CXmlNode formFile = GetTag(response, kFormFile);
    read.formFile = DomCall([&] { return formFile.DecodeBase64Text(); });
    return read;
}

bool ParseServiceDate(const CUnicodeString& text, NObj::CTime& day)
{
    const int first = text.CharPos(u'-');
    if (first < 0)
        return false;
    const int second = text.CharPos(u'-', first + 1);
    if (second < 0)
        return false;
    int year = 0, month = 0, date = 0;
    if (!text.Left(first).Value(year, 10) || !text.Mid(first + 1, second - first - 1).Value(month, 10) ||
        !text.Mid(second + 1).Value(date, 10))
        return false;
    if (year < 1601 || year > 9999 || month < 1 || month > 12 || date < 1 ||
        date > Automation::DaysInMonth(year, month))
        return false;
    day = NObj::CTime(year, month, date, 0, 0, 0, 0, 0);
    return true;
}

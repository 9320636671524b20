#include "SignInfo.h"

#include <openssl/err.h>
#include <openssl/objects.h>

#include <ctime>

namespace Signing {

namespace {

struct CLabels {
    const char* signer;
    const char* issuer;
    const char* validFrom;
    const char* validUntil;
    const char* signedAt;
    const char* unknown;
};

const CLabels kEnglish{"Signer", "Issuer", "Valid from", "Valid until", "Signed at", "unknown"};
const CLabels kLithuanian{"Pasirašė", "Išdavė", "Galioja nuo", "Galioja iki", "Pasirašyta", "nežinoma"};

std::string NameText(const X509_NAME* name)
{
    CBio out(BIO_new(BIO_s_mem()));
    // Letters beyond ASCII as UTF-8, not escaped.
    if (!name || !out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return std::string();
    return ReadAll(out.get());
}

std::string TimeText(const ASN1_TIME* time)
{
    struct tm parts {};
    if (!time || !ASN1_TIME_to_tm(time, &parts))
        return std::string();
    char text[32];
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) ? text : std::string();
}

const ASN1_TIME* SigningTime(CMS_SignerInfo* info)
{
    const int at = CMS_signed_get_attr_by_NID(info, NID_pkcs9_signingTime, -1);
    X509_ATTRIBUTE* attribute = at >= 0 ? CMS_signed_get_attr(info, at) : nullptr;
    const ASN1_TYPE* value = attribute ? X509_ATTRIBUTE_get0_type(attribute, 0) : nullptr;
    if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME))
        return nullptr;
    return value->value.utctime;
}

void Line(std::string& text, const char* label, const std::string& value, const CLabels& labels)
{
    text += label;
    text += ": ";
    text += value.empty() ? labels.unknown : value;
    text += "\n";
}

} // namespace

std::string DescribeSigners(CMS_ContentInfo* cms, TLanguage language)
{
    const CLabels& labels = language == TLanguage::lithuanian ? kLithuanian : kEnglish;
    // Each signer's certificate from those the container carries.
    CMS_set1_signers_certs(cms, nullptr, 0);
    ERR_clear_error();
    STACK_OF(CMS_SignerInfo)* infos = CMS_get0_SignerInfos(cms);
    std::string text;
    for (int i = 0; i < sk_CMS_SignerInfo_num(infos); ++i) {
        CMS_SignerInfo* info = sk_CMS_SignerInfo_value(infos, i);
        X509* certificate = nullptr;
        CMS_SignerInfo_get0_algs(info, nullptr, &certificate, nullptr, nullptr);
        if (!text.empty())
            text += "\n";
        Line(text, labels.signer, certificate ? NameText(X509_get_subject_name(certificate)) : "", labels);
        Line(text, labels.issuer, certificate ? NameText(X509_get_issuer_name(certificate)) : "", labels);
        Line(text, labels.validFrom, certificate ? TimeText(X509_get0_notBefore(certificate)) : "", labels);
        Line(text, labels.validUntil, certificate ? TimeText(X509_get0_notAfter(certificate)) : "", labels);
        Line(text, labels.signedAt, TimeText(SigningTime(info)), labels);
    }
    return text;
}

} // namespace Signing

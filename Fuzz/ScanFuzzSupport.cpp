#include "ScanFuzzSupport.h"

namespace Fuzzing {

using namespace ScanManager;

std::vector<CCall> ProgramSession(const std::string& folder)
{
    const auto string = [](const std::u16string& text) {
        CWriter body;
        body.String(text);
        return body;
    };
    const auto number = [](uint32_t value) {
        CWriter body;
        body.U32(value);
        return body;
    };
    CWriter scan = string(u"test:0");
    scan.String(std::u16string(folder.begin(), folder.end()));
    TScanParams params;
    params.mode = kScanModeBase;
    scan.Params(params);
    return {
        {procOpenSession, number(0)},
        {procSetLanguage, number(18)},
        {procSetClientName, string(u"Paperly")},
        {procSetSettingsFile, string(u"/nonexistent/ScanForm.ini")},
        {procGetSourceList, number(static_cast<uint32_t>(kFirstSourceListSize))},
        {procGetDefaultSource, CWriter()},
        {procGetSourceInfo, string(u"test:0")},
        {procScan, scan},
        {procGetScanState, string(u"test:0")},
        {procGetNextImageFile, string(u"test:0")},
        {procGetNextImageFile, string(u"test:0")},
        {procEndScan, string(u"test:0")},
        {procCloseSession, number(1)},
    };
}

void AppendFrame(std::vector<uint8_t>& stream, uint32_t head, const std::vector<uint8_t>& body)
{
    CWriter frame;
    frame.U32(static_cast<uint32_t>(body.size() + 4));
    frame.U32(head);
    stream.insert(stream.end(), frame.Bytes().begin(), frame.Bytes().end());
    stream.insert(stream.end(), body.begin(), body.end());
}

} // namespace Fuzzing

#include "ScanServer.h"

#include "Unicode/Utf.h"

#include <algorithm>
#include <sys/stat.h>

namespace ScanManager {

namespace {

std::string Narrow(const std::u16string& text)
{
    return Unicode::Utf16ToUtf8Lenient(text);
}

std::u16string Wide(const std::string& text)
{
    return Unicode::Utf8ToUtf16(text);
}

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

CScanServer::~CScanServer()
{
    stopScan();
}

void CScanServer::EndSession()
{
    stopScan();
    std::lock_guard<std::mutex> guard(m_lock);
    m_files.clear();
    m_nextFile = 0;
    m_context = 0;
}

bool CScanServer::Answer(uint32_t procedure, const std::vector<uint8_t>& body, uint32_t& status, CWriter& out)
{
    CReader in(body);
    bool goOn = true;
    CWriter results;
    status = answer(procedure, in, results, goOn);
    // What a call holds beyond its parameters is as bad as what it lacks.
    if (status == 0 && !in.Done())
        status = kStatusBadData;
    if (status == 0)
        out = results;
    return goOn;
}

TSourceOptions CScanServer::optionsOf(const std::string& source) const
{
    const auto sections = ReadSettingsFile(Narrow(m_settingsFile));
    const auto found = sections.find(source);
    return found == sections.end() ? TSourceOptions() : found->second;
}

bool CScanServer::isBusy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_scanning;
}

// SANE is asked only between scans: the worker owns it meanwhile.
void CScanServer::refreshSources()
{
    if (!isBusy())
        m_sources = m_scanners.List();
}

bool CScanServer::isKnown(const std::string& source)
{
    if (m_sources.empty())
        m_sources = m_scanners.List();
    return std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end();
}

uint32_t CScanServer::answer(uint32_t procedure, CReader& in, CWriter& out, bool& goOn)
{
    switch (procedure) {
    case procOpenSession:
        in.U32();
        m_context = 1;
        refreshSources();
        out.U32(m_context);
        out.I32(0); // no window of ours to bring forward
        return 0;
    case procCloseSession:
        in.U32();
        EndSession();
        out.U32(0);
        goOn = false;
        return 0;
    case procSetClientName:
        m_clientName = in.String();
        return 0;
    case procSetLanguage:
        m_language = in.U32();
        return 0;
    case procSetSettingsFile:
        m_settingsFile = in.String();
        return 0;
    case procGetDefaultSource:
        refreshSources();
        out.Name(m_sources.empty() ? std::u16string() : Wide(m_sources.front()));
        return 0;
    case procGetSourceList: {
        const int32_t offered = in.I32();
        refreshSources();
        std::u16string list;
        for (const std::string& name : m_sources)
            list += Wide(name) + u'\0';
        list += u'\0';
        if (list.size() > kMaxStringUnits)
            return kStatusCallFailed;
        const int32_t needed = static_cast<int32_t>(list.size());
        if (offered < needed) {
            out.I32(-needed);
            out.Units(u"");
        } else {
            out.I32(needed);
            out.Units(list);
        }
        return 0;
    }
    case procGetSourceInfo: {
        const std::string source = Narrow(in.String());
        if (!in.Ok())
            return kStatusBadData;
        if (isBusy() || !isKnown(source))
            return kStatusCallFailed;
        out.I32(m_scanners.HasFeeder(source, optionsOf(source)) ? 1 : 0);
        out.I32(0);
        out.I32(0);
        return 0;
    }
    case procGetScanState: {
        in.String();
        std::lock_guard<std::mutex> guard(m_lock);
        out.I32(m_scanning ? 1 : 0);
        out.I32(m_lastStatus);
        out.I32(static_cast<int32_t>(m_files.size()));
        out.I32(0);
        out.I32(0);
        return 0;
    }
    case procGetNextImageFile: {
        in.String();
        std::lock_guard<std::mutex> guard(m_lock);
        out.Name(m_nextFile < m_files.size() ? Wide(m_files[m_nextFile++]) : std::u16string());
        return 0;
    }
    case procScan: {
        const std::string source = Narrow(in.String());
        const std::string folder = Narrow(in.String());
        const TScanParams params = in.Params();
        if (!in.Done())
            return kStatusBadData;
        return startScan(source, folder, params);
    }
    case procEndScan:
        in.String();
        stopScan();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_files.clear();
            m_nextFile = 0;
        }
        return 0;
    default:
        return kStatusProcedureUnknown;
    }
}

uint32_t CScanServer::startScan(const std::string& source, const std::string& folder, const TScanParams& params)
{
    if (source.empty() || !IsFolder(folder) || isBusy() || !isKnown(source))
        return kStatusCallFailed;
    stopScan();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scanning = true;
        m_lastStatus = 0;
        m_files.clear();
        m_nextFile = 0;
    }
    const bool feeder = (params.mode & kScanModeFeeder) != 0;
    const TSourceOptions options = optionsOf(source);
    m_worker = std::thread([this, source, folder, feeder, options] {
        const int status = m_scanners.Scan(source, options, folder, feeder, [this](const std::string& file) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_files.push_back(file);
        });
        std::lock_guard<std::mutex> guard(m_lock);
        m_lastStatus = status;
        m_scanning = false;
    });
    return 0;
}

void CScanServer::stopScan()
{
    if (!m_worker.joinable())
        return;
    m_scanners.Cancel();
    m_worker.join();
}

} // namespace ScanManager

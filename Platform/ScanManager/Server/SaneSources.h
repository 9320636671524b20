#pragma once
// The scanners SANE knows, and one scan of a source into TIFF files.

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ScanManager {

// What the settings file asks of one source: option name to value.
using TSourceOptions = std::map<std::string, std::string>;

// The sections of a settings file ("[source]" then "option=value" lines);
// a file that cannot be read gives none.
std::map<std::string, TSourceOptions> ReadSettingsFile(const std::string& path);

// What the server asks of the scanners.
class IScanSources {
public:
    virtual ~IScanSources() = default;
    // The device names, asked anew.
    virtual std::vector<std::string> List() = 0;
    // Whether the source, with its options applied, takes paper from a
    // document feeder. False for a source that cannot be opened.
    virtual bool HasFeeder(const std::string& name, const TSourceOptions& options) = 0;
    // Scans into the folder: one frame, or with the feeder every page until
    // it is empty. Each finished page is handed to done as an uncompressed
    // TIFF file. Answers the last SANE status (0 for success).
    virtual int Scan(const std::string& name, const TSourceOptions& options, const std::string& folder, bool feeder,
                     const std::function<void(const std::string&)>& done) = 0;
    // Asks a running scan to stop; any thread.
    virtual void Cancel() = 0;
};

class CSaneSources : public IScanSources {
public:
    CSaneSources();
    ~CSaneSources() override;
    CSaneSources(const CSaneSources&) = delete;
    CSaneSources& operator=(const CSaneSources&) = delete;

    std::vector<std::string> List() override;
    bool HasFeeder(const std::string& name, const TSourceOptions& options) override;
    int Scan(const std::string& name, const TSourceOptions& options, const std::string& folder, bool feeder,
             const std::function<void(const std::string&)>& done) override;
    void Cancel() override;

private:
    void* open(const std::string& name, const TSourceOptions& options);

    bool m_initialized = false;
    std::map<std::string, void*> m_handles;
    std::atomic<void*> m_scanning{nullptr};
};

} // namespace ScanManager

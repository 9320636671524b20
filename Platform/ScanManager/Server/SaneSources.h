#pragma once
// The scanners SANE knows, and one scan of a source into TIFF files.

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace ScanManager {

// What the settings file asks of one source: option name to value.
using TSourceOptions = std::map<std::string, std::string>;

// The sections of a settings file ("[source]" then "option=value" lines);
// a file that cannot be read gives none.
std::map<std::string, TSourceOptions> ReadSettingsFile(const std::string& path);

class CSaneSources {
public:
    CSaneSources();
    ~CSaneSources();
    CSaneSources(const CSaneSources&) = delete;
    CSaneSources& operator=(const CSaneSources&) = delete;

    // The device names, asked of SANE anew.
    std::vector<std::string> List();
    // Whether the source, with its options applied, takes paper from a
    // document feeder. False for a source that cannot be opened.
    bool HasFeeder(const std::string& name, const TSourceOptions& options);
    // Scans into the folder: one frame, or with the feeder every page until
    // it is empty. Each finished page is handed to done as an uncompressed
    // TIFF file. Answers the last SANE status (0 for success).
    template <class F>
    int Scan(const std::string& name, const TSourceOptions& options, const std::string& folder, bool feeder,
             F&& done)
    {
        return scan(name, options, folder, feeder, &done, [](void* f, const std::string& file) {
            (*static_cast<F*>(f))(file);
        });
    }
    // Asks a running scan to stop; any thread.
    void Cancel();

private:
    int scan(const std::string& name, const TSourceOptions& options, const std::string& folder, bool feeder,
             void* context, void (*done)(void*, const std::string&));
    void* open(const std::string& name, const TSourceOptions& options);

    bool m_initialized = false;
    std::map<std::string, void*> m_handles;
    std::atomic<void*> m_scanning{nullptr};
};

} // namespace ScanManager

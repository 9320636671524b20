#include "SaneSources.h"

#include <sane/sane.h>
#include <sane/saneopts.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace ScanManager {

namespace {

// Without a word from the settings file a source scans at this resolution.
constexpr double kDefaultResolution = 150;
// A feeder that never reports empty still ends.
constexpr int kMaxFeederPages = 500;
// A frame of unknown height ends at this many bytes.
constexpr size_t kMaxFrameBytes = size_t(1) << 30;

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool NamesFeeder(const std::string& value)
{
    const std::string lower = Lower(value);
    return lower.find("feeder") != std::string::npos || lower.find("adf") != std::string::npos;
}

// Sets one option by its name from text, as far as its type allows.
void SetOption(SANE_Handle handle, const std::string& name, const std::string& value)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (!option)
            return;
        if (!option->name || name != option->name || !SANE_OPTION_IS_SETTABLE(option->cap) ||
            !SANE_OPTION_IS_ACTIVE(option->cap))
            continue;
        switch (option->type) {
        case SANE_TYPE_STRING: {
            std::vector<char> buffer(static_cast<size_t>(std::max<SANE_Int>(option->size, 1)), '\0');
            std::memcpy(buffer.data(), value.data(), std::min(value.size(), buffer.size() - 1));
            sane_control_option(handle, i, SANE_ACTION_SET_VALUE, buffer.data(), nullptr);
            return;
        }
        case SANE_TYPE_INT:
        case SANE_TYPE_BOOL: {
            SANE_Word word = static_cast<SANE_Word>(std::strtol(value.c_str(), nullptr, 10));
            if (option->size == sizeof(SANE_Word))
                sane_control_option(handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
            return;
        }
        case SANE_TYPE_FIXED: {
            SANE_Word word = SANE_FIX(std::strtod(value.c_str(), nullptr));
            if (option->size == sizeof(SANE_Word))
                sane_control_option(handle, i, SANE_ACTION_SET_VALUE, &word, nullptr);
            return;
        }
        default:
            return;
        }
    }
}

// The current text of a string option, empty when there is none.
std::string StringOption(SANE_Handle handle, const char* name)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (!option)
            return {};
        if (!option->name || std::strcmp(option->name, name) != 0 || option->type != SANE_TYPE_STRING ||
            !SANE_OPTION_IS_ACTIVE(option->cap) || option->size <= 0)
            continue;
        std::vector<char> buffer(static_cast<size_t>(option->size) + 1, '\0');
        if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, buffer.data(), nullptr) != SANE_STATUS_GOOD)
            return {};
        return buffer.data();
    }
}

double ResolutionOption(SANE_Handle handle)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (!option)
            return 0;
        if (!option->name || std::strcmp(option->name, SANE_NAME_SCAN_RESOLUTION) != 0 ||
            option->size != sizeof(SANE_Word))
            continue;
        SANE_Word word = 0;
        if (sane_control_option(handle, i, SANE_ACTION_GET_VALUE, &word, nullptr) != SANE_STATUS_GOOD)
            return 0;
        return option->type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : word;
    }
}

// Writes one frame as an uncompressed TIFF page.
bool WriteTiff(const std::string& path, const SANE_Parameters& p, int lines, const std::vector<uint8_t>& data,
               double resolution)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    const bool colour = p.format == SANE_FRAME_RGB;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(p.pixels_per_line));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(lines));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(p.depth));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(colour ? 3 : 1));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // SANE's line art has 1 for black.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 colour ? PHOTOMETRIC_RGB : (p.depth == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    if (resolution > 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, static_cast<float>(resolution));
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, static_cast<float>(resolution));
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    bool ok = true;
    std::vector<uint8_t> line(static_cast<size_t>(p.bytes_per_line));
    for (int y = 0; ok && y < lines; ++y) {
        std::memcpy(line.data(), data.data() + static_cast<size_t>(y) * p.bytes_per_line, line.size());
        ok = TIFFWriteScanline(tiff, line.data(), static_cast<uint32_t>(y), 0) >= 0;
    }
    TIFFClose(tiff);
    return ok;
}

} // namespace

std::map<std::string, TSourceOptions> ReadSettingsFile(const std::string& path)
{
    std::map<std::string, TSourceOptions> sections;
    std::ifstream in(path);
    std::string line, section;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos && !section.empty())
            sections[section][Trimmed(line.substr(0, equals))] = Trimmed(line.substr(equals + 1));
    }
    return sections;
}

CSaneSources::CSaneSources()
{
    SANE_Int version = 0;
    m_initialized = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

CSaneSources::~CSaneSources()
{
    for (auto& [name, handle] : m_handles)
        sane_close(handle);
    if (m_initialized)
        sane_exit();
}

std::vector<std::string> CSaneSources::List()
{
    std::vector<std::string> names;
    const SANE_Device** devices = nullptr;
    if (!m_initialized || sane_get_devices(&devices, SANE_TRUE) != SANE_STATUS_GOOD || !devices)
        return names;
    for (int i = 0; devices[i]; ++i)
        if (devices[i]->name && *devices[i]->name)
            names.emplace_back(devices[i]->name);
    return names;
}

void* CSaneSources::open(const std::string& name, const TSourceOptions& options)
{
    if (!m_initialized)
        return nullptr;
    auto found = m_handles.find(name);
    SANE_Handle handle = found == m_handles.end() ? nullptr : found->second;
    if (!handle) {
        if (sane_open(name.c_str(), &handle) != SANE_STATUS_GOOD)
            return nullptr;
        m_handles[name] = handle;
        if (!options.count(SANE_NAME_SCAN_RESOLUTION))
            SetOption(handle, SANE_NAME_SCAN_RESOLUTION, std::to_string(kDefaultResolution));
    }
    // The source comes first: it decides which other options are active.
    if (auto source = options.find(SANE_NAME_SCAN_SOURCE); source != options.end())
        SetOption(handle, source->first, source->second);
    for (const auto& [option, value] : options)
        if (option != SANE_NAME_SCAN_SOURCE)
            SetOption(handle, option, value);
    return handle;
}

bool CSaneSources::HasFeeder(const std::string& name, const TSourceOptions& options)
{
    SANE_Handle handle = open(name, options);
    return handle && NamesFeeder(StringOption(handle, SANE_NAME_SCAN_SOURCE));
}

void CSaneSources::Cancel()
{
    if (void* handle = m_scanning.load())
        sane_cancel(handle);
}

int CSaneSources::Scan(const std::string& name, const TSourceOptions& options, const std::string& folder,
                       bool feeder, const std::function<void(const std::string&)>& done)
{
    SANE_Handle handle = open(name, options);
    if (!handle)
        return SANE_STATUS_INVAL;
    const double resolution = ResolutionOption(handle);
    m_scanning = handle;
    SANE_Status status = SANE_STATUS_GOOD;
    for (int page = 0; page < (feeder ? kMaxFeederPages : 1); ++page) {
        status = sane_start(handle);
        if (status != SANE_STATUS_GOOD)
            break;
        SANE_Parameters p{};
        status = sane_get_parameters(handle, &p);
        if (status == SANE_STATUS_GOOD &&
            (!(p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB) || !p.last_frame ||
             !(p.depth == 1 || p.depth == 8 || p.depth == 16) || p.pixels_per_line <= 0 || p.bytes_per_line <= 0))
            status = SANE_STATUS_UNSUPPORTED;
        std::vector<uint8_t> data;
        std::vector<uint8_t> buffer(64 * 1024);
        while (status == SANE_STATUS_GOOD) {
            SANE_Int got = 0;
            status = sane_read(handle, buffer.data(), static_cast<SANE_Int>(buffer.size()), &got);
            if (status == SANE_STATUS_GOOD)
                data.insert(data.end(), buffer.begin(), buffer.begin() + got);
            if (data.size() > kMaxFrameBytes)
                status = SANE_STATUS_NO_MEM;
        }
        if (status != SANE_STATUS_EOF)
            break;
        status = SANE_STATUS_GOOD;
        const int lines = static_cast<int>(data.size() / static_cast<size_t>(p.bytes_per_line));
        std::string path = folder + "/ScanXXXXXX.tif";
        const int fd = mkstemps(path.data(), 4);
        if (fd < 0) {
            status = SANE_STATUS_IO_ERROR;
            break;
        }
        close(fd);
        if (lines <= 0 || !WriteTiff(path, p, lines, data, resolution)) {
            unlink(path.c_str());
            status = SANE_STATUS_IO_ERROR;
            break;
        }
        done(path);
    }
    sane_cancel(handle);
    m_scanning = nullptr;
    // An emptied feeder is the normal end of a feeder scan.
    return status == SANE_STATUS_NO_DOCS ? SANE_STATUS_GOOD : status;
}

} // namespace ScanManager

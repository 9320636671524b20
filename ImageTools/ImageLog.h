#pragma once
// Named diagnostic logs of the image operations. Each log is a static object
// switched on per user by a boolean value named after the log below the
// image-tools log-options key. Writing never disturbs the operation that
// logs: a failing write is dropped, and the next one tries again.

#include "UnicodeString.h"

#include <cstdint>

class CImageLog {
public:
    // fileName is the file's name inside the logs' folder; empty for a log
    // that only has its switch.
    CImageLog(const char16_t* name, const char16_t* fileName, bool writesToFile, int32_t sizeLimit);
    ~CImageLog();
    CImageLog(const CImageLog&) = delete;
    CImageLog& operator=(const CImageLog&) = delete;

    // Reads the switch; an enabled log writes its start line.
    void Open();
    // Stores the switch when the setting holds another value; an enabled log
    // writes its finish line. A log that is not open is left alone.
    void Close();

    // Writing to a log that is not open is an internal error.
    CImageLog& Write(const NObj::CUnicodeString& text);
    // A null text is an internal error.
    CImageLog& Write(const char16_t* text);
    template <class... Args>
    CImageLog& WriteFormat(const char16_t* format, const Args&... args)
    {
        if (!CheckOpen() || !m_enabled)
            return *this;
        return Write(NObj::CUnicodeString::Sprintf(format, args...));
    }

    // Callers that build costly texts ask first.
    bool IsEnabled() const { return m_enabled; }
    bool IsOpen() const { return m_open; }
    const NObj::CUnicodeString& GetName() const { return m_name; }
    // Where the file of the log lies; empty for a log without a file.
    NObj::CUnicodeString GetFilePath() const;

    // Every log, in the order of the list.
    static void OpenAll();
    static void CloseAll();
    // The folder of the log files: "Pixwell" in the user's local data folder.
    static NObj::CUnicodeString GetFolder();

private:
    bool CheckOpen() const;
    void WriteSessionLine(const char16_t* event);
    void AppendToFile(const NObj::CUnicodeString& text);

    CImageLog* m_next;
    NObj::CUnicodeString m_name;
    NObj::CUnicodeString m_fileName;
    bool m_writesToFile;
    int32_t m_sizeLimit;
    bool m_open = false;
    bool m_enabled = false;
};

// Skew measurement, garbage areas and image-parameter warnings.
extern CImageLog ImageFileLog;
// Dust histograms.
extern CImageLog ImageCalcDustLog;
// Only a switch: nothing writes to it.
extern CImageLog ImageTraceLog;
// Colour histograms of the text and background colour detection.
extern CImageLog DetectColorHistogramLog;

#pragma once
// One scan at a time on the GUI thread: the choice of the source, the scan
// parameters from the user's options, the wait while the scanner works and
// the first image it made.

#include "DedaVozizov.h"

class ScanSupport {
public:
    // Makes name a source the manager knows: a name it no longer lists
    // becomes its default, or its first source. Whether that worked.
    bool ValidateSource(NObj::CUnicodeString& name);
    // The source dialog over the list; OK stores the chosen name.
    int SelectSource(NObj::CUnicodeString& name);
    // Scans from the source into the folder; the first image's path. Every
    // further image the manager names inside the folder is deleted.
    NObj::CUnicodeString Scan(const NObj::CUnicodeString& source, const NObj::CUnicodeString& folder,
                              bool correctSkew, bool removeGarbage, bool discardColors, bool acceptInput);

    // The bits of the options member of the scan parameters.
    static int ScanOptions(bool correctSkew, bool removeGarbage, bool discardColors);

private:
    void waitWhileScanning(const NObj::CUnicodeString& source, bool acceptInput);

    int64_t m_nextPoll = 0;
    NObj::CUnicodeString m_scanning;
};

ScanSupport& GetScanSupport();

// Deletes a file the manager named when it is a regular file (not a link)
// directly inside the folder the scan was given; anything else stays.
bool DeleteScannedFile(const NObj::CUnicodeString& folder, const NObj::CUnicodeString& path);

#pragma once
// The outside converter library, loaded once by absolute path from the PDF
// library's folder and kept until a destroyed extractor finds it idle or the
// module is cleaned up, and the count of live objects that use it.

#include <atomic>

// True when the library is loaded (now or before); false when it is not
// there or does not load. A missing entry point raises the system error.
bool LoadConverterLibrary();
// Calls its clean-up entry and frees it; false when nothing was loaded or
// the freeing failed.
bool UnloadConverterLibrary();
bool IsConverterLibraryLoaded();

// Extractors and images of the converter path now alive.
extern std::atomic<int> ConverterObjectCount;

// Counts one live object for the life of the member.
class CConverterObjectCount {
public:
    CConverterObjectCount();
    ~CConverterObjectCount();
    CConverterObjectCount(const CConverterObjectCount&) = delete;
    CConverterObjectCount& operator=(const CConverterObjectCount&) = delete;
};

#pragma once
// The process-wide values of the image operations: the private TIFF tag
// numbers and copy-page marker of the image-tools mode, the source text of
// every image parameters record, the key below which the image logs read
// their switches, and the prefix of intermediate files. The library module
// sets them once at start-up, before any image operation runs; afterwards
// they are read without a lock.

#include "String.h"
#include "UnicodeString.h"

#include <cstdint>

// The tags of the private records of a prepared TIFF page; 0 before the mode is set.
struct CImageToolsTags {
    uint16_t imageParams = 0;
    uint16_t copyPageMarker = 0;
    uint16_t sourceImage = 0;
    uint16_t serializedObject = 0;
};

// settingsKey must not be empty. Sets mode 1, keeps the text, makes the
// log-options key (settingsKey followed by "\LogOptions") and opens every
// image log.
void InitializeImageTools(NObj::CUnicodeString settingsKey, const NObj::CString& sourceInformation);
// Closes every image log.
void ShutdownImageTools();

// Only mode 1 exists; any other mode is stored but is an internal error and
// leaves the tags and the marker as they were.
void SetImageToolsMode(int mode);
int GetImageToolsMode();

const CImageToolsTags& GetImageToolsTags();
// "ClearmontBinarCopyPage" in mode 1.
const NObj::CString& GetCopyPageMarker();
const NObj::CString& GetImageSourceInformation();
// Empty until InitializeImageTools.
const NObj::CUnicodeString& GetImageLogOptionsKey();
// "ImT": the prefix of the library's intermediate files.
const char16_t* GetImageToolsFilePrefix();

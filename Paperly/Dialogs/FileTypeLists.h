#pragma once
// The file types of the program's open and save dialogs: one list per kind
// of dialog, built on first use and kept for the process with the folder and
// type its last dialog chose. The image types are the image library's, so
// the dialogs offer what it reads and writes; a list of image types cannot
// be built without the library ("Pixwell"), which is an internal error.

#include "FileDialogExt.h"

#include "UnicodeString.h"

// Built on first use; the open-image list takes "LoadImageFormat" and
// "LoadImagePath" then, the open-all and PTD lists "LoadImagePath".
CFileTypeFilterList& GetOpenImageList();
CFileTypeFilterList& GetOpenAllList();
CFileTypeFilterList& GetPTDList();
// Built on first use; the dialogs that use them set folder and type each
// time they are made.
CFileTypeFilterList& GetSaveImageList();
CFileTypeFilterList& GetMPTDList();
CFileTypeFilterList& GetQWDataList();
// Forgets every list: the next use builds it again.
void ResetFileTypeLists();

// Every file: the description is the resources' text up to its first "|"
// (the text may go on with a mask and a "|" of its own, or not), the mask
// "*.*", which the dialogs take for every name.
CFileTypeFilter AllFilesFilter(int id);
// "*.tif; *.tiff" for {tif, tiff}.
NObj::CUnicodeString MasksOf(const NObj::CArray<NObj::CUnicodeString>& extensions);

// What a name typed into the open-image dialog stands for.
enum class TImageName {
    skipped, // empty, or a folder
    found,   // file receives the file
    missing, // neither the name nor the name with a type's extension is a file
};
// A name that is no file is tried with each type's extension in list order,
// appended to the whole name ("scan.001" as "scan.001.tif"); the extension
// is matched without case ("PAGE1" finds "PAGE1.TIF").
TImageName FindImageFile(const NObj::CUnicodeString& typed, const CFileTypeFilterList& list,
                         NObj::CUnicodeString& file);

#pragma once
// The image files the facade opens and the forms it saves them in, with the
// display name of every image save type. Names are messages, so they follow
// the interface language at the moment they are asked for.

#include "Messages.h"
#include "PointerArray.h"
#include "UnicodeString.h"

class COpenFileFormat {
public:
    COpenFileFormat(const NObj::CMessage& description, const NObj::CUnicodeString& extension);
    COpenFileFormat(const NObj::CMessage& description, const NObj::CUnicodeString& first,
                    const NObj::CUnicodeString& second);
    COpenFileFormat(const NObj::CMessage& description, const NObj::CUnicodeString& first,
                    const NObj::CUnicodeString& second, const NObj::CUnicodeString& third);
    COpenFileFormat(const COpenFileFormat& other);
    virtual ~COpenFileFormat() = default;

    virtual NObj::CUnicodeString GetDescription() const;
    virtual int GetExtensionCount() const;
    // Lower case, without the dot.
    virtual NObj::CUnicodeString GetExtension(int index) const;

private:
    const NObj::CMessage* m_description;
    NObj::CArray<NObj::CUnicodeString> m_extensions;
};

class CSaveFileFormat {
public:
    // An invalid save type is an internal error.
    CSaveFileFormat(const NObj::CMessage& description, const NObj::CUnicodeString& extension, int saveType);
    CSaveFileFormat(const CSaveFileFormat& other) = default;
    virtual ~CSaveFileFormat() = default;

    virtual NObj::CUnicodeString GetDescription() const;
    virtual NObj::CUnicodeString GetExtension() const;
    virtual int GetSaveType() const;

private:
    const NObj::CMessage* m_description;
    NObj::CUnicodeString m_extension;
    int m_saveType;
};

constexpr int kOpenFormatCount = 8;
constexpr int kSaveFormatCount = 24;

// Index 0..7 and 0..23; anything else is an internal error.
const COpenFileFormat& GetOpenFileFormat(int index);
const CSaveFileFormat& GetSaveFileFormat(int index);
// The description of a save type 0..36 (0: unknown, 31: PDF); anything else
// is an internal error.
const NObj::CMessage& GetImageTypeDescriptionMessage(int type);

// Whether the writers write a picture in the save type: exactly the types
// offered. The others (DCX, colour PCX, Group 3 fax, colour PackBits, LZW,
// the own lossless coding, which needs the black-and-white page beside the
// picture) have no writer; 31 names no raster format.
bool IsWrittenFileType(int type);
// ERR_IMG_SAVE_TYPE_NOT_WRITTEN with the type's description when it is not;
// a type outside 1..36 is an internal error.
void CheckWrittenFileType(int type);

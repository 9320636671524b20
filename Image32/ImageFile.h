#pragma once
// The image file base: format detection, the functions that open, create and
// extend image files, and the read pump of a page.

#include "FileObject.h"
#include "ImageResolution.h"
#include "PixelFormat.h"
#include "Pump.h"

#include "File.h"
#include "Setup.h"
#include "rational.h"

#include <climits>
#include <cstdint>

// Pixel formats are the codes 1..12 of the library's pixel-format vocabulary;
// colour classes 0 black-and-white, 1 grey, 2 colour.

// A page's height when it is not known yet.
constexpr int kUnknownHeight = INT_MAX;
// Pages are 1..32511 pixels in each direction.
constexpr int kMaxPageSide = 32511;

// 300 by 300 dpi: what files that state no resolution get.
const CImageResolution& DefaultResolution();
// Dots per metre = dots per inch × 3937/100.
const NObj::rational& InchesPerMetre();
// Centimetres per inch.
const NObj::rational& CentimetresPerInch();

class CImageFile {
public:
    CImageFile() = default;
    virtual ~CImageFile();
    CImageFile(const CImageFile&) = delete;
    CImageFile& operator=(const CImageFile&) = delete;

    // The bytes of one line.
    virtual int GetBlockSize();
    virtual int GetBlockRows();
    // Reads the file header and the first page's parameters from stream.
    virtual void ReadFirstPage() = 0;
    virtual bool HasNextPage() { return false; }
    virtual bool IsSubsidiaryPage() { return false; }
    // Writes the start of a new file.
    virtual void Create() = 0;
    virtual bool MovePageToFront(int) { return false; }
    // The format's decoding pump of the lines, owning stream.
    virtual CPump* CreateFormatReadPump(NObj::CBaseFile* stream, int firstLine, int lineCount, int pixelFormat) = 0;
    // Takes lines in pixelFormat and writes them to stream.
    virtual CPump* CreateWritePump() = 0;
    virtual void ReadNextPage(CImageFile* previous, NObj::CBaseFile* stream);
    virtual void AppendPage(CImageFile* lastPage);
    // The pixel format a colour page's samples are stored in, which its
    // decoder delivers without converting them: RGB (11) or YCC (12).
    virtual int StoredColourFormat() const { return 12; }

    // The next page of a multi-page file, null after the last one.
    CImageFile* OpenNextPage(int pixelFormat, bool invert);
    // Lines firstLine .. firstLine + lineCount - 1 in pixelFormat with their
    // count checked; (0, 0) is the whole page.
    CCompoundPump* CreateReadPump(int firstLine, int lineCount);

    NObj::CUnicodeString GetFileName() const { return stream ? stream->GetFileName() : NObj::CUnicodeString(); }

    NObj::CPtr<CFileObject> file;
    int pixelFormat = 0;
    TImageFileFormat formatCode = IFF_TIFF;
    TImageCompression compression = IC_Default;
    int colorClass = 0;
    int width = 0;
    int height = 0;
    int samplesPerPixel = 0;
    int bitsPerSample = 0;
    bool invert = false;
    CImageResolution resolution{NObj::rational(0), NObj::rational(0)};
    NObj::CBaseFile* stream = nullptr;
    bool isReading = false;
    bool isWriting = false;
};

// The format whose signature the stream starts with; -1 when none matches.
// Tried in the order TIFF, BMP, JPEG, PCX, DCX, PNG, JPEG 2000.
int DetectImageFileFormat(NObj::CBaseFile* stream);

// Pixel format 0 asks for the page's natural format: run-length lines, 8-bit
// grey, or for a colour page the format its samples are stored in, so that
// reading them changes nothing.
CImageFile* OpenImageFileForReading(CFileObject* file, int pixelFormat, bool invert);
CImageFile* CreateImageFileForWriting(CFileObject* file, int pixelFormat, int formatCode, int compression, int width,
                                      int height, const CImageResolution& resolution, int bitsPerSample,
                                      int samplesPerPixel);
// A new page behind the last page of a TIFF file.
CImageFile* CreateImageFileForAppend(CFileObject* file, int pixelFormat, int formatCode, int compression, int width,
                                     int height, const CImageResolution& resolution, int bitsPerSample,
                                     int samplesPerPixel);

// A codec's memory limit in megabytes from its setting: the default before
// the library is initialised (the application's key is not known yet) and
// where the setting is not positive.
int MemoryLimitMB(NObj::CCacheSetup<int>& (*setting)(), int defaultMB);

// The natural pixel format of a colour class: run-length lines, 8-bit grey, YCC.
int NaturalPixelFormat(int colorClass);
// Bits per pixel of a packed pixel format (2..12).
int PixelFormatBits(int pixelFormat);
// (bits × width + 7) / 8 in 64 bits.
int64_t LineBytes(int64_t bitsPerPixel, int64_t width);
// The grey pixel format of samples of 1..8 or 16 bits (1 bit: black-and-white).
int GreyPixelFormat(int bits);
// Appends the conversion of lines from one pixel format to another, inverted
// on request; nothing when no work is needed.
void AddPixelConversion(CCompoundPump& pump, int from, int to, int width, const CImageResolution& resolution,
                        bool invert);

// Passes its input on in place and checks the number of lines that pass:
// too many or too few raise ERR_IMG32_INVALID_IMAGE_FILE with the file name.
class CCheckImageDataSizePump : public CPump {
public:
    // lineCount kUnknownHeight counts nothing.
    CCheckImageDataSizePump(int pixelFormat, int width, int lineCount, const NObj::CUnicodeString& fileName);
    void Start() override;
    TPumpStepResult Step() override;
    void OnComplete() override;
    void Close() override;

private:
    void checkCount();

    int m_format;
    int m_lineCount;
    int m_lineBytes = 0;
    int m_counted = 0;
    int m_remainder = 0;
    NObj::CUnicodeString m_fileName;
};

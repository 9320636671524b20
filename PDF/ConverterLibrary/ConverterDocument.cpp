/*
 * Turns the converter program's answers about a PDF into a document object that hands out pages.
 * Open runs the program through readInfo until that succeeds, storing a password from the callback
 * between runs. readInfo has the program write its records to a temporary file; TakeFile reads and
 * removes that file, and ParseInfo turns its text into page boxes and document strings. GetPage
 * depends on those boxes, so it needs an Open that has succeeded. AddSource also serves the pages,
 * which run the program again to render.
 */
#include "ConverterObjects.h"

#include "PDFConverterProgram.h"
#include "PDFMessages.h"

#include "Exceptions.h"
#include "File.h"
#include "String.h"
#include "TempFile.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

using NObj::CUnicodeString;

std::atomic<int> LiveConverterObjects{0};

namespace {

// The program's exit code for a document that needs a password.
constexpr int kNeedsPassword = -5;
// Attempts at a password before the document counts as locked.
constexpr int kPasswordAttempts = 3;
// More pages than this are taken for damage.
constexpr int kMaxPages = 100000;

// The whole file, removed afterwards.
std::string TakeFile(const CUnicodeString& name)
{
    std::string bytes;
    {
        // The inner block ends the file object's life before the file is deleted below.
        NObj::CFile file(name, NObj::ofRead | NObj::ofShareRead);
        bytes.resize(static_cast<size_t>(file.GetLength()));
        // The read may deliver less than the file's length; the string is cut to what arrived, and
        // a negative result counts as 0.
        bytes.resize(static_cast<size_t>(std::max(file.Read(bytes.data(), static_cast<int>(bytes.size())), 0)));
    }
    NObj::TempFile::Delete(name);
    return bytes;
}

// Two digits make one byte and an odd last digit is dropped: "48656C6" gives the bytes of "Hel".
// Where std::stoi finds no digit it throws, and ParseInfo turns that into false.
CUnicodeString FromHexUtf8(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return CUnicodeString(NObj::CString(bytes.c_str(), static_cast<int>(bytes.size())).Ptr(), 65001);
}

// The records of "/c:info"; false when they do not describe every page.
bool ParseInfo(const std::string& text, std::vector<CConverterPageBox>& boxes, CPDFDocumentStrings& strings)
{
    std::istringstream lines(text);
    std::string line;
    int texts = 0;
    int count = -1;
    std::vector<bool> seen;
    try {
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "pages") {
                words >> count;
                if (!words || count <= 0 || count > kMaxPages)
                    return false;
                boxes.assign(static_cast<size_t>(count), CConverterPageBox());
                seen.assign(static_cast<size_t>(count), false);
            } else if (kind == "page") {
                int index = -1;
                CConverterPageBox box;
                words >> index >> box.x1 >> box.y1 >> box.x2 >> box.y2 >> box.rotate;
                // The count stays -1 until a "pages" record has come, so a "page" record ahead of
                // it is refused here too.
                if (!words || index < 0 || index >= count)
                    return false;
                boxes[static_cast<size_t>(index)] = box;
                seen[static_cast<size_t>(index)] = true;
            } else if (kind == "info" && texts < 4) {
                std::string hex;
                words >> hex;
                // An empty text still takes its slot, so the texts after it keep their positions.
                strings.texts[texts++] = FromHexUtf8(hex);
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    // With "pages 3" and boxes for 0 and 2 only, seen[1] is still false and the whole answer is
    // refused.
    return count > 0 && std::find(seen.begin(), seen.end(), false) == seen.end();
}

} // namespace

CConverterDocument* CConverterDocument::Open(const CUnicodeString& path, IPDFPasswordCallback* callback)
{
    std::unique_ptr<CConverterDocument> document(new CConverterDocument);
    document->m_path = path;
    // The first run goes without a password, so the program runs at most four times: once bare,
    // then once for each of three passwords.
    for (int attempt = 0; !document->readInfo(); ++attempt) {
        CUnicodeString password;
        if (attempt >= kPasswordAttempts || !callback || !callback->GetPassword(path, password))
            ThrowPDFCheck(ERR_PDF_ENCRYPTED, path);
        document->m_password = password;
    }
    // The caller's pointer takes the first reference.
    return document.release();
}

void CConverterDocument::AddSource(std::vector<std::string>& arguments, std::string& input) const
{
    arguments.push_back("/s:" + ConverterArgument(m_path));
    input.clear();
    if (m_password) {
        arguments.push_back("/w");
        // The line end keeps the input non-empty even for an empty password;
        // CConverterPage::render relies on that when it tests input.empty().
        input = ConverterArgument(*m_password) + "\n";
    }
}

bool CConverterDocument::readInfo()
{
    const CUnicodeString infoFile = NObj::TempFile::New(u"PDF");
    std::vector<std::string> arguments = {"/c:info", "/d:" + ConverterArgument(infoFile)};
    std::string input;
    AddSource(arguments, input);
    const CConverterPaths& paths = GetConverterPaths();
    int exitCode = 0;
    // The temporary file is removed here when the run throws, below when the exit code is not 0,
    // and by TakeFile otherwise.
    try {
        exitCode = RunConverter(paths.program, arguments, m_path, m_password ? &input : nullptr);
    } catch (...) {
        NObj::TempFile::Delete(infoFile);
        throw;
    }
    if (exitCode != 0) {
        NObj::TempFile::Delete(infoFile);
        if (exitCode == kNeedsPassword)
            return false;
        CheckConverterResult(exitCode, paths.library, m_path);
    }
    if (!ParseInfo(TakeFile(infoFile), m_boxes, m_strings))
        ThrowInvalidPDFFile(m_path);
    return true;
}

void CConverterDocument::GetPageResolution(int, bool, double* x, double* y)
{
    *x = 300;
    *y = 300;
}

IPDFToBmpAPage* CConverterDocument::GetPage(int page, double xResolution, double yResolution, int mode, bool)
{
    PDF_REQUIRE(page >= 0 && page < GetPageCount() && (mode == pmColour || mode == pmGrey));
    // The page holds a counted pointer to this document, which therefore outlives its pages.
    return new CConverterPage(this, page, xResolution, yResolution, mode == pmGrey);
}

// A box of 612 by 792 points at 300 dpi gives 2550 by 3300 pixels, and 3300 by 2550 when "Rotate"
// is 90. A size that cannot be used comes back empty, which the page's constructor reports as an
// invalid file.
NObj::CSize PagePixels(const CConverterPageBox& box, double xResolution, double yResolution)
{
    const double width = std::fabs(box.x2 - box.x1);
    const double height = std::fabs(box.y2 - box.y1);
    // The added 360 brings negative angles into range: -90 becomes 270.
    const int turn = ((box.rotate % 360) + 360) % 360;
    const bool quarter = turn == 90 || turn == 270;
    const double across = (quarter ? height : width) * xResolution / 72 + 0.5;
    const double down = (quarter ? width : height) * yResolution / 72 + 0.5;
    // Beyond this the box is taken for damage.
    constexpr double kLargest = 1 << 20;
    // Written as a negated "in range" test so that a NaN from a damaged box fails it as well; the
    // casts below then stay within int.
    if (!(across >= 1 && across < kLargest && down >= 1 && down < kLargest))
        return NObj::CSize();
    return NObj::CSize(static_cast<int>(across), static_cast<int>(down));
}

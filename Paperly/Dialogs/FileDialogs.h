#pragma once
// The program's open and save dialogs for forms, pages, images and filled
// data, each over its list of FileTypeLists.h, and the one-type dialogs of
// templates and profiles. After OK each remembers the chosen folder (and the
// image type) in the shell's settings; a folder the user profile fixed is
// kept.

#include "FileDialogExt.h"

#include "UnicodeString.h"

#include <cstdint>

// Flags of the caller's open dialogs, and of the save dialogs and helpers.
enum : uint32_t {
    kOpenHelperFlags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
    kSaveFlags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_NOREADONLYRETURN | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_OVERWRITEPROMPT,
};

extern NObj::CMessage MSG_SH_IMAGE_FILE_NOT_FOUND;

// The kinds of dialog, for what each keeps after OK.
enum class TFileDialogKind { openImage, openAll, openPTD, openQWData, saveImage, saveXML, saveQWData };
// Writes the settings of a kind after OK from its list; colourClass is the
// save-image dialog's.
void RememberFileChoice(TFileDialogKind kind, const CFileTypeFilterList& list, int colourClass = 0);

class COpenImageDialog : public COpenFileDialog {
public:
    COpenImageDialog(uint32_t flags, QWidget* parent);
    int DoModal() override;
    // The one file the name check accepted, else GetFilePath.
    NObj::CUnicodeString GetImagePath() const;

protected:
    bool OnFileNameOK() override;

private:
    NObj::CArray<NObj::CUnicodeString> m_accepted;
};

class COpenAllDialog : public COpenFileDialog {
public:
    COpenAllDialog(uint32_t flags, QWidget* parent);
    int DoModal() override;
};

class COpenPTDDialog : public COpenFileDialog {
public:
    COpenPTDDialog(uint32_t flags, QWidget* parent);
    int DoModal() override;
};

class COpenQWDataDialog : public COpenFileDialog {
public:
    COpenQWDataDialog(uint32_t flags, QWidget* parent);
    int DoModal() override;
};

class CSaveImageDialog : public CSaveFileDialog {
public:
    // colourClass: 0 black-and-white, 1 grey, 2 colour; the type last saved
    // for it is chosen, else the first.
    CSaveImageDialog(const NObj::CUnicodeString& initialName, int colourClass, QWidget* parent);
    int DoModal() override;

private:
    int m_colourClass;
};

class CSaveXMLDialog : public CSaveFileDialog {
public:
    CSaveXMLDialog(const NObj::CUnicodeString& initialName, QWidget* parent);
    int DoModal() override;
};

class CSaveQWDataDialog : public CSaveFileDialog {
public:
    CSaveQWDataDialog(const NObj::CUnicodeString& initialName, QWidget* parent);
    int DoModal() override;
};

// One type (description, "*" and the extension) and every file, opened in
// the folder of path; on OK path is the chosen file.
bool OpenFileOfType(NObj::CUnicodeString& path, const NObj::CUnicodeString& description,
                    const NObj::CUnicodeString& extension, const NObj::CUnicodeString& initialPath,
                    const NObj::CUnicodeString& caption, QWidget* parent);
bool SaveFileOfType(NObj::CUnicodeString& path, const NObj::CUnicodeString& description,
                    const NObj::CUnicodeString& extension, const NObj::CUnicodeString& initialPath,
                    const NObj::CUnicodeString& caption, QWidget* parent);
// In "LoadTemplatePath"; extension may name several (".qwf;*.mptd").
bool OpenTemplate(NObj::CUnicodeString& path, const NObj::CUnicodeString& description,
                  const NObj::CUnicodeString& extension, QWidget* parent);
// In "SaveTemplatePath": a copy under any name, or the document's own name.
bool SaveTemplateCopy(NObj::CUnicodeString& path, const NObj::CUnicodeString& description,
                      const NObj::CUnicodeString& extension, QWidget* parent);
bool SaveTemplateAs(NObj::CUnicodeString& path, const NObj::CUnicodeString& description,
                    const NObj::CUnicodeString& extension, const NObj::CUnicodeString& documentPath, QWidget* parent);

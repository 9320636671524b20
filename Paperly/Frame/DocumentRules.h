#pragma once
// What the document says of its open form without a window: the title text,
// whether it is modified, page titles, the error list's warning rule, whether
// its definition is only shown, fields fixed by their page definition, and
// the name proposed for saving.

#include "FormFile.h"

#include "UnicodeString.h"

// Data name and extension, the read-only mark for signed data, " - " when there is
// a data file, then the form file's name and extension.
NObj::CUnicodeString GetTitleText(const CFormFile& form, bool signedData);

// No form: not modified; a form never saved: modified; otherwise the form's
// own state.
bool IsDocumentModified(const CFormFile& form, const NObj::CUnicodeString& documentPath);

// Filling mode: the document pages; any other mode: the page definitions.
int GetPageCount(const CFormFile& form);

// Design mode: the definition's name. Filling mode: the name, followed by the
// page's number among the pages of its definition when that may repeat. With
// no form an internal error and the empty text.
NObj::CUnicodeString GetPageTitle(const CFormFile& form, int index);

// Some entries and all of them warnings.
bool HasOnlyWarnings(const NObj::CArray<CFormError>& errors);

// A published form's definition, and any while filling, is shown, not edited.
bool IsDefinitionReadOnly(const CFormFile& form);

// Design mode only: the current page definition is bound to its source image
// and lists the field's identifier.
bool IsBlockLocked(const CFormFile& form, const IBlock* block);

// The name a save prompts with when no path is given: the document's path,
// else (replacing) the title cut before the first of "#%;/\" with the
// template's extension; a bare name goes into the folder saveFolder.
NObj::CUnicodeString DefaultSaveName(const NObj::CUnicodeString& documentPath, const NObj::CUnicodeString& title,
                                     bool replace, const NObj::CUnicodeString& extension,
                                     const NObj::CUnicodeString& saveFolder);

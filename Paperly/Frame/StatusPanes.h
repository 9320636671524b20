#pragma once
// The texts of the form view's status-bar panes.

#include "FormBlockBase.h"

#include "Geometry.h"
#include "UnicodeString.h"

// The hint pane: the tool's prompt in design mode, otherwise the anchor
// field's status text (empty without anchor).
NObj::CUnicodeString HintPaneText(int mode, const NObj::CUnicodeString& toolPrompt, const IBlock* anchor);

// The field pane: "kind: label [binding]", the binding part empty for an
// unbound field; empty without anchor. A field of the list kind or of an
// unknown kind is an internal error and gives the empty text.
NObj::CUnicodeString FieldPaneText(const IBlock* anchor, const NObj::CUnicodeString& label);

// What the image pane shows of the current page.
struct CPageImageInfo {
    // The view shows an image document.
    bool shown = false;
    // The layout's page size.
    NObj::CSize size;
    // The image source's kind: 0 metafile, 1 raster image.
    int sourceKind = 1;
    int resolution = 0;
    // The shown image's colour class: 0 black-and-white, 1 grey, 2 colour.
    int colourClass = 0;
};

// "2480x3508 [300 dpi] TIFF, ...", a metafile's resolution as "...", or the
// no-image text. An unknown source kind or colour class is an internal error.
NObj::CUnicodeString ImagePaneText(const CPageImageInfo& info);

// The save format named for a colour class; another class is an internal
// error and gives the empty text.
NObj::CUnicodeString GetColorClassName(int colourClass);

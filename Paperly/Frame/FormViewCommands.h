#pragma once
// Which commands of the form view are enabled, checked or marked, from what
// the document, the view, its editor, the box view and the container answer.
// The form view gathers the facts; the window layer applies the state.

#include "FormatContext.h"

#include "UnicodeString.h"

#include <functional>
#include <optional>

// What an in-place text editor can do now.
struct CTextEditorAnswers {
    bool canUndo = false;
    bool canRedo = false;
    bool canCut = false;
    bool canCopy = false;
    bool canPaste = false;
    bool canSelectAll = false;
};

// What the list editor's combo box can do now.
struct CComboAnswers {
    bool canUndo = false;
    // The edit selection's start differs from its end.
    bool editSelectionNotEmpty = false;
    bool canPaste = false;
    bool canSelectAll = false;
};

struct CBoxViewAnswers {
    bool canUndo = false;
    bool canRedo = false;
    bool canSelectAll = false;
    bool scaleBelowMaximum = false;
    bool scaleAboveMinimum = false;
};

struct CFormViewFacts {
    // The document: 0 no form, 1 design, 2 filling.
    int mode = 0;
    bool published = false;
    bool signedData = false;
    // The opened signature: 0 none, 1 correct, 2 incorrect.
    int signatureState = 0;
    // The view shows an image document.
    bool image = false;
    int pageCount = 0;
    bool currentPageHasSourcePath = false;
    bool hasPresentations = false;

    bool editorOpen = false;
    bool textEditor = false;
    bool listEditor = false;
    CTextEditorAnswers textEditorAnswers;
    CComboAnswers comboAnswers;
    CBoxViewAnswers boxView;

    int selectedCount = 0;
    bool anySelectedEditable = false;
    bool allSelectedEditable = false;
    bool anySelectedNotEmpty = false;
    // Loaded from the selection; its kind set is the selection's.
    const CFormatContext* format = nullptr;

    // Zoom mode (0 percentage ... 4 pixel to pixel) and the current percent.
    int zoomMode = 0;
    int percent = 100;
    bool renderSystem = false;
    bool pictureCached = false;
    bool pictureIsMetafile = false;

    bool signingAvailable = false;
    bool submitAddInConfigured = false;
    bool hasOnExportToExcel = false;
    bool updateCheckRunning = false;
    bool documentPaneFlag = false;
    bool propertiesSheetOpen = false;
    // The keyboard focus is in the view, its parents or its children.
    bool focusInView = false;

    // The container view's answers ("WM_QW_GOTOPAGE_UPDATE", "WM_QW_GROUP_UPDATE").
    std::function<bool(int id)> goToPageUpdate;
    std::function<bool(int id)> groupUpdate;
};

enum TRadioMark { radioNone = 0, radioOn = 1, radioOff = 2 };
enum : int { checkNone = -1 };

struct CCommandState {
    // The view has a rule for the command; otherwise nothing else is set.
    bool handled = false;
    // None: left as it is (the font boxes take theirs from the target query).
    std::optional<bool> enabled;
    // checkNone, or 0, 1, 2.
    int check = checkNone;
    TRadioMark radio = radioNone;
    // None: the text is left as it is.
    std::optional<NObj::CUnicodeString> text;
};

// The state of one command. The conversion to a list field (40083) and a mode
// outside 0 to 2 in a rule that reads it are internal errors.
CCommandState FormViewCommandState(int id, const CFormViewFacts& facts);

// The answer of "NIMBO_WM_QUERYTARGET" for a toolbar combo box: the zoom box
// (40060) and the font boxes (40064, 40065); none for other ids.
std::optional<bool> QueryTargetAnswer(int id, const CFormViewFacts& facts);

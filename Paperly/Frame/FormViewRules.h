#pragma once
// The window-free rules of the form view: which box tool it allows, which
// in-place editor a field gets, the arithmetic of the align, image and zoom
// commands, and the changes the formatting commands make to the format state.

#include "FormatContext.h"

#include "FormBlockBase.h"

#include "ScaleEntry.h"

#include "Geometry.h"
#include "PointerArray.h"
#include "UnicodeString.h"

#include <utility>
#include <vector>

// ---- tools and editors

// The tools by the command that chooses them.
enum : int {
    TOOL_SELECTION = 40035,
    TOOL_TEXT = 40030,
    TOOL_DATE = 40032,
    TOOL_CHECKMARK = 40033,
    TOOL_NUMBER = 40154,
    TOOL_RADIO_GROUP = 40156,
    TOOL_FIELD_EDITOR = 40037,
    TOOL_RENUMBER = 40036,
};

// A published form outside filling mode allows only the selection tool; no
// layout, no tool; design mode every tool but the field editor; any other
// mode the field editor alone.
bool IsToolAllowed(int tool, bool published, int mode, bool hasLayout);

enum TEditorKind { editorNone = 0, editorText, editorList, editorDate, editorCheckmark };

// The in-place editor a field gets in filling mode: none on signed data and
// for read-only fields; text and number fields by their list-use mode (an
// internal error when they have no list), date and checkmark editors, none for
// list and radio-group fields.
TEditorKind ChooseEditor(const IBlock* field, bool signedData);

// Which editor the open one counts as, given its field (none: no editor
// window). A list editor opened for list-use mode 2 is neither.
bool IsTextEditorActive(const IBlock* activeField);
bool IsListEditorActive(const IBlock* activeField);
bool IsDateEditorActive(const IBlock* activeField);

// ---- align, image and zoom commands

// The field rectangle r moved or sized to the anchor's R by the command
// (40040 to 40048), then held inside a page of that size. Another command, or
// a rectangle larger than the page, is an internal error.
NObj::CRect AlignRect(int command, const NObj::CRect& anchor, const NObj::CRect& r, NObj::CSize page);

// The image document's transforms (rotation, flags) of the commands 40100 to
// 40105, in the order they run.
std::vector<std::pair<int, int>> TransformSteps(int command);

// The zoom choice of 40019 to 40026; another id is an internal error.
CScaleEntry ZoomChoiceOf(int command);
// The radio mark: the view's zoom mode is the choice's kind and, for
// percentages, the percent is the choice's too.
bool IsZoomChoiceMarked(int command, int zoomMode, int percent);
// "WM_GETSCALELIST": the zoom box's entries, appended in their order.
void AppendScaleList(NObj::CArray<CScaleEntry>& list);

// ---- formatting commands

// What a formatting command or font box message hands to the fields.
struct CFormatChange {
    bool apply = false;
    CPropertyMask mask;
    bool autoFit = false;
};

// 40066 to 40069 toggle auto size, bold, italic, underline; 40094, 40096,
// 40095 and 40091, 40092, 40093 set the alignments. The value goes into the
// state and its bit into uniform. Another id is an internal error.
CFormatChange FormatCommandChange(int command, CFormatContext& state);
// The property a formatting command changes and the value that checks it;
// false for another command.
bool FormatCommandProperty(int command, int& bit, int& checkedValue);
// "NIMBO_WM_CHANGEFONTNAME": when the font name is seen.
CFormatChange FontNameChange(CFormatContext& state, const NObj::CUnicodeString& face);
// "NIMBO_WM_CHANGEFONTSIZE" in twentieths of a point: when the size is seen,
// the size in whole points with auto size off.
CFormatChange FontSizeChange(CFormatContext& state, int twentieths);

// Rule F: the property is seen, not locked, and the sheet is closed.
bool MayFormat(const CFormatContext& state, int bit, bool sheetOpen);
// Rule C: the property is uniform and has the value.
bool HasFormatValue(const CFormatContext& state, int bit, int value);

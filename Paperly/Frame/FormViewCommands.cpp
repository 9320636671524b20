#include "FormViewCommands.h"

#include "AppCommands.h"
#include "FormViewRules.h"

#include "ERRORS.h"

using NObj::CUnicodeString;

namespace {

using F = CFormViewFacts;

// Every rule that reads the mode asks through here.
int Mode(const F& f)
{
    if (!NOBJ_ASSERT(f.mode >= 0 && f.mode <= 2))
        return 0;
    return f.mode;
}

bool Filling(const F& f)
{
    return Mode(f) == 2;
}

bool Design(const F& f)
{
    return Mode(f) == 1;
}

bool SignedUnverified(const F& f)
{
    return f.signedData && f.signatureState == 0;
}

const CFormatContext& Format(const F& f)
{
    static const CFormatContext none;
    if (!NOBJ_ASSERT(f.format != nullptr))
        return none;
    return *f.format;
}

bool Ask(const std::function<bool(int)>& container, int id)
{
    return container && container(id);
}

// 40112 "C&lear" / "&Delete Data".
bool MayClearValues(const F& f)
{
    return !f.signedData && f.anySelectedNotEmpty && (Filling(f) || (Design(f) && !f.published));
}

// The kind bit a conversion command marks (text 1, date 2, checkmark 4,
// number 8, radio group 16).
int ConversionKindBit(int id)
{
    switch (id) {
    case 40082: return 1;
    case 40084: return 2;
    case 40085: return 4;
    case 40153: return 8;
    case 40157: return 16;
    default: return 0;
    }
}

void Radio(CCommandState& s, bool on)
{
    s.radio = on ? radioOn : radioOff;
}

// One row of the enabling table: the ids it covers (0 ends the list), when
// they are enabled, and the mark some of them carry.
struct CRule {
    int ids[10];
    bool (*enabled)(const F&, int id);
    void (*mark)(const F&, int id, CCommandState&) = nullptr;
};

const CRule kRules[] = {
    {{40010}, [](const F& f, int) { return Filling(f) || f.image; },
     [](const F& f, int, CCommandState& s) { Radio(s, Design(f)); }},
    {{40011}, [](const F& f, int) { return f.image || Filling(f); },
     [](const F& f, int, CCommandState& s) { Radio(s, Filling(f)); }},
    // "&Close"
    {{40133}, [](const F& f, int) { return Mode(f) != 0 && !SignedUnverified(f); }},
    // "&Open Form...", "&Load Data..."
    {{57601, 40202}, [](const F& f, int) { return !f.signedData || f.signatureState != 0; }},
    // "&Save", save copy, "Sa&ve As...", "&Form Properties...", "&Edit  VB script..."
    {{57603, 57611, 40113, 40158, 40144}, [](const F& f, int) { return Mode(f) != 0; }},
    // Image export, preview, printing, page order and page properties.
    {{40090, 57609, 57607, 57608, 40128, 40129}, [](const F& f, int) { return f.image; }},
    // "Save As &MPTD...", "E&dit Published Form..."
    {{40173, 40160}, [](const F& f, int) { return Design(f) && f.published; }},
    // "&Publish Form", "Change &Source..."
    {{40159, 40180}, [](const F& f, int) { return Design(f) && !f.published; }},
    // "&Save Data As..." / "&Export...", "Impo&rt..."
    {{40155, 40161}, [](const F& f, int) { return Filling(f) && f.published && !SignedUnverified(f); }},
    // "&Save Data..."
    {{40195}, [](const F& f, int) { return Filling(f) && f.signatureState == 0 && f.published && !f.signedData; }},
    // "Transfer &Data..."
    {{40186}, [](const F& f, int) { return Filling(f) && f.published && f.submitAddInConfigured; }},
    // "Cl&ear Form...", "&Unification File..."
    {{40177, 40200}, [](const F& f, int) { return Filling(f) && !f.signedData && f.published; }},
    // "C&heck Form", "Apply profile"
    {{40143, 40230}, [](const F& f, int) { return Filling(f) && !f.signedData; }},
    {{ID_EXPORT_EXCEL}, [](const F& f, int) { return Filling(f) && f.hasOnExportToExcel; }},
    // "Sign Document"
    {{40218},
     [](const F& f, int) { return Filling(f) && !f.signedData && f.signingAvailable && f.published; }},
    // "Edit Signed Document", "Send Document"
    {{40219, 40229},
     [](const F& f, int) { return Filling(f) && f.signedData && f.signatureState != 0 && f.published; }},
    // The signature's state buttons.
    {{40222},
     [](const F& f, int) { return Filling(f) && f.signatureState == 1 && f.signingAvailable && f.published; }},
    {{40225},
     [](const F& f, int) { return Filling(f) && f.signatureState == 2 && f.signingAvailable && f.published; }},
    // Subform commands.
    {{40209, 40210, 40211, 40220, 40221},
     [](const F& f, int id) { return Filling(f) && !f.signedData && Ask(f.groupUpdate, id); }},
    // Page navigation.
    {{40182, 40183, 40184, 40185, 40187, 40198, 40199}, [](const F& f, int id) { return Ask(f.goToPageUpdate, id); }},
    // "Document Pane"
    {{40213}, [](const F& f, int) { return Filling(f); },
     [](const F& f, int, CCommandState& s) { s.check = f.documentPaneFlag ? 1 : 0; }},
    // "Find"
    {{40223}, [](const F& f, int) { return Filling(f); }},
    // "I&nsert..." pages: with no form its handler has nothing to insert
    // into; in filling mode it changes the data like the other such commands.
    {{1104},
     [](const F& f, int) {
         switch (Mode(f)) {
         case 1: return !f.published;
         case 2: return f.published && !f.signedData;
         default: return false;
         }
     }},
    // "&Delete" page
    {{40127}, [](const F& f, int) { return Design(f) && f.pageCount > 1 && !f.published; }},
    // "&Duplicate" page
    {{40163}, [](const F&, int) { return false; }},
    {{40140}, [](const F& f, int) { return f.image && Filling(f); }},
    // The image commands.
    {{40100, 40101, 40102, 40103, 40104, 40105},
     [](const F& f, int) { return Design(f) && !f.currentPageHasSourcePath && !f.published; }},
    // "Delete &Field"
    {{40111}, [](const F& f, int) { return Design(f) && f.anySelectedEditable && !f.published; }},
    {{40112}, [](const F& f, int) { return MayClearValues(f); }},
    // Kind conversions.
    {{40082, 40084, 40085, 40153, 40157},
     [](const F& f, int) { return f.selectedCount > 0 && Design(f) && f.allSelectedEditable; },
     [](const F& f, int id, CCommandState& s) { Radio(s, Format(f).kinds == ConversionKindBit(id)); }},
    // Align and size.
    {{40040, 40041, 40042, 40043, 40044, 40045, 40046, 40047, 40048},
     [](const F& f, int) { return Design(f) && f.selectedCount > 1 && f.allSelectedEditable; }},
    // "&Go To Field..."
    {{40013}, [](const F& f, int) { return f.hasPresentations; }},
    // "&Field Properties..."
    {{40170}, [](const F& f, int) { return f.selectedCount > 0; }},
    // Zoom choices.
    {{40019, 40020, 40021, 40022, 40023, 40024, 40025, 40026}, [](const F& f, int) { return f.image; },
     [](const F& f, int id, CCommandState& s) { Radio(s, IsZoomChoiceMarked(id, f.zoomMode, f.percent)); }},
    {{40027}, [](const F& f, int) { return f.image && f.boxView.scaleBelowMaximum && !f.editorOpen; }},
    {{40028}, [](const F& f, int) { return f.image && f.boxView.scaleAboveMinimum && !f.editorOpen; }},
    {{40029}, [](const F& f, int) { return f.selectedCount > 0 && !f.editorOpen; }},
    // The zoom box keeps its text until the page's picture is there.
    {{40060}, [](const F& f, int) { return !f.editorOpen; },
     [](const F& f, int, CCommandState& s) {
         if (f.renderSystem && (f.pictureCached || f.pictureIsMetafile))
             s.text = CUnicodeString::Sprintf(u"%d%%", f.percent);
     }},
    // "Check &for Updates..."
    {{40006}, [](const F& f, int) { return !f.updateCheckRunning; }},
    // "&Undo"
    {{57643},
     [](const F& f, int) {
         if (Filling(f) && f.signedData)
             return false;
         if (f.textEditor)
             return f.textEditorAnswers.canUndo;
         if (f.listEditor)
             return f.comboAnswers.canUndo;
         return f.boxView.canUndo;
     }},
    // "&Redo"
    {{57644},
     [](const F& f, int) {
         if (Filling(f) && f.signedData)
             return false;
         if (f.textEditor)
             return f.textEditorAnswers.canRedo;
         return !f.listEditor && f.boxView.canRedo;
     }},
    // "&Cut"
    {{57635},
     [](const F& f, int) {
         return f.textEditor ? f.textEditorAnswers.canCut : f.listEditor && f.comboAnswers.editSelectionNotEmpty;
     }},
    // "C&opy"
    {{57634},
     [](const F& f, int) {
         return f.textEditor ? f.textEditorAnswers.canCopy : f.listEditor && f.comboAnswers.editSelectionNotEmpty;
     }},
    // "&Insert"
    {{57637},
     [](const F& f, int) {
         return f.textEditor ? f.textEditorAnswers.canPaste : f.listEditor && f.comboAnswers.canPaste;
     }},
    // "&Delete"
    {{57632},
     [](const F& f, int) {
         if (!Filling(f))
             return !f.published && f.anySelectedEditable;
         if (f.textEditor)
             return f.textEditorAnswers.canCut;
         if (f.listEditor)
             return f.comboAnswers.editSelectionNotEmpty;
         return MayClearValues(f);
     }},
    // "&Select All"
    {{57642},
     [](const F& f, int) {
         if (f.textEditor)
             return f.textEditorAnswers.canSelectAll;
         if (f.listEditor)
             return f.comboAnswers.canSelectAll;
         return f.boxView.canSelectAll;
     }},
};

const CRule* FindRule(int id)
{
    for (const CRule& rule : kRules)
        for (int i = 0; i < 10 && rule.ids[i]; ++i)
            if (rule.ids[i] == id)
                return &rule;
    return nullptr;
}

// The font boxes show the common face and size, only while the keyboard is
// with the view.
void FontBoxText(int id, const F& f, CCommandState& s)
{
    if (!f.focusInView)
        return;
    const CFormatContext& format = Format(f);
    if (id == 40064)
        s.text = format.uniform.Test(PROP_FONT_NAME) ? format.fontName : CUnicodeString();
    else if (format.uniform.Test(PROP_FONT_SIZE) && format.fontSize > 0)
        s.text = NObj::UnicodeStr(format.fontSize);
    else
        s.text = CUnicodeString();
}

} // namespace

CCommandState FormViewCommandState(int id, const CFormViewFacts& facts)
{
    CCommandState state;
    if (id == 40083) {
        // The list kind has no conversion command.
        NOBJ_ASSERT(!"conversion to a list field");
        return state;
    }
    if (const CRule* rule = FindRule(id)) {
        state.handled = true;
        state.enabled = rule->enabled(facts, id);
        if (rule->mark)
            rule->mark(facts, id, state);
        return state;
    }
    int bit = 0;
    int value = 0;
    if (FormatCommandProperty(id, bit, value)) {
        state.handled = true;
        const CFormatContext& format = Format(facts);
        state.enabled = MayFormat(format, bit, facts.propertiesSheetOpen);
        state.check = HasFormatValue(format, bit, value) ? 1 : 0;
        return state;
    }
    if (id == 40064 || id == 40065) {
        state.handled = true;
        FontBoxText(id, facts, state);
    }
    return state;
}

std::optional<bool> QueryTargetAnswer(int id, const CFormViewFacts& facts)
{
    switch (id) {
    case 40060: return facts.image && !facts.editorOpen;
    case 40064: return MayFormat(Format(facts), PROP_FONT_NAME, false);
    case 40065: return MayFormat(Format(facts), PROP_FONT_SIZE, false);
    default: return std::nullopt;
    }
}

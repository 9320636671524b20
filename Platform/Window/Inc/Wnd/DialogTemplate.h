#pragma once
// Dialog templates and the widgets made from them.
//
// A template is what the resources carry: a caption, a font, a size and the
// controls in dialog units, each control with its class name, id and text.
// TemplateBuilder turns units into pixels by the template font's base units
// (bx, the average width of the 52 Latin letters rounded to the nearest
// pixel, and by, the font's height as a line of text, in whole pixels
// rounded up): x = MulDiv(u, bx, 4), y = MulDiv(u, by, 8). For 8 points of
// "Liberation Sans" at 96 dpi they are 6 and 13.
// "MS Sans Serif" and "MS Shell Dlg" at the given size become "Liberation Sans".
//
// Templates carry no styles, so each class gets one widget by fixed rules:
//   LTEXT CTEXT RTEXT STATIC  QLabel (STATIC one or two units high: an etched line)
//   EDITTEXT                  QLineEdit; taller than 14 units QPlainTextEdit
//   COMBOBOX                  QComboBox, a drop-down list (no edit field)
//   LISTBOX                   QListWidget, one selection
//   PUSHBUTTON DEFPUSHBUTTON OWNERDRAWBUTTON   QPushButton
//   AUTOCHECKBOX              QCheckBox
//   AUTORADIOBUTTON           QRadioButton; a run of them is one exclusive group
//   GROUPBOX                  QGroupBox behind the controls, not their parent
//   ICON                      QLabel with the icon group the text names
//   RichEdit20A               RichEdit (RichEdit.h); 14 units or less: one line
//   SysListView32 SysTreeView32  QTreeWidget (a list with a header, a tree without)
//   msctls_progress32         QProgressBar
//   msctls_updown32           UpDown, bound to the control before it
// A dialog class changes a control's rules by its id before the window is
// built (ControlStyle). Every control is a direct child of the host with its
// id as object name (none for id -1); the tab order is the template order;
// a label with "&" is the buddy of the next control that takes the focus.

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <vector>

class QWidget;

namespace Wnd {

struct DialogControl {
    QString kind; // the class as the template names it
    int id = -1;
    QString text;
    QRect units;  // position and size in dialog units
};

struct DialogTemplate {
    QString caption;
    QString fontName = QStringLiteral("MS Sans Serif");
    int fontSize = 8; // points
    QSize units;      // the client area in dialog units
    std::vector<DialogControl> controls;
    // The control of that id, null for none.
    const DialogControl* Find(int id) const;
};

// Rules a dialog class sets for a control of its own.
enum ControlStyle : unsigned {
    csEditable = 0x01,   // COMBOBOX with an edit field
    csMultiLine = 0x02,  // EDITTEXT or RichEdit20A of several lines, whatever its height
    csSingleLine = 0x04, // EDITTEXT or RichEdit20A of one line, whatever its height
    csSorted = 0x08,     // COMBOBOX, LISTBOX: added strings are sorted
    csReadOnly = 0x10,   // edits
    csNumber = 0x20,     // EDITTEXT: digits only
    csPassword = 0x40,   // EDITTEXT
    csEditLabels = 0x80, // SysListView32: labels edited in place (of the items the dialog makes editable)
};
using ControlStyles = std::map<int, unsigned>;

// a * b / c, rounded to the nearest, halves away from zero; c of 0 gives -1.
int MulDiv(int a, int b, int c);

class TemplateBuilder {
public:
    explicit TemplateBuilder(const DialogTemplate& dialogTemplate);

    // The template's font, its face mapped.
    const QFont& Font() const { return m_font; }
    static QString MapFace(const QString& face);
    // Average character width and height of the font, in pixels.
    QSize BaseUnits() const { return m_base; }
    QRect ToPixels(const QRect& units) const;
    QSize ToPixels(const QSize& units) const;
    QSize ClientSize() const { return ToPixels(m_template.units); }

    // Makes the controls as children of host, whose font becomes the
    // template's; icon gives an ICON control's picture by its number.
    using IconSource = std::function<QPixmap(int id)>;
    void Build(QWidget& host, const ControlStyles& styles, const IconSource& icon) const;

private:
    const DialogTemplate& m_template;
    QFont m_font;
    QSize m_base;
};

} // namespace Wnd

#pragma once
// A list box whose rows are drawn from strings kept beside the control: the
// owner edits the strings and then calls UpdateItemCount. The control's own
// items carry no text, only their item data; row i shows strings[i]. The
// object takes over a list box of a dialog template and is found from it
// (FromHandle) while both live.

#include "PointerArray.h"
#include "UnicodeString.h"

#include <QColor>
#include <QObject>
#include <QRect>

class QListWidget;
class QPainter;
class QWidget;

// What drawing one row is given.
struct CDrawItemStruct {
    QPainter* painter = nullptr;
    QRect rect;
    int item = -1;
    bool selected = false;
};

class CUnicodeListBox {
public:
    CUnicodeListBox();
    virtual ~CUnicodeListBox();
    CUnicodeListBox(const CUnicodeListBox&) = delete;
    CUnicodeListBox& operator=(const CUnicodeListBox&) = delete;

    // The list box of that id among the dialog's controls; false when there
    // is none. Taking a second one is an internal error.
    bool SubclassDlgItem(int id, QWidget* dialog);
    static CUnicodeListBox* FromHandle(const QWidget* window);
    QListWidget* GetSafeHwnd() const { return m_list; }

    // Row i at the rectangle's top-left corner, clipped to it, in the GUI
    // font; the selection colours for a selected row.
    virtual void DrawItem(const CDrawItemStruct& item);
    // As many items as strings; surplus items go from the end.
    void UpdateItemCount();
    // The selected row changes places with the one above (below), string and
    // item data alike, and stays selected; the caller makes sure there is one.
    void MoveSelectionUp();
    void MoveSelectionDown();

    NObj::CArray<NObj::CUnicodeString> strings;
    // Behind unselected rows; the window colour at construction.
    QColor background;

private:
    class CDelegate;
    void MoveSelection(int offset);
    void Release();

    QListWidget* m_list = nullptr;
    QMetaObject::Connection m_destroyed;
};

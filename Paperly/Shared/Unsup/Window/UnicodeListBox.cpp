/*
 * Shows the rows of a Qt list widget from an array of strings kept beside it, so the widget's own
 * items stay without text. SubclassDlgItem enters the widget in a process-wide map, which
 * FromHandle reads, and gives it a delegate whose paint ends in the virtual DrawItem. After an
 * edit of the strings the caller has to run UpdateItemCount, because the widget does not see the
 * array. The tie ends when either side dies: Release undoes it for the object, the destroyed
 * signal for the widget.
 */
#include "UnicodeListBox.h"

#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Application.h"
#include "Wnd/Controls.h"
#include "Wnd/SystemMetrics.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <unordered_map>

namespace {

std::unordered_map<const QWidget*, CUnicodeListBox*>& ListMap()
{
    static std::unordered_map<const QWidget*, CUnicodeListBox*> map;
    return map;
}

} // namespace

// Paints each row through the owner; rows are one line of the GUI font high.
class CUnicodeListBox::CDelegate : public QStyledItemDelegate {
public:
    CDelegate(CUnicodeListBox& owner, QObject* parent) : QStyledItemDelegate(parent), m_owner(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        Wnd::Protect([&] {
            m_owner.DrawItem({painter, option.rect, index.row(), (option.state & QStyle::State_Selected) != 0});
        });
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QFont font;
        GetDefaultGuiLogFont(font);
        return QSize(option.rect.width(), QFontMetrics(font).height() + 1);
    }

private:
    CUnicodeListBox& m_owner;
};

CUnicodeListBox::CUnicodeListBox() : background(Wnd::GetSysColor(Wnd::COLOR_WINDOW))
{
}

CUnicodeListBox::~CUnicodeListBox()
{
    Release();
}

void CUnicodeListBox::Release()
{
    if (!m_list)
        return;
    ListMap().erase(m_list);
    // The list goes on with Qt's own painting.
    m_list->setItemDelegate(new QStyledItemDelegate(m_list));
    // The connected lambda holds this; left connected, it would run on a dead object when the
    // widget goes later.
    QObject::disconnect(m_destroyed);
    m_list = nullptr;
}

bool CUnicodeListBox::SubclassDlgItem(int id, QWidget* dialog)
{
    NOBJ_ASSERT(!m_list);
    auto* list = qobject_cast<QListWidget*>(Wnd::FindItem(dialog, id));
    if (!list || ListMap().count(list))
        return false;
    m_list = list;
    ListMap()[list] = this;
    list->setUniformItemSizes(true);
    list->setItemDelegate(new CDelegate(*this, list));
    // When the widget dies first, the null m_list makes a later Release return at once.
    m_destroyed = QObject::connect(list, &QObject::destroyed, [this, list] {
        ListMap().erase(list);
        m_list = nullptr;
    });
    return true;
}

CUnicodeListBox* CUnicodeListBox::FromHandle(const QWidget* window)
{
    const auto found = ListMap().find(window);
    return found == ListMap().end() ? nullptr : found->second;
}

void CUnicodeListBox::DrawItem(const CDrawItemStruct& item)
{
    // After strings has shrunk, a repaint can come before UpdateItemCount drops the surplus rows;
    // those are left unpainted.
    if (item.item < 0 || item.item >= strings.Size())
        return;
    QPainter& painter = *item.painter;
    painter.save();
    painter.fillRect(item.rect, item.selected ? Wnd::GetSysColor(Wnd::COLOR_HIGHLIGHT) : background);
    QFont font;
    GetDefaultGuiLogFont(font);
    painter.setFont(font);
    painter.setPen(Wnd::GetSysColor(item.selected ? Wnd::COLOR_HIGHLIGHTTEXT : Wnd::COLOR_WINDOWTEXT));
    painter.setClipRect(item.rect);
    painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, Unsup::ToQt(strings[item.item]));
    painter.restore();
}

void CUnicodeListBox::UpdateItemCount()
{
    NOBJ_ASSERT(m_list);
    while (m_list->count() < strings.Size())
        m_list->addItem(QString());
    // takeItem passes ownership to the caller, hence the delete.
    while (m_list->count() > strings.Size())
        delete m_list->takeItem(m_list->count() - 1);
    // Strings may have changed while their number did not, which the widget cannot notice by
    // itself.
    m_list->viewport()->update();
}

void CUnicodeListBox::MoveSelection(int offset)
{
    NOBJ_ASSERT(m_list);
    const int i = Wnd::CurSel(m_list);
    const int j = i + offset;
    // A copy, since DeleteAt removes the original. With rows a, b, c, i = 2 and offset -1, the
    // array becomes a, b and then a, c, b, which is an exchange of neighbours; the item data are
    // exchanged below to match.
    const NObj::CUnicodeString moved = strings[i];
    strings.DeleteAt(i);
    strings.InsertAt(moved, j);
    Wnd::SetCurSel(m_list, j);
    const std::intptr_t data = Wnd::ItemData(m_list, i);
    Wnd::SetItemData(m_list, i, Wnd::ItemData(m_list, j));
    Wnd::SetItemData(m_list, j, data);
    m_list->viewport()->update();
}

void CUnicodeListBox::MoveSelectionUp()
{
    MoveSelection(-1);
}

void CUnicodeListBox::MoveSelectionDown()
{
    MoveSelection(1);
}

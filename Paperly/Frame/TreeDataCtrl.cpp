#include "TreeDataCtrl.h"

#include "ResourceBridge.h"
#include "SystemFonts.h"
#include "WindowAdapters.h"

#include "Wnd/FileDialog.h"

#include <QApplication>
#include <QBitmap>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

constexpr int kTreeBitmap = 126;
constexpr int kTreeMask = 127;
constexpr int kImageWidth = 16;
constexpr int kDragTimerMs = 200;

QIcon Cell(const QPixmap& cells, int index)
{
    return cells.isNull() ? QIcon() : QIcon(cells.copy(index * kImageWidth, 0, kImageWidth, cells.height()));
}

} // namespace

// The label editor: what the user typed goes to the model, which decides.
class CTreeLabelDelegate : public QStyledItemDelegate {
public:
    explicit CTreeLabelDelegate(CTreeDataCtrl* tree) : QStyledItemDelegate(tree), m_tree(tree) {}
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit)
            m_tree->labelEdited(m_tree->itemFromIndex(index), edit->text());
    }
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override
    {
        m_tree->m_editing = false;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

private:
    CTreeDataCtrl* m_tree;
};

CTreeDataCtrl::CTreeDataCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFont(GetSystemFonts().status);
    setItemDelegate(new CTreeLabelDelegate(this));
    QPixmap cells = Unsup::LoadBitmap(kTreeBitmap);
    const QPixmap mask = Unsup::LoadBitmap(kTreeMask);
    if (!cells.isNull() && !mask.isNull())
        cells.setMask(QBitmap::fromPixmap(mask));
    m_subformIcon = Cell(cells, 0);
    m_pageIcon = Cell(cells, 2);
    setIconSize(QSize(kImageWidth, 15));
    // A drop in the document pane and a subform move tell the owner once
    // the tree shows the new order.
    m_model.SetTreeChangedNotice([this] { m_treeChanged = true; });
    m_timer.setInterval(kDragTimerMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { DragTick(); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (m_syncing)
            return;
        m_model.SelectItem(ItemOf(current));
        if (onSelChange)
            onSelChange();
    });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (CPageTreeItem* own = ItemOf(item); own && !m_syncing)
            own->expanded = true;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (CPageTreeItem* own = ItemOf(item); own && !m_syncing)
            own->expanded = false;
    });
}

CTreeDataCtrl::~CTreeDataCtrl()
{
    delete m_dragImage;
}

void CTreeDataCtrl::AttachToDialogItem(QTreeWidget* placeholder)
{
    if (!placeholder || !placeholder->parentWidget())
        return;
    setParent(placeholder->parentWidget());
    setGeometry(placeholder->geometry());
    setObjectName(placeholder->objectName());
    placeholder->hide();
    show();
}

CPageTreeItem* CTreeDataCtrl::ItemOf(const QTreeWidgetItem* item) const
{
    const auto found = m_items.find(item);
    return found == m_items.end() ? nullptr : found->second;
}

QTreeWidgetItem* CTreeDataCtrl::WidgetItemOf(const CPageTreeItem* item) const
{
    for (const auto& [widget, own] : m_items)
        if (own == item)
            return const_cast<QTreeWidgetItem*>(widget);
    return nullptr;
}

void CTreeDataCtrl::addItems(QTreeWidgetItem* parent, const CPageTreeItem* first)
{
    for (const CPageTreeItem* own = first; own; own = own->NextSibling()) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        item->setText(0, Unsup::ToQt(own->label));
        item->setIcon(0, own->record.subform ? m_subformIcon : m_pageIcon);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_items[item] = const_cast<CPageTreeItem*>(own);
        addItems(item, own->FirstChild());
        item->setExpanded(own->expanded);
    }
}

void CTreeDataCtrl::Sync()
{
    m_syncing = true;
    clear();
    m_items.clear();
    addItems(nullptr, m_model.GetFirstItem());
    if (QTreeWidgetItem* selected = WidgetItemOf(m_model.GetSelectedItem())) {
        setCurrentItem(selected);
        scrollToItem(selected);
    }
    showDropTarget();
    m_syncing = false;
}

bool CTreeDataCtrl::showsItems(const QTreeWidgetItem* parent, const CPageTreeItem* first) const
{
    const int count = parent ? parent->childCount() : topLevelItemCount();
    const CPageTreeItem* own = first;
    for (int i = 0; i < count; ++i, own = own->NextSibling()) {
        const QTreeWidgetItem* item = parent ? parent->child(i) : topLevelItem(i);
        if (!own || ItemOf(item) != own || item->text(0) != Unsup::ToQt(own->label) ||
            !showsItems(item, own->FirstChild()))
            return false;
    }
    return own == nullptr;
}

void CTreeDataCtrl::Follow()
{
    // The command has applied its change: no drag of this pane's to end.
    m_treeChanged = false;
    if (showsItems(nullptr, m_model.GetFirstItem()))
        ShowSelection();
    else
        Sync();
}

void CTreeDataCtrl::SelectItem(CPageTreeItem* item)
{
    m_model.SelectItem(item);
    if (QTreeWidgetItem* widget = WidgetItemOf(item)) {
        m_syncing = true;
        scrollToItem(widget);
        setCurrentItem(widget);
        m_syncing = false;
    }
    setFocus();
}

void CTreeDataCtrl::ShowSelection()
{
    QTreeWidgetItem* widget = WidgetItemOf(m_model.GetSelectedItem());
    if (!widget || widget == currentItem())
        return;
    m_syncing = true;
    setCurrentItem(widget);
    scrollToItem(widget);
    m_syncing = false;
}

void CTreeDataCtrl::StartRename()
{
    if (!m_model.StartRename()) {
        Wnd::Beep();
        return;
    }
    if (QTreeWidgetItem* item = WidgetItemOf(m_model.GetSelectedItem())) {
        setFocus();
        m_editing = true;
        editItem(item, 0);
    }
}

void CTreeDataCtrl::labelEdited(QTreeWidgetItem* item, const QString& text)
{
    const NObj::CUnicodeString typed = Unsup::FromQt(text);
    m_model.EndRename(ItemOf(item), &typed);
    // Accepted or not, the label reads as the model has it.
    if (CPageTreeItem* own = ItemOf(item))
        item->setText(0, Unsup::ToQt(own->label));
}

void CTreeDataCtrl::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_model.IsDragging()) {
        // During a drag only Escape counts: it cancels.
        if (key == Qt::Key_Escape)
            endDrag(false);
        return;
    }
    if (key == Qt::Key_Delete) {
        if (!m_model.OnDeleteKey())
            Wnd::Beep();
        else if (m_model.GetMode() == CPageTreeModel::modeGroupEditor)
            Sync();
        return;
    }
    if (key == Qt::Key_F2) {
        if (m_model.GetMode() == CPageTreeModel::modeGroupEditor)
            StartRename();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

bool CTreeDataCtrl::event(QEvent* event)
{
    // Escape and Delete belong to the tree, not to a dialog around it.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Delete || key == Qt::Key_F2 ||
            (m_model.IsDragging() && key != 0)) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::event(event);
}

// ---- dragging

const QWidget* CTreeDataCtrl::DragImage() const
{
    return m_dragImage && m_dragImage->isVisible() ? m_dragImage : nullptr;
}

void CTreeDataCtrl::beginDrag(QTreeWidgetItem* item, const QPoint& at)
{
    CPageTreeItem* own = ItemOf(item);
    if (!own || !m_model.BeginDrag(own)) {
        Sync();
        return;
    }
    Sync();
    const QRect label = visualItemRect(WidgetItemOf(own));
    if (!m_dragImage) {
        m_dragImage = new QLabel(viewport());
        m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_dragImage->setText(Unsup::ToQt(own->label));
    m_dragImage->setFont(font());
    m_dragImage->adjustSize();
    const QPoint topLeft = label.bottomRight() - QPoint(m_dragImage->width(), m_dragImage->height()) + QPoint(1, 1);
    m_hotSpot = at - topLeft;
    m_lastPosition = topLeft;
    m_dragImage->move(topLeft);
    m_dragImage->show();
    m_hovered = nullptr;
    m_hoverCount = 0;
    m_timer.start();
}

void CTreeDataCtrl::feedback(CPageTreeItem* target)
{
    m_model.DragOver(target);
    showDropTarget();
    if (QTreeWidgetItem* drop = WidgetItemOf(m_model.GetDropTarget()))
        scrollToItem(drop);
    if (m_dragImage)
        m_dragImage->move(m_lastPosition);
}

void CTreeDataCtrl::showDropTarget()
{
    // The drop highlight: the item's background, as the tree's own highlight
    // stays with the selection.
    const CPageTreeItem* drop = m_model.IsDragging() ? m_model.GetDropTarget() : nullptr;
    for (const auto& [widget, own] : m_items)
        const_cast<QTreeWidgetItem*>(widget)->setBackground(
            0, own == drop ? palette().brush(QPalette::Highlight) : QBrush());
}

void CTreeDataCtrl::dragMoved(const QPoint& at)
{
    CPageTreeItem* under = ItemOf(itemAt(at));
    if (under != m_hovered)
        m_hoverCount = 0;
    m_hovered = under;
    m_lastPosition = at - m_hotSpot;
    feedback(under);
}

void CTreeDataCtrl::DragTick()
{
    if (!m_model.IsDragging())
        return;
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    if (cursor.y() < 0) {
        if (QTreeWidgetItem* first = itemAt(QPoint(1, 1)))
            if (QTreeWidgetItem* above = itemAbove(first))
                feedback(ItemOf(above)), scrollToItem(above);
    } else if (cursor.y() >= viewport()->height()) {
        if (QTreeWidgetItem* last = itemAt(QPoint(1, viewport()->height() - 1)))
            if (QTreeWidgetItem* below = itemBelow(last))
                feedback(ItemOf(below)), scrollToItem(below);
    }
    if (!m_hovered) {
        m_hoverCount = 0;
        return;
    }
    if (m_hoverCount == 3) {
        if (QTreeWidgetItem* hovered = WidgetItemOf(m_hovered)) {
            m_hovered->expanded = true;
            hovered->setExpanded(true);
        }
        feedback(m_hovered);
    }
    ++m_hoverCount;
}

void CTreeDataCtrl::endDrag(bool drop)
{
    m_timer.stop();
    if (m_dragImage)
        m_dragImage->hide();
    if (drop)
        m_model.Drop();
    else
        m_model.CancelDrag();
    Sync();
    setFocus();
    tellTreeChanged();
}

void CTreeDataCtrl::tellTreeChanged()
{
    if (!std::exchange(m_treeChanged, false))
        return;
    if (onEndDrag)
        onEndDrag();
}

void CTreeDataCtrl::MoveSubform(CPageTreeItem* item, bool up)
{
    m_model.MoveSubform(item, up);
    Sync();
    tellTreeChanged();
}

void CTreeDataCtrl::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_model.IsDragging()) {
        // The right button cancels a drag; nothing else happens meanwhile.
        if (event->button() == Qt::RightButton)
            endDrag(false);
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (QTreeWidgetItem* item = itemAt(at))
            setCurrentItem(item);
        if (onContextMenu)
            onContextMenu(event->globalPosition().toPoint());
        return;
    }
    m_pressed = event->button() == Qt::LeftButton ? itemAt(at) : nullptr;
    m_pressAt = at;
    QTreeWidget::mousePressEvent(event);
}

void CTreeDataCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (m_model.IsDragging()) {
        dragMoved(at);
        return;
    }
    if (m_pressed && (event->buttons() & Qt::LeftButton) &&
        (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        QTreeWidgetItem* item = m_pressed;
        m_pressed = nullptr;
        beginDrag(item, at);
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CTreeDataCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressed = nullptr;
    if (m_model.IsDragging() && event->button() == Qt::LeftButton) {
        endDrag(true);
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

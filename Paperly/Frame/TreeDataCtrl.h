#pragma once
// The page tree control: a tree widget that mirrors the page tree model and
// asks it every decision (labels, renaming, deleting, drags and drops). The
// document pane uses it in mode 2, the form properties' groups page in mode 1.

#include "PageTreeModel.h"

#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>

class QLabel;

class CTreeDataCtrl : public QTreeWidget {
public:
    explicit CTreeDataCtrl(QWidget* parent = nullptr);
    ~CTreeDataCtrl() override;

    CPageTreeModel& Model() { return m_model; }
    // Takes over a tree of a dialog: it stands in that tree's place.
    void AttachToDialogItem(QTreeWidget* placeholder);

    // Shows the model as it is now: items, labels, expansion and selection.
    void Sync();
    // After a command changed the model: shown again when its items or
    // labels are not those shown, else only its selection.
    void Follow();
    // Selects the item, scrolls it into view and takes the focus.
    void SelectItem(CPageTreeItem* item);
    // The model's selection shown, without taking the focus.
    void ShowSelection();
    void StartRename();
    // The model's move, shown, and told to the owner.
    void MoveSubform(CPageTreeItem* item, bool up);

    CPageTreeItem* ItemOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* WidgetItemOf(const CPageTreeItem* item) const;

    // The user selected another item.
    std::function<void()> onSelChange;
    // A drop in mode 2 or a subform move changed the order.
    std::function<void()> onEndDrag;
    // A right click outside a drag, after the item under it was selected.
    std::function<void(const QPoint& global)> onContextMenu;

    // One tick of the drag's 200-ms timer.
    void DragTick();
    bool IsDragging() const { return m_model.IsDragging(); }
    // The picture of the dragged label, while a drag runs.
    const QWidget* DragImage() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class CTreeLabelDelegate;
    void labelEdited(QTreeWidgetItem* item, const QString& text);
    void addItems(QTreeWidgetItem* parent, const CPageTreeItem* first);
    bool showsItems(const QTreeWidgetItem* parent, const CPageTreeItem* first) const;
    void beginDrag(QTreeWidgetItem* item, const QPoint& at);
    void dragMoved(const QPoint& at);
    void feedback(CPageTreeItem* target);
    void endDrag(bool drop);
    void showDropTarget();
    void tellTreeChanged();

    CPageTreeModel m_model;
    std::map<const QTreeWidgetItem*, CPageTreeItem*> m_items;
    QIcon m_subformIcon, m_pageIcon;
    bool m_syncing = false;
    bool m_editing = false;
    bool m_treeChanged = false;
    // Drag: the press that may start one, the picture, the hover count.
    QTreeWidgetItem* m_pressed = nullptr;
    QPoint m_pressAt;
    QLabel* m_dragImage = nullptr;
    QPoint m_hotSpot;
    QPoint m_lastPosition;
    CPageTreeItem* m_hovered = nullptr;
    int m_hoverCount = 0;
    QTimer m_timer;
};

#include "Wnd/Controls.h"

#include "Wnd/Application.h"
#include "Wnd/RichEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Wnd {

namespace {

// "&" marks the access key and "&&" is one "&"; without a buddy a label
// shows neither.
QString WithoutAccessKey(const QString& text)
{
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

bool Released(const QObject* control)
{
    return control->property("wndReleased").toBool();
}

} // namespace

// ---- texts and classes -------------------------------------------------------

QString WindowText(const QWidget* window)
{
    if (!window)
        return QString();
    if (auto* label = qobject_cast<const QLabel*>(window))
        return label->property("wndText").isValid() ? label->property("wndText").toString() : label->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(window))
        return edit->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(window))
        return ToCrLf(edit->toPlainText());
    if (auto* edit = qobject_cast<const QTextEdit*>(window))
        return ToCrLf(edit->toPlainText());
    if (auto* button = qobject_cast<const QAbstractButton*>(window))
        return button->text();
    if (auto* group = qobject_cast<const QGroupBox*>(window))
        return group->title();
    if (auto* combo = qobject_cast<const QComboBox*>(window))
        return combo->currentText();
    if (window->isWindow() || window->property("wndPage").toBool())
        return window->windowTitle();
    return QString();
}

void SetWindowText(QWidget* window, const QString& text)
{
    if (!window)
        return;
    if (auto* label = qobject_cast<QLabel*>(window)) {
        label->setProperty("wndText", text);
        label->setText(label->buddy() ? text : WithoutAccessKey(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(window)) {
        edit->setText(text);
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(window)) {
        edit->setPlainText(FromCrLf(text));
    } else if (auto* edit = qobject_cast<QTextEdit*>(window)) {
        edit->setPlainText(FromCrLf(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(window)) {
        button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(window)) {
        group->setTitle(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(window)) {
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(FindStringExact(combo, text));
    } else {
        window->setWindowTitle(text);
    }
}

QWidget* FindItem(const QWidget* host, int id)
{
    if (!host || id == -1)
        return nullptr;
    return host->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

QString TemplateKind(const QWidget* control)
{
    return control ? control->property("wndKind").toString() : QString();
}

int ControlId(const QWidget* control)
{
    const QVariant id = control ? control->property("wndId") : QVariant();
    return id.isValid() ? id.toInt() : -1;
}

unsigned ControlStyleOf(const QWidget* control)
{
    return control ? control->property("wndStyle").toUInt() : 0;
}

QString WindowClassName(const QWidget* window)
{
    if (!window)
        return QString();
    const QString kind = TemplateKind(window);
    if (!kind.isEmpty()) {
        if (kind == u"LTEXT" || kind == u"CTEXT" || kind == u"RTEXT" || kind == u"STATIC" || kind == u"ICON")
            return QStringLiteral("STATIC");
        if (kind == u"EDITTEXT")
            return QStringLiteral("EDIT");
        if (kind == u"COMBOBOX" || kind == u"LISTBOX")
            return kind;
        if (kind == u"RichEdit20A")
            return QStringLiteral("RichEdit20W");
        if (kind.startsWith(u"Sys") || kind.startsWith(u"msctls_"))
            return kind;
        return QStringLiteral("BUTTON");
    }
    if (qobject_cast<const QDialog*>(window) || window->property("wndPage").toBool())
        return QStringLiteral("#32770");
    if (qobject_cast<const QLineEdit*>(window) || qobject_cast<const QPlainTextEdit*>(window))
        return QStringLiteral("EDIT");
    if (qobject_cast<const QTextEdit*>(window))
        return QStringLiteral("RichEdit20W");
    if (qobject_cast<const QComboBox*>(window))
        return QStringLiteral("COMBOBOX");
    if (qobject_cast<const QListWidget*>(window))
        return QStringLiteral("LISTBOX");
    if (qobject_cast<const QAbstractButton*>(window) || qobject_cast<const QGroupBox*>(window))
        return QStringLiteral("BUTTON");
    if (qobject_cast<const QLabel*>(window))
        return QStringLiteral("STATIC");
    return QString::fromLatin1(window->metaObject()->className());
}

bool IsEditControl(const QWidget* window)
{
    return qobject_cast<const QLineEdit*>(window) || qobject_cast<const QPlainTextEdit*>(window) ||
           qobject_cast<const QTextEdit*>(window);
}

void SelectAllText(QWidget* window)
{
    if (auto* edit = qobject_cast<QLineEdit*>(window))
        edit->selectAll();
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(window))
        edit->selectAll();
    else if (auto* edit = qobject_cast<QTextEdit*>(window))
        edit->selectAll();
}

// ---- lists and combo boxes -------------------------------------------------------

int CurSel(const QListWidget* list)
{
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

void SetCurSel(QListWidget* list, int index)
{
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

int CurSel(const QComboBox* combo)
{
    return combo->currentIndex();
}

void SetCurSel(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

namespace {

template <class T>
int SortedPlace(const T* control, int count, const QString& text)
{
    if (!(ControlStyleOf(control) & csSorted))
        return count;
    int place = 0;
    while (place < count && QString::compare(control->itemText(place), text, Qt::CaseInsensitive) <= 0)
        ++place;
    return place;
}

} // namespace

int AddString(QListWidget* list, const QString& text)
{
    int place = list->count();
    if (ControlStyleOf(list) & csSorted)
        for (place = 0; place < list->count(); ++place)
            if (QString::compare(list->item(place)->text(), text, Qt::CaseInsensitive) > 0)
                break;
    list->insertItem(place, text);
    return place;
}

int AddString(QComboBox* combo, const QString& text)
{
    const int place = SortedPlace(combo, combo->count(), text);
    combo->insertItem(place, text);
    return place;
}

int FindStringExact(const QListWidget* list, const QString& text, int start)
{
    for (int i = std::max(start, 0); i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

int FindStringExact(const QComboBox* combo, const QString& text, int start)
{
    for (int i = std::max(start, 0); i < combo->count(); ++i)
        if (combo->itemText(i) == text)
            return i;
    return -1;
}

std::intptr_t ItemData(const QListWidget* list, int index)
{
    const QListWidgetItem* item = list->item(index);
    return item ? static_cast<std::intptr_t>(item->data(Qt::UserRole).toLongLong()) : 0;
}

void SetItemData(QListWidget* list, int index, std::intptr_t data)
{
    if (QListWidgetItem* item = list->item(index))
        item->setData(Qt::UserRole, static_cast<qlonglong>(data));
}

std::intptr_t ItemData(const QComboBox* combo, int index)
{
    return static_cast<std::intptr_t>(combo->itemData(index).toLongLong());
}

void SetItemData(QComboBox* combo, int index, std::intptr_t data)
{
    combo->setItemData(index, static_cast<qlonglong>(data));
}

int CheckState(const QAbstractButton* button)
{
    if (auto* box = qobject_cast<const QCheckBox*>(button))
        return box->checkState() == Qt::PartiallyChecked ? 2 : box->isChecked() ? 1 : 0;
    return button->isChecked() ? 1 : 0;
}

void SetCheckState(QAbstractButton* button, int state)
{
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        if (state == 2)
            box->setTristate(true);
        box->setCheckState(state == 2 ? Qt::PartiallyChecked : state ? Qt::Checked : Qt::Unchecked);
        return;
    }
    button->setChecked(state != 0);
}

// ---- up-down -------------------------------------------------------------------

UpDown::UpDown(QWidget* parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {m_up, m_down}) {
        button->setArrowType(button == m_up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Protect([this] { Step(1); }); });
    connect(m_down, &QToolButton::clicked, this, [this] { Protect([this] { Step(-1); }); });
}

void UpDown::SetBuddy(QWidget* buddy)
{
    if (m_buddy)
        m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (m_buddy)
        m_buddy->installEventFilter(this);
}

void UpDown::SetRange(int lower, int upper)
{
    m_lower = lower;
    m_upper = upper;
}

int UpDown::Pos() const
{
    const int low = std::min(m_lower, m_upper);
    const int high = std::max(m_lower, m_upper);
    bool ok = false;
    const int value = WindowText(m_buddy).trimmed().toInt(&ok);
    return ok ? std::clamp(value, low, high) : m_lower;
}

void UpDown::SetPos(int pos)
{
    const int value = std::clamp(pos, std::min(m_lower, m_upper), std::max(m_lower, m_upper));
    if (m_buddy)
        SetWindowText(m_buddy, QString::number(value));
}

void UpDown::Step(int delta)
{
    if (!isEnabled())
        return;
    if (onDelta)
        onDelta(delta);
    SetPos(Pos() + delta);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Protect([&] { Step(key == Qt::Key_Up ? 1 : -1); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the host -----------------------------------------------------------------

namespace {

// Tells the host of its controls' focus changes.
class FocusRelay : public QObject {
public:
    FocusRelay(QObject* parent, std::function<void(QWidget*, bool)> tell) : QObject(parent), m_tell(std::move(tell)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) && !Released(watched) &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            m_tell(static_cast<QWidget*>(watched), event->type() == QEvent::FocusIn);
        return false;
    }

private:
    std::function<void(QWidget*, bool)> m_tell;
};

} // namespace

QWidget* ControlHost::Item(int id) const
{
    return FindItem(&m_host, id);
}

void ControlHost::OnControl(int id, int code, Handler handler)
{
    m_commands[{id, code}] = std::move(handler);
}

void ControlHost::OnNotification(int id, int code, Handler handler)
{
    m_notifications[{id, code}] = std::move(handler);
}

bool ControlHost::EnsureTemplate()
{
    if (!m_loaded) {
        DialogTemplate loaded;
        if (!LoadTemplate(loaded))
            return false;
        m_template = std::move(loaded);
        m_loaded = true;
    }
    return true;
}

bool ControlHost::BuildControls()
{
    // Loaded anew for every window: the language may have changed since.
    m_loaded = false;
    if (!EnsureTemplate())
        return false;
    TemplateBuilder(m_template).Build(m_host, m_styles, [this](int id) { return LoadIcon(id); });
    // A host already on the screen (a sheet's page reached by its tab) does
    // not show children made after it: they are shown here as it would.
    const bool shown = m_host.isVisible();
    for (QObject* child : m_host.children())
        if (auto* control = qobject_cast<QWidget*>(child); control && !TemplateKind(control).isEmpty() && !Released(control)) {
            Connect(control);
            if (shown && !control->testAttribute(Qt::WA_WState_ExplicitShowHide))
                control->show();
        }
    return true;
}

void ControlHost::ReleaseControls()
{
    for (QObject* child : m_host.children())
        if (auto* control = qobject_cast<QWidget*>(child); control && !TemplateKind(control).isEmpty()) {
            control->setProperty("wndReleased", true);
            control->setObjectName(QString());
            control->hide();
            control->deleteLater();
        }
}

QWidget* ControlHost::ReplaceItem(int id, QWidget* replacement)
{
    QWidget* old = Item(id);
    if (!old || !replacement || old == replacement)
        return replacement;
    replacement->setParent(&m_host);
    replacement->setGeometry(old->geometry());
    replacement->setObjectName(old->objectName());
    for (const char* name : {"wndKind", "wndId", "wndStyle"})
        replacement->setProperty(name, old->property(name));
    if (replacement->accessibleName().isEmpty())
        replacement->setAccessibleName(old->accessibleName());
    if (replacement->accessibleDescription().isEmpty())
        replacement->setAccessibleDescription(old->accessibleDescription());
    if (old->focusPolicy() & Qt::TabFocus)
        QWidget::setTabOrder(old, replacement);
    for (QLabel* label : m_host.findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->buddy() == old)
            label->setBuddy(replacement);
    replacement->stackUnder(old);
    const bool shown = !old->isHidden();
    old->setProperty("wndReleased", true);
    old->setObjectName(QString());
    old->hide();
    old->deleteLater();
    replacement->setVisible(shown);
    Connect(replacement);
    return replacement;
}

namespace {

bool RunHandler(const std::map<std::pair<int, int>, ControlHost::Handler>& table, int id, int code)
{
    const auto found = table.find({id, code});
    if (found == table.end())
        return false;
    ControlHost::Handler handler = found->second; // it may register others meanwhile
    handler();
    return true;
}

} // namespace

bool ControlHost::OnCommand(int id, int code, QWidget*)
{
    return RunHandler(m_commands, id, code) || (code == 0 && OnCmdMsg(id, cmdCommand, nullptr));
}

bool ControlHost::OnNotify(int id, int code, QWidget*)
{
    return RunHandler(m_notifications, id, code);
}

void ControlHost::RouteCommand(int id, int code, QWidget* control)
{
    Protect([&] { OnCommand(id, code, control); });
}

void ControlHost::RouteNotify(int id, int code, QWidget* control)
{
    Protect([&] { OnNotify(id, code, control); });
}

void ControlHost::SendCommand(int id, int code)
{
    RouteCommand(id, code, Item(id));
}

void ControlHost::Connect(QWidget* control)
{
    QPointer<QWidget> guard(control);
    auto command = [this, guard](int code) {
        if (guard && !Released(guard))
            RouteCommand(ControlId(guard), code, guard);
    };
    auto notify = [this, guard](int code) {
        if (guard && !Released(guard))
            RouteNotify(ControlId(guard), code, guard);
    };
    QObject* context = control;
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        QObject::connect(edit, &QLineEdit::textChanged, context, [command] { command(enChange); });
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        QObject::connect(edit, &QPlainTextEdit::textChanged, context, [command] { command(enChange); });
    } else if (auto* edit = qobject_cast<QTextEdit*>(control)) {
        QObject::connect(edit, &QTextEdit::textChanged, context, [command] { command(enChange); });
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        QObject::connect(combo, &QComboBox::activated, context, [command] { command(cbnSelChange); });
        if (combo->lineEdit())
            QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, context, [command] { command(cbnEditChange); });
    } else if (auto* list = qobject_cast<QListWidget*>(control)) {
        QObject::connect(list, &QListWidget::itemSelectionChanged, context, [command] { command(lbnSelChange); });
        QObject::connect(list, &QListWidget::itemDoubleClicked, context, [command] { command(lbnDblClk); });
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        // A click checks the button and unchecks the others of its run;
        // checking by program changes the one button alone.
        QObject::connect(radio, &QRadioButton::clicked, context, [this, guard, command] {
            if (!guard)
                return;
            const QVariant run = guard->property("wndRadioRun");
            if (run.isValid())
                for (QRadioButton* other : m_host.findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
                    if (other != guard && other->property("wndRadioRun") == run)
                        other->setChecked(false);
            static_cast<QRadioButton*>(guard.data())->setChecked(true);
            command(bnClicked);
        });
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, context, [command] { command(bnClicked); });
    } else if (auto* tree = qobject_cast<QTreeWidget*>(control)) {
        const bool isList = TemplateKind(control) == u"SysListView32";
        QObject::connect(tree, &QTreeWidget::currentItemChanged, context,
                         [notify, isList] { notify(isList ? lvnItemChanged : tvnSelChanged); });
        QObject::connect(tree, &QTreeWidget::itemChanged, context, [notify] { notify(lvnItemChanged); });
        QObject::connect(tree, &QTreeWidget::itemClicked, context, [notify] { notify(nmClick); });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, context, [notify] { notify(nmDblClk); });
    } else if (auto* upDown = dynamic_cast<UpDown*>(control)) {
        upDown->onDelta = [notify](int) { notify(udnDeltaPos); };
    }

    int focusIn = 0, focusOut = 0;
    bool viaNotify = false;
    if (IsEditControl(control)) {
        focusIn = enSetFocus;
        focusOut = enKillFocus;
    } else if (qobject_cast<QComboBox*>(control)) {
        focusIn = cbnSetFocus;
        focusOut = cbnKillFocus;
    } else if (qobject_cast<QListWidget*>(control)) {
        focusIn = lbnSetFocus;
        focusOut = lbnKillFocus;
    } else if (qobject_cast<QTreeWidget*>(control)) {
        focusIn = nmSetFocus;
        focusOut = nmKillFocus;
        viaNotify = true;
    }
    if (focusIn)
        control->installEventFilter(new FocusRelay(control, [=](QWidget*, bool in) {
            viaNotify ? notify(in ? focusIn : focusOut) : command(in ? focusIn : focusOut);
        }));
}

} // namespace Wnd

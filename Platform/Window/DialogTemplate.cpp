#include "Wnd/DialogTemplate.h"

#include "Wnd/Controls.h"
#include "Wnd/RichEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QTreeWidget>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace Wnd {

const DialogControl* DialogTemplate::Find(int id) const
{
    for (const DialogControl& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const int64_t product = int64_t(a) * b;
    const int64_t half = std::abs(int64_t(c)) / 2;
    const bool negative = (product < 0) != (c < 0);
    const int64_t magnitude = (std::abs(product) + half) / std::abs(int64_t(c));
    return static_cast<int>(negative ? -magnitude : magnitude);
}

namespace {

bool IsLabelKind(const QString& kind)
{
    return kind == u"LTEXT" || kind == u"CTEXT" || kind == u"RTEXT" || kind == u"STATIC";
}

bool OneLine(const DialogControl& control, unsigned style)
{
    if (style & csMultiLine)
        return false;
    return (style & csSingleLine) || control.units.height() <= 14;
}

QWidget* MakeControl(QWidget& host, const DialogControl& control, unsigned style,
                     const TemplateBuilder::IconSource& icon)
{
    const QString& kind = control.kind;
    if (IsLabelKind(kind)) {
        auto* label = new QLabel(&host);
        Qt::Alignment align = Qt::AlignTop | Qt::AlignLeft;
        if (kind == u"CTEXT")
            align = Qt::AlignTop | Qt::AlignHCenter;
        else if (kind == u"RTEXT")
            align = Qt::AlignTop | Qt::AlignRight;
        label->setAlignment(align);
        if (control.text.isEmpty() && (control.units.height() <= 2 || control.units.width() <= 2))
            label->setFrameStyle((control.units.height() <= 2 ? QFrame::HLine : QFrame::VLine) | QFrame::Sunken);
        else
            label->setWordWrap(true);
        return label;
    }
    if (kind == u"EDITTEXT") {
        if (OneLine(control, style)) {
            auto* edit = new QLineEdit(&host);
            edit->setReadOnly(style & csReadOnly);
            if (style & csNumber)
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
            if (style & csPassword)
                edit->setEchoMode(QLineEdit::Password);
            edit->setText(control.text);
            return edit;
        }
        auto* edit = new QPlainTextEdit(&host);
        edit->setTabChangesFocus(true);
        edit->setReadOnly(style & csReadOnly);
        edit->setPlainText(control.text);
        return edit;
    }
    if (kind == u"RichEdit20A") {
        auto* edit = new RichEdit(&host, !OneLine(control, style));
        edit->setReadOnly(style & csReadOnly);
        edit->SetText(control.text);
        return edit;
    }
    if (kind == u"COMBOBOX") {
        auto* combo = new QComboBox(&host);
        if (style & csEditable) {
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->setEditText(control.text);
        }
        return combo;
    }
    if (kind == u"LISTBOX") {
        auto* list = new QListWidget(&host);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    if (kind == u"PUSHBUTTON" || kind == u"DEFPUSHBUTTON" || kind == u"OWNERDRAWBUTTON") {
        auto* button = new QPushButton(control.text, &host);
        if (kind == u"DEFPUSHBUTTON")
            button->setDefault(true);
        return button;
    }
    if (kind == u"AUTOCHECKBOX")
        return new QCheckBox(control.text, &host);
    if (kind == u"AUTORADIOBUTTON") {
        auto* radio = new QRadioButton(control.text, &host);
        radio->setAutoExclusive(false); // the run's own rule, see Connect
        return radio;
    }
    if (kind == u"GROUPBOX") {
        auto* group = new QGroupBox(control.text, &host);
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        group->setFocusPolicy(Qt::NoFocus);
        return group;
    }
    if (kind == u"ICON") {
        auto* label = new QLabel(&host);
        bool ok = false;
        const int id = control.text.toInt(&ok);
        const QPixmap picture = ok && icon ? icon(id) : QPixmap();
        if (!picture.isNull())
            label->setPixmap(picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return label;
    }
    if (kind == u"SysListView32" || kind == u"SysTreeView32") {
        auto* tree = new QTreeWidget(&host);
        tree->setSelectionMode(QAbstractItemView::SingleSelection);
        if (kind == u"SysListView32") {
            tree->setRootIsDecorated(false);
            tree->setItemsExpandable(false);
            tree->setAllColumnsShowFocus(true);
            tree->setColumnCount(0);
            tree->setEditTriggers(style & csEditLabels ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                       : QAbstractItemView::NoEditTriggers);
        } else {
            tree->setHeaderHidden(true);
        }
        return tree;
    }
    if (kind == u"msctls_progress32") {
        auto* bar = new QProgressBar(&host);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    if (kind == u"msctls_updown32")
        return new UpDown(&host);
    return new QWidget(&host);
}

bool TakesFocus(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

// Controls that show no text of their own for a reader to name them by.
bool IsTextless(const QString& kind)
{
    return kind == u"EDITTEXT" || kind == u"RichEdit20A" || kind == u"COMBOBOX" || kind == u"LISTBOX" ||
           kind == u"SysListView32" || kind == u"SysTreeView32";
}

// A label's text as read out: its access-key marks gone.
QString Readable(QString text)
{
    static const QRegularExpression mark(QStringLiteral("&(.)"));
    return text.replace(mark, QStringLiteral("\\1")).trimmed();
}

// What a textless control is read as: the label just left of it on its row,
// else the one just above it, else the dialog's caption.
QString ReaderName(const DialogTemplate& dialogTemplate, const DialogControl& control)
{
    constexpr int kNear = 12; // dialog units between a label and its control
    const QRect at = control.units;
    const DialogControl* left = nullptr;
    const DialogControl* above = nullptr;
    for (const DialogControl& label : dialogTemplate.controls) {
        if (!IsLabelKind(label.kind) || Readable(label.text).isEmpty())
            continue;
        const QRect r = label.units;
        const bool sameRow = r.top() <= at.bottom() && r.bottom() >= at.top();
        const bool sameColumn = r.left() <= at.right() && r.right() >= at.left();
        if (sameRow && r.right() < at.left() + 2 && at.left() - r.right() <= kNear &&
            (!left || r.right() > left->units.right()))
            left = &label;
        if (sameColumn && r.bottom() < at.top() + 2 && at.top() - r.bottom() <= kNear &&
            (!above || r.bottom() > above->units.bottom()))
            above = &label;
    }
    if (left)
        return Readable(left->text);
    return above ? Readable(above->text) : Readable(dialogTemplate.caption);
}

} // namespace

QString TemplateBuilder::MapFace(const QString& face)
{
    if (face.compare(u"MS Sans Serif", Qt::CaseInsensitive) == 0 || face.startsWith(u"MS Shell Dlg", Qt::CaseInsensitive))
        return QStringLiteral("Liberation Sans");
    return face;
}

TemplateBuilder::TemplateBuilder(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate)
{
    m_font = QFont(MapFace(dialogTemplate.fontName), dialogTemplate.fontSize > 0 ? dialogTemplate.fontSize : 8);
    const QFontMetrics metrics(m_font);
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The height of a line of text in whole pixels, rounded up: a label of
    // n lines' height holds n wrapped lines.
    m_base = QSize((letters + 26) / 52, static_cast<int>(std::ceil(QFontMetricsF(m_font).lineSpacing())));
}

QRect TemplateBuilder::ToPixels(const QRect& units) const
{
    return QRect(MulDiv(units.x(), m_base.width(), 4), MulDiv(units.y(), m_base.height(), 8),
                 MulDiv(units.width(), m_base.width(), 4), MulDiv(units.height(), m_base.height(), 8));
}

QSize TemplateBuilder::ToPixels(const QSize& units) const
{
    return QSize(MulDiv(units.width(), m_base.width(), 4), MulDiv(units.height(), m_base.height(), 8));
}

void TemplateBuilder::Build(QWidget& host, const ControlStyles& styles, const IconSource& icon) const
{
    host.setFont(m_font);
    std::vector<QWidget*> made;
    int radioRun = 0;
    QString previousKind;
    for (const DialogControl& control : m_template.controls) {
        const auto found = styles.find(control.id);
        const unsigned style = control.id != -1 && found != styles.end() ? found->second : 0;
        QWidget* widget = MakeControl(host, control, style, icon);
        QRect rect = ToPixels(control.units);
        if (control.kind == u"ICON")
            rect.setSize(QSize(32, 32));
        widget->setGeometry(rect);
        if (control.id != -1)
            widget->setObjectName(QString::number(control.id));
        widget->setProperty("wndKind", control.kind);
        widget->setProperty("wndId", control.id);
        widget->setProperty("wndStyle", style);
        if (control.kind == u"AUTORADIOBUTTON") {
            if (previousKind != control.kind)
                ++radioRun;
            widget->setProperty("wndRadioRun", radioRun);
        }
        if (auto* upDown = dynamic_cast<UpDown*>(widget); upDown && !made.empty())
            upDown->SetBuddy(made.back());
        if (IsLabelKind(control.kind) || control.kind == u"ICON" || control.kind == u"msctls_progress32")
            widget->setFocusPolicy(Qt::NoFocus);
        previousKind = control.kind;
        made.push_back(widget);
    }
    QWidget* previous = nullptr;
    for (size_t i = 0; i < made.size(); ++i) {
        QWidget* widget = made[i];
        const DialogControl& control = m_template.controls[i];
        if (TakesFocus(widget)) {
            if (previous)
                QWidget::setTabOrder(previous, widget);
            previous = widget;
        }
        // Every label leads to the next control that takes the focus, so
        // that its access key, when it has one, goes there.
        if (IsLabelKind(control.kind)) {
            auto* label = static_cast<QLabel*>(widget);
            for (size_t j = i + 1; j < made.size(); ++j)
                if (TakesFocus(made[j])) {
                    label->setBuddy(made[j]);
                    break;
                }
            SetWindowText(label, control.text);
        }
        if (IsTextless(control.kind) && widget->accessibleName().isEmpty())
            widget->setAccessibleName(ReaderName(m_template, control));
    }
    for (QWidget* widget : made)
        if (qobject_cast<QGroupBox*>(widget))
            widget->lower();
}

} // namespace Wnd

#include "AddVBFunDialog.h"

#include "NimboApp.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "MessageHandlers.h"

#include "Wnd/Application.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

NObj::CMessage MSG_QW_FILL_FIELD_ALIAS(u"MSG_QW_FILL_FIELD_ALIAS", 0);

namespace {

// The texts of the controls, the buttons and the title.
enum : int { kDescriptionText = 59423, kDefaultText = 59424, kAddText = 59425, kCancelText = 59426, kTitleText = 59427 };

} // namespace

CAddVBFunDlg::CAddVBFunDlg(QWidget* parent) : CDialogExt(u"IDD_ADD_VBFUN", parent)
{
}

CAddVBFunDlg::~CAddVBFunDlg() = default;

bool CAddVBFunDlg::OnInitDialog()
{
    if (CNimboApp* app = GetNimboApp())
        app->m_secondLineFeedDialog = this;
    m_font = QFont(QStringLiteral("Microsoft Sans Serif"));
    m_font.setPixelSize(14);
    m_font.setWeight(QFont::Normal);
    m_font.setStyleHint(QFont::SansSerif);
    // Enter's rule follows the focus, which moves without a command.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateControls(); });
    return CDialogExt::OnInitDialog();
}

void CAddVBFunDlg::UpdateControls()
{
    QWidget* descriptionBox = Item(kDescription);
    if (CNimboApp* app = GetNimboApp())
        app->m_enterAsLineFeed = descriptionBox && descriptionBox->hasFocus();
    if (!m_fontSet) {
        m_fontSet = true;
        for (int id : {kAlias, kDescription})
            if (QWidget* box = Item(id)) {
                box->setFont(m_font);
                box->update();
            }
    }
    if (!m_textsPending)
        return;
    m_textsPending = 0;
    const auto text = [](int id) { return Wnd::LoadString(id); };
    if (auto* label = ItemAs<QLabel>(kDescriptionLabel))
        label->setText(text(kDescriptionText));
    if (auto* box = ItemAs<QAbstractButton>(kDefault))
        box->setText(text(kDefaultText));
    if (auto* button = ItemAs<QAbstractButton>(kAdd))
        button->setText(text(kAddText));
    if (auto* button = ItemAs<QAbstractButton>(kCancel))
        button->setText(text(kCancelText));
    setWindowTitle(text(kTitleText));
}

bool CAddVBFunDlg::OnCommand(int id, int code, QWidget* control)
{
    switch (id) {
    case kAdd:
        add();
        return true;
    case kCancel:
        OnCancel();
        return true;
    default:
        return CDialogExt::OnCommand(id, code, control);
    }
}

void CAddVBFunDlg::add()
{
    auto* aliasBox = ItemAs<QLineEdit>(kAlias);
    auto* descriptionBox = ItemAs<QPlainTextEdit>(kDescription);
    auto* defaultBox = ItemAs<QAbstractButton>(kDefault);
    if (!NOBJ_ASSERT(aliasBox != nullptr) || !NOBJ_ASSERT(descriptionBox != nullptr) ||
        !NOBJ_ASSERT(defaultBox != nullptr))
        return;
    NObj::CUnicodeString typed = Unsup::FromQt(aliasBox->text());
    typed.Trim();
    if (typed.IsEmpty()) {
        NObj::MessageBoxW(MSG_QW_FILL_FIELD_ALIAS, NObj::mbOk);
        return;
    }
    alias = typed;
    // A line break as the box holds it, carriage return and line feed.
    description = Unsup::FromQt(descriptionBox->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n")));
    defaultFunction = defaultBox->isChecked() ? 1 : 0;
    accepted = 1;
    OnOK();
}

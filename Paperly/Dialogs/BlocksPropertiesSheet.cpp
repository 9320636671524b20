#include "BlocksPropertiesSheet.h"

#include "ResourceBridge.h"
#include "ShellSettings.h"
#include "WindowAdapters.h"

#include "ERRORS.h"

#include "Wnd/Application.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>

using NObj::CMessage;

CMessage MSG_QW_PROPERTIES_SHEET_TITLE(u"MSG_QW_PROPERTIES_SHEET_TITLE", 0);

namespace {

// The platform sheet's own buttons: the sheet has its own.
constexpr int kStockButtons[] = {1, 2, Wnd::PropertySheet::idApplyNow, Wnd::PropertySheet::idHelp};

} // namespace

CBlocksPropertiesSheet::CBlocksPropertiesSheet(CFormatContext& context, TApply apply, QWidget* parent)
    : CPropertySheetExt(MSG_QW_PROPERTIES_SHEET_TITLE.UnicodeStr(), parent), m_general(context), m_format(context),
      m_marking(context), m_number(context), m_list(context), m_date(context), m_checkmark(context),
      m_radioGroup(context), m_check(context), m_context(context), m_apply(std::move(apply))
{
    ShowHelpButton(false);
    AddPage(&m_general);
}

CBlocksPropertyPage* CBlocksPropertiesSheet::GetFieldPage(TFieldPage page)
{
    // In the order of TFieldPage.
    CBlocksPropertyPage* const pages[] = {&m_general, &m_format,    &m_marking,    &m_number, &m_list,
                                          &m_date,    &m_checkmark, &m_radioGroup, &m_check};
    return page >= fieldPageGeneral && page <= fieldPageCheck ? pages[page] : nullptr;
}

TFieldPage CBlocksPropertiesSheet::GetActiveFieldPage() const
{
    const Wnd::PropertyPage* active = ActivePage();
    for (int page = fieldPageGeneral; page <= fieldPageCheck; ++page)
        if (active && active == const_cast<CBlocksPropertiesSheet*>(this)->GetFieldPage(TFieldPage(page)))
            return TFieldPage(page);
    return fieldPageNone;
}

bool CBlocksPropertiesSheet::Open()
{
    if (HasWindow())
        return true;
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowIcon(Unsup::LoadIcon(kIcon));
    setModal(false);
    if (!Create())
        return false;
    UpdatePages();
    return true;
}

bool CBlocksPropertiesSheet::OnInitDialog()
{
    const bool result = CPropertySheetExt::OnInitDialog();
    for (int id : kStockButtons)
        if (QPushButton* button = Button(id))
            button->hide();
    CreateButtons();
    // Whatever cursor the owner shows, the sheet shows the arrow.
    setCursor(Qt::ArrowCursor);
    return result;
}

void CBlocksPropertiesSheet::CreateButtons()
{
    // The captions are the sheet's own, in every language.
    static const char* const captions[] = {"OK", "Cancel", "Apply"};
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("buttons"));
    bar->setFixedHeight(kButtonHeight + 2 * kMargin);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, kMargin, 0, kMargin);
    row->setSpacing(kMargin);
    row->addStretch();
    const QFont font = m_general.HasWindow() ? m_general.font() : this->font();
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), bar);
        const int id = i + 1;
        button->setObjectName(QString::number(id));
        button->setFixedSize(kButtonWidth, kButtonHeight);
        button->setFont(font);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] {
            Wnd::Protect([&] {
                Dispatch([&] {
                    if (id == 1)
                        OnOK();
                    else if (id == 2)
                        OnCancel();
                    else
                        OnApplyNow();
                });
            });
        });
        row->addWidget(button);
        m_buttons[i] = button;
    }
    row->addStretch();
    m_buttons[0]->setDefault(true);
    layout()->addWidget(bar);
    m_buttonBar = bar;
}

QPushButton* CBlocksPropertiesSheet::GetOwnButton(int id) const
{
    return id >= 1 && id <= 3 ? m_buttons[id - 1].data() : nullptr;
}

void CBlocksPropertiesSheet::OnDestroy()
{
    if (m_buttonBar) {
        m_buttonBar->hide();
        m_buttonBar->deleteLater();
    }
    CPropertySheetExt::OnDestroy();
}

void CBlocksPropertiesSheet::EnableButtons(bool enable)
{
    for (int i : {0, 2})
        if (m_buttons[i])
            m_buttons[i]->setEnabled(enable);
}

void CBlocksPropertiesSheet::UpdatePages()
{
    CPagesState state;
    state.kinds = m_context.kinds;
    state.present = m_context.seen;
    state.common = m_context.uniform;
    state.locked = m_context.locked;
    state.builtKinds = m_builtKinds;
    state.active = GetActiveFieldPage();
    m_reactivate = state.active;
    const CPagesUpdate update = PlanPagesUpdate(state);
    if (update.nothingSelected)
        m_general.ShowNothingSelected();
    else
        m_general.Refresh();
    EnableButtons(update.buttonsEnabled);
    if (update.refreshActiveOnly) {
        if (auto* active = dynamic_cast<CBlocksPropertyPage*>(ActivePage()); active && active != &m_general)
            active->Refresh();
    } else {
        m_reactivate = update.reactivate;
        // A page removed loses its window: added again, it starts from its template.
        for (int i = PageCount() - 1; i > 0; --i)
            RemovePage(Page(i));
        for (TFieldPage page : update.pages)
            if (page != fieldPageGeneral)
                if (CBlocksPropertyPage* built = GetFieldPage(page))
                    AddPage(built);
        if (CBlocksPropertyPage* again = GetFieldPage(m_reactivate); again && PageIndex(again) > 0)
            SetActivePage(again);
    }
    m_builtKinds = m_context.kinds;
}

void CBlocksPropertiesSheet::StoreActivePage()
{
    GetShellSettings().LastPropertyPage = GetActivePageClassName(*this);
}

void CBlocksPropertiesSheet::ReadActivePage()
{
    auto* active = dynamic_cast<CBlocksPropertyPage*>(ActivePage());
    if (!active) {
        NObj::GenerateInternalError(NObj::ieAssert, u"active page", kPropertiesDialogSource, __LINE__, 0);
        return;
    }
    // An invalid entry has been shown and focused; the rest is still applied.
    if (active->Validate())
        active->Read();
}

void CBlocksPropertiesSheet::Close()
{
    m_builtKinds = 0;
    DestroyWindow();
}

void CBlocksPropertiesSheet::OnOK()
{
    if (!HasWindow())
        return;
    StoreActivePage();
    ReadActivePage();
    if (m_apply)
        m_apply();
    Close();
}

void CBlocksPropertiesSheet::OnApplyNow()
{
    if (!HasWindow())
        return;
    ReadActivePage();
    if (m_apply)
        m_apply();
}

void CBlocksPropertiesSheet::reject()
{
    // Escape and the close button, as Cancel.
    Wnd::Protect([&] { Dispatch([&] { OnCancel(); }); });
}

void CBlocksPropertiesSheet::OnCancel()
{
    if (!HasWindow())
        return;
    StoreActivePage();
    Close();
}

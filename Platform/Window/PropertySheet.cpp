#include "Wnd/PropertySheet.h"

#include "Wnd/Application.h"
#include "Wnd/MessageBox.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Wnd {

// ---- the page ------------------------------------------------------------------

PropertyPage::PropertyPage(std::intptr_t pageId) : QWidget(nullptr), ControlHost(static_cast<QWidget&>(*this)), m_id(pageId)
{
    setProperty("wndPage", true);
}

PropertyPage::~PropertyPage()
{
    if (m_hasWindow)
        ReleaseControls();
    m_hasWindow = false;
    if (m_sheet)
        m_sheet->Detach(this, false);
}

QString PropertyPage::Caption()
{
    return EnsureTemplate() ? Template().caption : QString();
}

QSize PropertyPage::PageSize()
{
    return EnsureTemplate() ? TemplateBuilder(Template()).ClientSize() : QSize();
}

void PropertyPage::SetModified(bool changed)
{
    m_modified = changed;
    if (m_sheet)
        m_sheet->UpdateApply();
}

bool PropertyPage::OnCommand(int id, int code, QWidget* control)
{
    if (ControlHost::OnCommand(id, code, control))
        return true;
    return code == bnClicked && id == idHelpCommand && OnHelpCommand();
}

bool PropertyPage::BuildWindow()
{
    if (!BuildControls())
        return false;
    setWindowTitle(Template().caption);
    m_hasWindow = true;
    OnInitDialog();
    return true;
}

void PropertyPage::DestroyWindow()
{
    if (!m_hasWindow)
        return;
    OnDestroy();
    m_hasWindow = false;
    m_modified = false;
    ReleaseControls();
}

// ---- the sheet -----------------------------------------------------------------

namespace {

QString DefaultText(int id)
{
    switch (id) {
    case 1: return QCoreApplication::translate("QPlatformTheme", "OK");
    case 2: return QCoreApplication::translate("QPlatformTheme", "Cancel");
    case PropertySheet::idApplyNow: return QCoreApplication::translate("QPlatformTheme", "Apply");
    case PropertySheet::idHelp: return QCoreApplication::translate("QPlatformTheme", "Help");
    case PropertySheet::idWizBack: return QCoreApplication::translate("QWizard", "< &Back");
    case PropertySheet::idWizNext: return QCoreApplication::translate("QWizard", "&Next >");
    case PropertySheet::idWizFinish: return QCoreApplication::translate("QWizard", "&Finish");
    }
    return QString();
}

} // namespace

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int selectPage)
    : QDialog(parent), m_caption(caption), m_start(selectPage)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

PropertySheet::~PropertySheet()
{
    for (PropertyPage* page : m_pages) {
        if (page->m_hasWindow) {
            page->m_hasWindow = false;
            page->ReleaseControls();
        }
        page->m_sheet = nullptr;
        if (page->parentWidget() == this || (m_frame && m_frame->isAncestorOf(page)))
            page->setParent(nullptr);
    }
}

PropertyPage* PropertySheet::Page(int index) const
{
    return index >= 0 && index < PageCount() ? m_pages[index] : nullptr;
}

int PropertySheet::PageIndex(const PropertyPage* page) const
{
    const auto found = std::find(m_pages.begin(), m_pages.end(), page);
    return found == m_pages.end() ? -1 : static_cast<int>(found - m_pages.begin());
}

PropertyPage* PropertySheet::CurrentPage() const
{
    return m_hasWindow && !m_finished ? ActivePage() : nullptr;
}

void PropertySheet::AddPage(PropertyPage* page)
{
    if (!page || PageIndex(page) >= 0)
        return;
    if (page->m_sheet)
        page->m_sheet->RemovePage(page);
    m_pages.push_back(page);
    page->m_sheet = this;
    page->hide();
    page->setParent(this);
    if (m_hasWindow) {
        if (m_tabs)
            m_tabs->addTab(page, page->Caption());
        else
            m_stack->addWidget(page);
        const QSize area = PageArea();
        for (PropertyPage* p : m_pages)
            p->setMinimumSize(area);
    }
}

void PropertySheet::RemovePage(PropertyPage* page)
{
    Detach(page, true);
}

void PropertySheet::Detach(PropertyPage* page, bool showAnother)
{
    const int index = PageIndex(page);
    if (index < 0)
        return;
    const bool wasActive = index == m_active;
    page->DestroyWindow();
    {
        const QSignalBlocker blockTabs(m_tabs);
        if (m_tabs)
            m_tabs->removeTab(m_tabs->indexOf(page));
        if (m_stack)
            m_stack->removeWidget(page);
    }
    m_pages.erase(m_pages.begin() + index);
    page->m_sheet = nullptr;
    page->hide();
    page->setParent(nullptr);
    if (index < m_active)
        --m_active;
    else if (wasActive) {
        m_active = -1;
        if (showAnother && m_hasWindow && !m_pages.empty())
            SetActivePage(std::min(index, PageCount() - 1));
    }
    UpdateApply();
}

QSize PropertySheet::PageArea()
{
    QSize area;
    for (PropertyPage* page : m_pages)
        area = area.expandedTo(page->PageSize());
    return area;
}

void PropertySheet::ShowIndex(int index)
{
    PropertyPage* page = Page(index);
    if (!page)
        return;
    m_switching = true;
    if (m_tabs)
        m_tabs->setCurrentWidget(page);
    else
        m_stack->setCurrentWidget(page);
    m_switching = false;
}

bool PropertySheet::SetActivePage(int index)
{
    if (!m_hasWindow) {
        m_start = index;
        return index >= 0 && index < PageCount();
    }
    PropertyPage* page = Page(index);
    if (!page)
        return false;
    if (index == m_active)
        return true;
    PropertyPage* old = ActivePage();
    if (old && !old->OnKillActive()) {
        ShowIndex(m_active);
        return false;
    }
    if (!page->m_hasWindow && !page->BuildWindow()) {
        ShowIndex(m_active);
        return false;
    }
    m_active = index;
    ShowIndex(index);
    page->OnSetActive();
    return true;
}

void PropertySheet::SetWizardButtons(int flags)
{
    QMetaObject::invokeMethod(
        this, [this, flags] { Protect([&] { Dispatch([&] { OnWizardButtons(flags); ApplyWizardButtons(flags); }); }); },
        Qt::QueuedConnection);
}

void PropertySheet::ApplyWizardButtons(int flags)
{
    m_wizardButtons = flags;
    if (!m_hasWindow || !m_wizard)
        return;
    const bool finish = flags & (wizFinish | wizDisabledFinish);
    m_buttons[idWizBack]->setEnabled(flags & wizBack);
    m_buttons[idWizNext]->setVisible(!finish);
    m_buttons[idWizNext]->setEnabled(flags & wizNext);
    m_buttons[idWizFinish]->setVisible(finish);
    m_buttons[idWizFinish]->setEnabled(flags & wizFinish);
    (finish ? m_buttons[idWizFinish] : m_buttons[idWizNext])->setDefault(true);
}

void PropertySheet::ShowApplyButton(bool shown)
{
    m_applyShown = shown;
    if (QPushButton* apply = Button(idApplyNow))
        apply->setVisible(shown);
}

void PropertySheet::ShowHelpButton(bool shown)
{
    m_helpShown = shown;
    if (QPushButton* help = Button(idHelp))
        help->setVisible(shown);
}

void PropertySheet::SetContextHelpButton(bool shown)
{
    // Changing the flags makes the window anew: only when they change.
    if (windowFlags().testFlag(Qt::WindowContextHelpButtonHint) != shown)
        setWindowFlag(Qt::WindowContextHelpButtonHint, shown);
}

void PropertySheet::SetButtonText(int id, const QString& text)
{
    m_texts[id] = text;
    if (QPushButton* button = Button(id))
        button->setText(text);
}

QPushButton* PropertySheet::Button(int id) const
{
    const auto found = m_buttons.find(id);
    return found == m_buttons.end() ? nullptr : found->second;
}

void PropertySheet::PressButton(int id)
{
    QPushButton* button = Button(id);
    if (button && button->isVisible() && button->isEnabled())
        Protect([&] { Dispatch([&] { OnButton(id); }); });
}

bool PropertySheet::BuildWindow()
{
    // The sheet speaks in its pages' font, as a dialog of theirs would.
    for (PropertyPage* page : m_pages)
        if (page->EnsureTemplate()) {
            setFont(TemplateBuilder(page->Template()).Font());
            break;
        }
    m_frame = new QWidget(this);
    layout()->addWidget(m_frame);
    auto* column = new QVBoxLayout(m_frame);
    column->setContentsMargins(0, 0, 0, 0);
    const QSize area = PageArea();
    if (m_wizard) {
        m_stack = new QStackedWidget(m_frame);
        column->addWidget(m_stack);
        auto* line = new QFrame(m_frame);
        line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
        column->addWidget(line);
    } else {
        m_tabs = new QTabWidget(m_frame);
        column->addWidget(m_tabs);
    }
    for (PropertyPage* page : m_pages) {
        page->setMinimumSize(area);
        if (m_tabs)
            m_tabs->addTab(page, page->Caption());
        else
            m_stack->addWidget(page);
    }
    if (m_tabs)
        connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
            if (m_switching)
                return;
            Protect([&] {
                Dispatch([&] {
                    if (!SetActivePage(PageIndex(static_cast<PropertyPage*>(m_tabs->widget(index)))))
                        ShowIndex(m_active);
                });
            });
        });

    auto* row = new QHBoxLayout;
    row->addStretch();
    const std::vector<int> ids = m_wizard ? std::vector<int>{idWizBack, idWizNext, idWizFinish, 2, idHelp}
                                          : std::vector<int>{1, 2, idApplyNow, idHelp};
    for (int id : ids) {
        auto* button = new QPushButton(m_texts.count(id) ? m_texts[id] : DefaultText(id), m_frame);
        button->setObjectName(QString::number(id));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, id] { Protect([&] { Dispatch([&] { OnButton(id); }); }); });
        row->addWidget(button);
        m_buttons[id] = button;
    }
    column->addLayout(row);
    (m_wizard ? m_buttons[idWizNext] : m_buttons[1])->setDefault(true);
    m_buttons[idHelp]->setVisible(m_helpShown);
    if (!m_wizard) {
        m_buttons[idApplyNow]->setVisible(m_applyShown);
        m_buttons[idApplyNow]->setEnabled(false);
    }

    setWindowTitle(m_caption);
    m_hasWindow = true;
    m_finished = false;
    m_ended = false;
    m_active = -1;
    ApplyWizardButtons(m_wizardButtons);
    try {
        OnInitDialog();
    } catch (...) {
        DestroyWindow();
        throw;
    }
    return true;
}

bool PropertySheet::OnInitDialog()
{
    return SetActivePage(std::clamp(m_start, 0, std::max(PageCount() - 1, 0)));
}

bool PropertySheet::Create()
{
    if (m_hasWindow)
        return true;
    BuildWindow();
    if (m_hasWindow && !m_ended)
        show();
    return m_hasWindow;
}

int PropertySheet::DoModal()
{
    if (!m_hasWindow)
        BuildWindow();
    if (!m_hasWindow)
        return -1;
    m_modal = true;
    const int result = m_ended ? m_result : RunModal(*this);
    m_modal = false;
    DestroyWindow();
    return result;
}

void PropertySheet::EndDialog(int result)
{
    m_ended = true;
    m_result = result;
    QDialog::done(result);
}

void PropertySheet::done(int result)
{
    EndDialog(result);
}

void PropertySheet::DestroyWindow()
{
    if (!m_hasWindow)
        return;
    OnDestroy();
    for (PropertyPage* page : m_pages)
        page->DestroyWindow();
    m_hasWindow = false;
    if (isVisible())
        hide();
    for (PropertyPage* page : m_pages) {
        page->hide();
        page->setParent(this);
    }
    m_buttons.clear();
    m_tabs = nullptr;
    m_stack = nullptr;
    m_frame->hide();
    m_frame->deleteLater();
    m_frame = nullptr;
    m_active = -1;
    destroy(); // the window system's window goes too
    OnNcDestroy();
    PostNcDestroy();
}

bool PropertySheet::ApplyPages()
{
    PropertyPage* active = ActivePage();
    if (active && !active->OnKillActive())
        return false;
    for (PropertyPage* page : m_pages)
        if (page->m_hasWindow && !page->OnApply()) {
            if (page != active) {
                m_active = PageIndex(page);
                ShowIndex(m_active);
                page->OnSetActive();
            }
            return false;
        }
    UpdateApply();
    return true;
}

void PropertySheet::Finish(int result)
{
    if (m_modal) {
        EndDialog(result);
        return;
    }
    m_finished = true;
    m_result = result;
    hide();
}

void PropertySheet::GoTo(std::intptr_t answer, int step)
{
    if (answer == -1)
        return;
    int index = -1;
    if (answer == 0)
        index = m_active + step;
    else
        for (int i = 0; i < PageCount(); ++i)
            if (m_pages[i]->PageId() == answer)
                index = i;
    if (Page(index))
        SetActivePage(index);
}

void PropertySheet::OnButton(int id)
{
    if (!m_hasWindow || m_finished)
        return;
    PropertyPage* active = ActivePage();
    switch (id) {
    case 1:
        if (ApplyPages())
            Finish(1);
        break;
    case 2:
        if (active && !active->OnQueryCancel())
            break;
        for (PropertyPage* page : m_pages)
            if (page->m_hasWindow)
                page->OnReset();
        Finish(2);
        break;
    case idApplyNow:
        ApplyPages();
        break;
    case idHelp:
        if (active)
            active->OnHelpCommand();
        break;
    case idWizBack:
        if (active)
            GoTo(active->OnWizardBack(), -1);
        break;
    case idWizNext:
        if (active)
            GoTo(active->OnWizardNext(), 1);
        break;
    case idWizFinish:
        if (active && active->OnWizardFinish())
            Finish(idWizFinish);
        break;
    }
}

void PropertySheet::UpdateApply()
{
    QPushButton* apply = Button(idApplyNow);
    if (!apply)
        return;
    bool modified = false;
    for (PropertyPage* page : m_pages)
        modified = modified || page->m_modified;
    apply->setEnabled(modified);
}

bool PropertySheet::OnHelpKey(Qt::KeyboardModifiers modifiers)
{
    PropertyPage* active = CurrentPage();
    return active && active->OnHelpKey(modifiers);
}

void PropertySheet::Dispatch(const std::function<void()>& body)
{
    ++m_depth;
    try {
        body();
    } catch (...) {
        const bool outermost = m_depth == 1;
        --m_depth;
        if (outermost)
            OnOutermostException();
        throw;
    }
    if (--m_depth == 0)
        AfterOutermostMessage();
}

void PropertySheet::reject()
{
    // Escape and the close button, as the Cancel button.
    if (m_hasWindow && !m_finished)
        Protect([&] { Dispatch([&] { OnButton(2); }); });
}

void PropertySheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        bool handled = false;
        Protect([&] { Dispatch([&] { handled = OnHelpKey(event->modifiers()); }); });
        if (handled) {
            event->accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

bool PropertySheet::event(QEvent* event)
{
    if (event->type() == QEvent::EnterWhatsThisMode) {
        Protect([&] { Dispatch([&] { OnSysCommand(0xF180); }); });
        return true;
    }
    return QDialog::event(event);
}

} // namespace Wnd

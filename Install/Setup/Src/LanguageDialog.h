// The launcher's minimal dialog classes and its language dialog. The objects
// keep the window system's form: a window procedure that takes messages,
// bound to its window through the window's property "Quorvel.Dialog"; the
// window is the layer's dialog built from template 10000, which delivers its
// initialisation, commands and destruction to the procedure as messages.
#pragma once

#include "ResourceSets.h"

#include <cstdint>
#include <vector>

class QWidget;

namespace Setup {

class CDialogWindow;

enum : unsigned { WM_NCDESTROY = 0x0082, WM_INITDIALOG = 0x0110, WM_COMMAND = 0x0111 };

using TWindowProc = std::intptr_t (*)(CDialogWindow* window, unsigned message, std::uintptr_t wParam,
                                      std::intptr_t lParam);

// What the window did before an object was bound to it.
std::intptr_t DefaultWindowProc(CDialogWindow* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// Binds the object passed as lParam on WM_INITDIALOG; ignores everything else.
std::intptr_t StartupDialogProc(CDialogWindow* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// The bound object's procedure inside the exception boundary.
std::intptr_t SharedWindowProc(CDialogWindow* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

template <class T>
class CWnd {
public:
    virtual ~CWnd() = default;
    virtual std::intptr_t WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    CDialogWindow* m_window = nullptr;
    TWindowProc m_previous = nullptr;
};

class CDialog : public CWnd<CDialog> {
public:
    std::intptr_t WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    virtual int OnInitDialog() { return 0; }
};

class CSelectLanguageDialog : public CDialog {
public:
    CSelectLanguageDialog(const CResourceSets& resources, std::uint16_t dialogLanguage,
                          std::vector<std::uint16_t> languages, std::uint16_t selected);
    // 1 for OK, 2 for Cancel; -1 when the template is missing.
    int DoModal(QWidget* parent);
    std::uint16_t Selected() const { return m_selected; }

    std::intptr_t WindowProc(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    int OnInitDialog() override;

private:
    void UpdateOk();

    const CResourceSets& m_resources;
    std::vector<std::uint16_t> m_languages;
    std::uint16_t m_selected;
    std::uint16_t m_dialogLanguage;
};

extern template class CWnd<CDialog>;

} // namespace Setup

#pragma once
// The base of the option, form, page and field property pages. Pages that
// edit the same object as their siblings switch on the exchange at page
// switch: leaving the page validates and reads it (an invalid entry keeps
// the page), showing a page writes the object into its controls.

#include "PropertySheetExt.h"

class CNimboPropertyPage : public CPropertyPageExt {
public:
    explicit CNimboPropertyPage(NObj::CResourceId templateName) : CPropertyPageExt(templateName) {}

protected:
    bool OnSetActive() override
    {
        if (!CPropertyPageExt::OnSetActive())
            return false;
        if (m_exchangeOnSwitch) {
            UpdateDialogData(false);
            RefreshControls();
        }
        return true;
    }
    bool OnKillActive() override
    {
        if (m_exchangeOnSwitch)
            return UpdateDialogData(true);
        return CPropertyPageExt::OnKillActive();
    }

    // Set by a derived page's constructor.
    int m_exchangeOnSwitch = 0;
};

#pragma once
// What the form properties and user settings sheets decide without a window:
// the general page's texts, the rows of the pages list, the list
// columns' widths kept as percentages, the provider filter of the settings
// list and what an edited setting does to the shell settings.

#include "KRVParser.h"

#include "Messages.h"
#include "PointerArray.h"
#include "Time.h"
#include "UnicodeString.h"

#include <optional>
#include <vector>

class CFormFile;
class ShellSettings;

extern NObj::CMessage MSG_QW_FORM_PUBLICATION_DATE;
extern NObj::CMessage MSG_QW_FORM_STATUS_PUBLISHED;
extern NObj::CMessage MSG_QW_FORM_STATUS_UNPUBLISHED;
extern NObj::CMessage MSG_QW_GENERAL_SETTINGS;

// ---- the general page

// The five texts the general page may edit.
struct CFormTexts {
    NObj::CUnicodeString description, author, provider, updateAddress, server;
};

CFormTexts FormTextsOf(const CFormFile& form);
// Handed to the form's setters in the order author, description, provider,
// update address, server; each marks the form modified only when it changes.
void ApplyFormTexts(CFormFile& form, const CFormTexts& texts);
NObj::CUnicodeString FormStatusText(const CFormFile& form);
// In the pattern of the interface language; empty when the date is unset.
NObj::CUnicodeString PublicationDateText(const NObj::SYSTEMTIME& date);

// ---- the pages list

struct CPageRow {
    NObj::CUnicodeString name, minimum, maximum, path;
};
std::vector<CPageRow> PageRowsOf(const CFormFile& form);

// ---- column widths

// The pixels of a stored percentage at that client width.
int ColumnWidthOfPercent(int percent, int clientWidth);
// The percentage to store; none while the list has no width.
std::optional<int> PercentOfColumnWidth(int width, int clientWidth);

// ---- the settings list

constexpr const char16_t* kGeneralSettingsProvider = u"GeneralSettings";
// The provider as column 0 shows it.
NObj::CUnicodeString ProviderDisplayText(const NObj::CUnicodeString& provider);
// The provider whose settings the filter keeps beside the general ones.
NObj::CUnicodeString CurrentProviderOf(const CFormFile& form);
bool IsSettingShown(const KRVSetting& setting, bool onlyCurrent, const NObj::CUnicodeString& currentProvider);
// The first setting of that provider and name takes the value; false when
// there is none.
bool UpdateFirstSetting(NObj::CArray<KRVSetting>& settings, const NObj::CUnicodeString& provider,
                        const NObj::CUnicodeString& name, const NObj::CUnicodeString& value);
// The profile goes back to its file only after an edit that no save of the
// profile has taken since, and only when the sheet was confirmed.
inline bool ShouldSaveProfile(bool confirmed, bool modified)
{
    return confirmed && modified;
}

// ---- the edit-setting dialog

// The two settings that fix a folder of the program and may be browsed for.
bool IsFolderSetting(const NObj::CUnicodeString& name);
// What a confirmed value of a folder setting does to the shell settings;
// other names change nothing.
void ApplyEditedSetting(ShellSettings& shell, const NObj::CUnicodeString& name, const NObj::CUnicodeString& value);

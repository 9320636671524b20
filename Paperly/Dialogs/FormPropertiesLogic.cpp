/*
 * Converts between stored values and what a property page shows, with the caller passing in all
 * the data. Two pairs work in opposite directions: the form's texts are read out and set back, and
 * a column's pixels become a percentage and return as pixels. The provider functions work as a
 * chain, where the form yields a current provider and the list filter then compares each setting
 * with it. Changes are made only to the form, settings array or shell settings handed in.
 */
#include "FormPropertiesLogic.h"

#include "FormFile.h"
#include "ShellSettings.h"

#include "DateFormat.h"

using NObj::CArray;
using NObj::CMessage;
using NObj::CUnicodeString;

CMessage MSG_QW_FORM_PUBLICATION_DATE(u"MSG_QW_FORM_PUBLICATION_DATE", 0);
CMessage MSG_QW_FORM_STATUS_PUBLISHED(u"MSG_QW_FORM_STATUS_PUBLISHED", 0);
CMessage MSG_QW_FORM_STATUS_UNPUBLISHED(u"MSG_QW_FORM_STATUS_UNPUBLISHED", 0);
CMessage MSG_QW_GENERAL_SETTINGS(u"MSG_QW_GENERAL_SETTINGS", 0);

CFormTexts FormTextsOf(const CFormFile& form)
{
    // Filled by position, so this order must stay that of the members of CFormTexts.
    return {form.GetFormDescription(), form.GetCreatedBy(), form.GetServiceProvider(), form.GetURLUpdateForm(),
            form.GetQWDataCollectServer()};
}

void ApplyFormTexts(CFormFile& form, const CFormTexts& texts)
{
    form.SetCreatedBy(texts.author);
    form.SetFormDescription(texts.description);
    form.SetServiceProvider(texts.provider);
    form.SetURLUpdateForm(texts.updateAddress);
    form.SetQWDataCollectServer(texts.server);
}

CUnicodeString FormStatusText(const CFormFile& form)
{
    return (form.IsPublished() ? MSG_QW_FORM_STATUS_PUBLISHED : MSG_QW_FORM_STATUS_UNPUBLISHED).UnicodeStr();
}

CUnicodeString PublicationDateText(const NObj::SYSTEMTIME& date)
{
    return FormatDate(date, MSG_QW_FORM_PUBLICATION_DATE.UnicodeStr()).Left(127);
}

std::vector<CPageRow> PageRowsOf(const CFormFile& form)
{
    std::vector<CPageRow> rows;
    for (const CPageDef& page : form.GetPageDefs())
        rows.push_back({page.GetName(), NObj::UnicodeStr(page.GetMinOccur()), NObj::UnicodeStr(page.GetMaxOccur()),
                        page.GetSourcePath()});
    return rows;
}

int ColumnWidthOfPercent(int percent, int clientWidth)
{
    return clientWidth * percent / 100;
}

// Both directions drop the fraction, so a round trip can lose a pixel: 100 of 300 pixels is stored
// as 33, which gives back 99.
std::optional<int> PercentOfColumnWidth(int width, int clientWidth)
{
    if (clientWidth <= 0)
        return std::nullopt;
    return width * 100 / clientWidth;
}

CUnicodeString ProviderDisplayText(const CUnicodeString& provider)
{
    return provider == kGeneralSettingsProvider ? MSG_QW_GENERAL_SETTINGS.UnicodeStr() : provider;
}

CUnicodeString CurrentProviderOf(const CFormFile& form)
{
    // A form without a provider counts as using the general settings, so the filter then leaves
    // only those in the list.
    const CUnicodeString& provider = form.GetServiceProvider();
    return provider.IsEmpty() ? CUnicodeString(kGeneralSettingsProvider) : provider;
}

bool IsSettingShown(const KRVSetting& setting, bool onlyCurrent, const CUnicodeString& currentProvider)
{
    return !onlyCurrent || setting.Provider == currentProvider || setting.Provider == kGeneralSettingsProvider;
}

bool UpdateFirstSetting(CArray<KRVSetting>& settings, const CUnicodeString& provider, const CUnicodeString& name,
                        const CUnicodeString& value)
{
    // The loop stops at the first match; a later duplicate of the same provider and name keeps its
    // old value.
    for (KRVSetting& setting : settings)
        if (setting.Provider == provider && setting.Name == name) {
            setting.Value = value;
            return true;
        }
    return false;
}

bool IsFolderSetting(const CUnicodeString& name)
{
    return name == u"QWDATA_PATH" || name == u"MPTD_PATH";
}

// An empty value only lifts the fixing: the flag becomes false while the path saved before stays
// as it was.
void ApplyEditedSetting(ShellSettings& shell, const CUnicodeString& name, const CUnicodeString& value)
{
    if (name == u"QWDATA_PATH") {
        if (!value.IsEmpty())
            shell.SaveQWDataPath = value;
        shell.QWDataPathFixed = !value.IsEmpty();
    } else if (name == u"MPTD_PATH") {
        if (!value.IsEmpty()) {
            shell.SaveXMLPath = value;
            shell.LoadTemplatePath = value;
        }
        shell.TemplatePathFixed = !value.IsEmpty();
    }
}

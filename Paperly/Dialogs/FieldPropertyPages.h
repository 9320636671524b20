#pragma once
// The general, format and marking pages of the field property sheet, and
// the format page's font dialog.

#include "BlocksPropertyPage.h"
#include "FieldPropertiesLogic.h"

#include "UnicodeRichEdit.h"

#include "TextMetrics.h"

#include <QFontDialog>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <vector>

class CGeneralPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CGeneralPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kName = 1034, kKind = 1114, kComment = 1400, kSettingName = 1099;
    static constexpr int kReadOnly = 1156, kOrder = 1022, kChooseText = 0xFFFF;
    static constexpr int kCommentLimit = 1000;

    explicit CGeneralPropPage(CFormatContext& context);

    void Refresh() override;
    // Every control hidden, the text that asks for a field shown.
    void ShowNothingSelected();
    QLabel* GetChooseText() const { return m_chooseText; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    void OnDestroy() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowControls(bool shown);
    void PlaceChooseText();

    // Made again with each window: an edit stays tied to its window until
    // that is gone, and the sheet builds the page again when it reopens.
    std::unique_ptr<CUnicodeRichEdit> m_name;
    std::unique_ptr<CUnicodeRichEdit> m_kind;
    std::unique_ptr<CUnicodeRichEdit> m_comment;
    std::unique_ptr<CUnicodeRichEdit> m_settingName;
    QPointer<QLabel> m_chooseText;
    // What the nothing-selected state hid, to be shown again.
    std::vector<QPointer<QWidget>> m_hidden;
};

// The non-native font dialog on scalable fonts; Qt's has no colour list.
class CFontDialogExt : public QFontDialog {
public:
    CFontDialogExt(const CLogFont& font, int dpi, QWidget* parent);
    // The font as the dialog first showed it, and as chosen.
    const CLogFont& GetShownFont() const { return m_shown; }
    CLogFont GetChosenFont() const;

private:
    int m_dpi;
    CLogFont m_shown;
    bool m_colourList = false;
};

class CFormatPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CFormatPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kHorizontal = 1115, kVertical = 1116, kAutoSize = 1015, kUpperCase = 1016;
    static constexpr int kDescription = 1024, kFontButton = 1023;

    explicit CFormatPropPage(CFormatContext& context);

    const CLogFont& GetPageFont() const { return m_font; }
    const CPropertyMask& GetFontMask() const { return m_fontMask; }

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
    bool OnCommand(int id, int code, QWidget* control) override;

private:
    void ChooseFont();
    void ShowDescription();

    CLogFont m_font;
    CPropertyMask m_fontMask;
};

class CMarkingPropPage : public CBlocksPropertyPage {
    PAPERLY_PAGE_CLASS_CHAIN(u"CMarkingPropPage", u"CBlocksPropertyPage", u"CNimboPropertyPage", u"CPropertyPageExt")
public:
    static constexpr int kPlain = 1107, kMarked = 1108, kCells = 1109, kCellsSpin = 1012;
    static constexpr int kMultipleRows = 1110, kRows = 1111, kRowsSpin = 1014;

    explicit CMarkingPropPage(CFormatContext& context);

protected:
    bool OnInitDialog() override;
    void ExchangeData(CDataExchangeExt& dx) override;
    void UpdateControls() override;
};

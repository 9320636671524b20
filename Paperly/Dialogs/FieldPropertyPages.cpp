#include "FieldPropertyPages.h"

#include "DialogMessages.h"
#include "FontHeight.h"
#include "GdiTools.h"
#include "WindowAdapters.h"

#include "ERRORS.h"
#include "Messages.h"

#include "Wnd/Controls.h"
#include "Wnd/RichEdit.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

using NObj::CMessage;
using NObj::CUnicodeString;

namespace {

int ScreenDpi()
{
    return GetLogPixelsY(nullptr);
}

void EnableEdit(CUnicodeRichEdit* edit, bool enabled)
{
    if (edit && edit->GetSafeHwnd())
        edit->GetSafeHwnd()->setEnabled(enabled);
}

} // namespace

// ---------------------------------------------------------------- general

CGeneralPropPage::CGeneralPropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_GENERAL") {}

bool CGeneralPropPage::OnInitDialog()
{
    const std::pair<std::unique_ptr<CUnicodeRichEdit>*, int> edits[] = {
        {&m_name, kName}, {&m_kind, kKind}, {&m_comment, kComment}, {&m_settingName, kSettingName}};
    for (const auto& [edit, id] : edits) {
        *edit = std::make_unique<CUnicodeRichEdit>();
        (*edit)->ReplaceDlgItem(id, this);
    }
    m_kind->SetReadOnly(true);
    m_comment->LimitText(kCommentLimit);
    m_hidden.clear();
    if (auto* order = ItemAs<QLineEdit>(kOrder))
        order->setReadOnly(true);
    m_chooseText = new QLabel(Unsup::ToQt(MSG_QW_P_CHOOSE_BLOCK.UnicodeStr()), this);
    m_chooseText->setObjectName(QString::number(kChooseText));
    m_chooseText->setAlignment(Qt::AlignCenter);
    m_chooseText->hide();
    PlaceChooseText();
    const bool result = CBlocksPropertyPage::OnInitDialog();
    Refresh();
    return result;
}

void CGeneralPropPage::PlaceChooseText()
{
    if (!m_chooseText)
        return;
    const QSize area = size().expandedTo(minimumSize());
    m_chooseText->setGeometry(10, (area.height() - 20) / 2, std::max(0, area.width() - 20), 20);
}

void CGeneralPropPage::OnDestroy()
{
    delete m_chooseText;
    CBlocksPropertyPage::OnDestroy();
}

void CGeneralPropPage::resizeEvent(QResizeEvent* event)
{
    CBlocksPropertyPage::resizeEvent(event);
    PlaceChooseText();
}

void CGeneralPropPage::ShowControls(bool shown)
{
    if (shown) {
        for (const QPointer<QWidget>& child : m_hidden)
            if (child)
                child->show();
        m_hidden.clear();
    } else if (m_hidden.empty()) {
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (child != m_chooseText && child->isVisibleTo(this)) {
                m_hidden.emplace_back(child);
                child->hide();
            }
    }
    if (m_chooseText) {
        PlaceChooseText();
        m_chooseText->setVisible(!shown);
    }
}

void CGeneralPropPage::ShowNothingSelected()
{
    if (HasWindow())
        ShowControls(false);
}

void CGeneralPropPage::Refresh()
{
    if (!HasWindow())
        return;
    ShowControls(true);
    m_kind->SetText(KindText(m_context.kinds));
    CBlocksPropertyPage::Refresh();
}

void CGeneralPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    const int mode = dx.Mode();
    if (mode == CDataExchangeExt::modeValidate && !IsLocked(PROP_NAME))
        if (const CMessage* problem = FieldNameProblem(m_name->GetText(), m_context.name, m_context.pageFieldNames))
            FailWith(dx, kName, *problem);
    CPropertyMask& common = m_context.uniform;
    DDX_FormatCheck(dx, kReadOnly, m_context.readOnly, common, PropertyBit(PROP_READ_ONLY));
    DDX_FormatRichText(dx, kName, m_context.name, common, PropertyBit(PROP_NAME));
    DDX_FormatRichText(dx, kComment, m_context.comment, common, PropertyBit(PROP_COMMENT));
    DDX_FormatRichText(dx, kSettingName, m_context.settingName, common, PropertyBit(PROP_SETTING_NAME));
    if (mode == CDataExchangeExt::modeWrite) {
        // A text the fields do not share shows empty: what an earlier
        // selection left in the control must not be read for this one.
        m_name->SetText(common.Test(PROP_NAME) ? m_context.name : CUnicodeString());
        m_comment->SetText(common.Test(PROP_COMMENT) ? m_context.comment : CUnicodeString());
        m_settingName->SetText(common.Test(PROP_SETTING_NAME) ? m_context.settingName : CUnicodeString());
    }
    CUnicodeString order = m_context.orderText;
    DDX_UnicodeText(dx, kOrder, order);
}

void CGeneralPropPage::UpdateControls()
{
    EnableByProperty(kReadOnly, PROP_READ_ONLY);
    EnableEdit(m_name.get(), !IsLocked(PROP_NAME));
    EnableEdit(m_comment.get(), !IsLocked(PROP_COMMENT));
    EnableEdit(m_settingName.get(), !IsLocked(PROP_SETTING_NAME));
}

// ---------------------------------------------------------------- the font dialog

namespace {

QFont ToQFont(const CLogFont& font, int dpi)
{
    QFont qfont;
    if (!font.faceName.IsEmpty())
        qfont.setFamily(Unsup::ToQt(font.faceName));
    if (font.height != 0)
        qfont.setPointSize(std::max(1, PixelsToPoints(font.height, dpi, NObj::rational(1, 1))));
    qfont.setBold(font.weight >= 600);
    qfont.setItalic(font.italic);
    qfont.setUnderline(font.underline);
    qfont.setStrikeOut(font.strikeOut);
    return qfont;
}

CLogFont FromQFont(const QFont& qfont, int dpi)
{
    CLogFont font;
    font.faceName = CutFaceName(Unsup::FromQt(qfont.family()));
    font.height = PointsToPixels(qfont.pointSize(), dpi, NObj::rational(1, 1));
    font.weight = qfont.bold() ? 700 : 400;
    font.italic = qfont.italic();
    font.underline = qfont.underline();
    font.strikeOut = qfont.strikeOut();
    return font;
}

} // namespace

CFontDialogExt::CFontDialogExt(const CLogFont& font, int dpi, QWidget* parent) : QFontDialog(parent), m_dpi(dpi)
{
    setOptions(QFontDialog::DontUseNativeDialog | QFontDialog::ScalableFonts);
    setCurrentFont(ToQFont(font, dpi));
    m_shown = FromQFont(currentFont(), dpi);
}

CLogFont CFontDialogExt::GetChosenFont() const
{
    return FromQFont(selectedFont(), m_dpi);
}

// ---------------------------------------------------------------- format

CFormatPropPage::CFormatPropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_FORMAT") {}

bool CFormatPropPage::OnInitDialog()
{
    const std::pair<int, const CAlignmentItem*> lists[] = {{kHorizontal, kHorizontalAlignments},
                                                           {kVertical, kVerticalAlignments}};
    for (const auto& [id, items] : lists) {
        auto* combo = ItemAs<QComboBox>(id);
        NOBJ_ASSERT(combo != nullptr);
        for (int i = 0; i < 3; ++i)
            AddComboItem(combo, items[i].value, items[i].text->UnicodeStr());
    }
    return CBlocksPropertyPage::OnInitDialog();
}

void CFormatPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    CPropertyMask& common = m_context.uniform;
    DDX_FormatCBIndexShort(dx, kHorizontal, m_context.horizontalAlignment, common, PropertyBit(PROP_HORIZONTAL_ALIGNMENT));
    DDX_FormatCBIndexShort(dx, kVertical, m_context.verticalAlignment, common, PropertyBit(PROP_VERTICAL_ALIGNMENT));
    DDX_FormatCheck(dx, kAutoSize, m_context.autoSizeFont, common, PropertyBit(PROP_AUTO_SIZE_FONT));
    DDX_FormatCheck(dx, kUpperCase, m_context.upperCase, common, PropertyBit(PROP_UPPER_CASE));
    if (dx.Mode() == CDataExchangeExt::modeWrite) {
        m_fontMask = common & FontProperties();
        m_font = FontFromContext(m_context, ScreenDpi());
    } else if (dx.Mode() == CDataExchangeExt::modeRead) {
        FontToContext(m_font, m_fontMask, m_context, ScreenDpi());
    }
    CUnicodeString description = FontDescription(m_font, m_fontMask, ScreenDpi());
    DDX_UnicodeText(dx, kDescription, description);
}

void CFormatPropPage::ShowDescription()
{
    SetDlgItemUnicodeText(this, kDescription, FontDescription(m_font, m_fontMask, ScreenDpi()));
}

bool CFormatPropPage::OnCommand(int id, int code, QWidget* control)
{
    if (id == kFontButton && code == 0) {
        ChooseFont();
        return true;
    }
    return CBlocksPropertyPage::OnCommand(id, code, control);
}

void CFormatPropPage::ChooseFont()
{
    CFontDialogExt dialog(m_font, ScreenDpi(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const CChosenFont chosen =
        MergeChosenFont(m_font, m_fontMask, dialog.GetShownFont(), dialog.GetChosenFont(), ScreenDpi());
    m_font = chosen.font;
    m_fontMask = chosen.mask;
    ShowDescription();
}

void CFormatPropPage::UpdateControls()
{
    EnableByProperty(kFontButton, PROP_FONT_NAME);
    EnableByProperty(kAutoSize, PROP_AUTO_SIZE_FONT);
    EnableByProperty(kHorizontal, PROP_HORIZONTAL_ALIGNMENT);
    EnableByProperty(kVertical, PROP_VERTICAL_ALIGNMENT);
    EnableByProperty(kUpperCase, PROP_UPPER_CASE);
}

// ---------------------------------------------------------------- marking

CMarkingPropPage::CMarkingPropPage(CFormatContext& context) : CBlocksPropertyPage(context, u"IDD_QW_PROP_MARKING") {}

bool CMarkingPropPage::OnInitDialog()
{
    const struct {
        int spin, buddy, upper;
    } spins[] = {{kCellsSpin, kCells, 999}, {kRowsSpin, kRows, 99}};
    for (const auto& s : spins) {
        auto* spin = dynamic_cast<Wnd::UpDown*>(Item(s.spin));
        NOBJ_ASSERT(spin != nullptr);
        spin->SetBuddy(Item(s.buddy));
        spin->SetRange(1, s.upper);
    }
    return CBlocksPropertyPage::OnInitDialog();
}

void CMarkingPropPage::ExchangeData(CDataExchangeExt& dx)
{
    CBlocksPropertyPage::ExchangeData(dx);
    if (IsStale(dx))
        return;
    static const CRadioValue kMarking[] = {{kPlain, 0}, {kMarked, 1}, {0, 0}};
    CPropertyMask& common = m_context.uniform;
    DDX_FormatRadio(dx, kMarking, m_context.fieldMarking, common, PropertyBit(PROP_FIELD_MARKING));
    DDX_FormatCheck(dx, kMultipleRows, m_context.hasCellsMarking, common, PropertyBit(PROP_HAS_CELLS_MARKING));
    DDX_FormatSpin(dx, kCellsSpin, m_context.cellsInRowCount, common, PropertyBit(PROP_CELLS_IN_ROW_COUNT));
    DDX_FormatSpin(dx, kRowsSpin, m_context.rowsCount, common, PropertyBit(PROP_ROWS_COUNT));
}

void CMarkingPropPage::UpdateControls()
{
    EnableByProperty(kPlain, PROP_FIELD_MARKING);
    EnableByProperty(kMarked, PROP_FIELD_MARKING);
    EnableByProperty(kMultipleRows, PROP_HAS_CELLS_MARKING);
    const bool cells = ItemAs<QAbstractButton>(kMarked)->isChecked() && !IsLocked(PROP_CELLS_IN_ROW_COUNT);
    const bool rows =
        Wnd::CheckState(ItemAs<QAbstractButton>(kMultipleRows)) == 1 && !IsLocked(PROP_ROWS_COUNT);
    for (int id : {kCells, kCellsSpin})
        Item(id)->setEnabled(cells);
    for (int id : {kRows, kRowsSpin})
        Item(id)->setEnabled(rows);
}

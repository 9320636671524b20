#pragma once
// The element and attribute names of the form package, written and read by
// these names only. The field elements are the fields' own.

namespace Mptd {

inline constexpr const char16_t* MPTD = u"MPTD";
inline constexpr const char16_t* Version = u"Version";
inline constexpr const char16_t* CreatedBy = u"CreatedBy";
inline constexpr const char16_t* CreatedOn = u"CreatedOn";

inline constexpr const char16_t* FormDef = u"FormDef";
inline constexpr const char16_t* FormDefId = u"FormDefId";
inline constexpr const char16_t* URLUpdateForm = u"URLUpdateForm";
inline constexpr const char16_t* QWDataCollectServer = u"QWDataCollectServer";
inline constexpr const char16_t* ServiceProvider = u"ServiceProvider";
inline constexpr const char16_t* FormDescription = u"FormDescription";
inline constexpr const char16_t* FormResolution = u"FormResolution";
inline constexpr const char16_t* FormAttributes = u"FormAttributes";
inline constexpr const char16_t* FormDefsHistory = u"FormDefsHistory";
inline constexpr const char16_t* FormDefsHistoryItem = u"FormDefsHistoryItem";
inline constexpr const char16_t* GroupPages = u"GroupPages";
inline constexpr const char16_t* PageDefs = u"PageDefs";
inline constexpr const char16_t* Count = u"Count";
inline constexpr const char16_t* ScriptModule = u"ScriptModule";
inline constexpr const char16_t* ScriptVersion = u"ScriptVersion";
inline constexpr const char16_t* EmbeddedFonts = u"EmbeddedFonts";
inline constexpr const char16_t* EmbeddedFont = u"EmbeddedFont";
inline constexpr const char16_t* FontName = u"FontName";
inline constexpr const char16_t* FontFamily = u"FontFamily";
inline constexpr const char16_t* IsEncrypted = u"IsEncrypted";

inline constexpr const char16_t* PageDef = u"PageDef";
inline constexpr const char16_t* DefOccur = u"DefOccur";
inline constexpr const char16_t* MinOccur = u"MinOccur";
inline constexpr const char16_t* MaxOccur = u"MaxOccur";
inline constexpr const char16_t* PageLayoutDef = u"PageLayoutDef";
inline constexpr const char16_t* LayoutType = u"LayoutType";
inline constexpr const char16_t* LayoutTypePtd = u"PTD";
inline constexpr const char16_t* LayoutTypeImage = u"Image";
inline constexpr const char16_t* PTDDef = u"PTDDef";
inline constexpr const char16_t* PTD = u"PTD";
inline constexpr const char16_t* TiffImage = u"TiffImage";
inline constexpr const char16_t* TiffSize = u"TiffSize";
inline constexpr const char16_t* PageDataDef = u"PageDataDef";
inline constexpr const char16_t* Name = u"Name";
inline constexpr const char16_t* IsBoundToPTD = u"IsBoundToPTD";
inline constexpr const char16_t* ReferedPTD = u"ReferedPTD";
inline constexpr const char16_t* FieldDataDefs = u"FieldDataDefs";
inline constexpr const char16_t* NewFieldsFormat = u"NewFieldsFormat";
inline constexpr const char16_t* TextFormat = u"TextFormat";
inline constexpr const char16_t* HorizontalAlignment = u"HorizontalAlignment";
inline constexpr const char16_t* VerticalAlignment = u"VerticalAlignment";

// Fields.
inline constexpr const char16_t* FieldDataDef = u"FieldDataDef";
inline constexpr const char16_t* FieldName = u"FieldName";
inline constexpr const char16_t* Comment = u"Comment";
inline constexpr const char16_t* SettingName = u"SettingName";
inline constexpr const char16_t* DataType = u"DataType";
inline constexpr const char16_t* ReferedPTDItem = u"ReferedPTDItem";
inline constexpr const char16_t* IsRequired = u"IsRequired";
inline constexpr const char16_t* IsReadOnly = u"IsReadOnly";
inline constexpr const char16_t* Rect = u"Rect";
inline constexpr const char16_t* FieldMarking = u"FieldMarking";
inline constexpr const char16_t* HasCellsMarking = u"HasCellsMarking";
inline constexpr const char16_t* CellsInRowCount = u"CellsInRowCount";
inline constexpr const char16_t* RowsCount = u"RowsCount";
inline constexpr const char16_t* FontSize = u"FontSize";
inline constexpr const char16_t* IsFontBold = u"IsFontBold";
inline constexpr const char16_t* IsFontUnderline = u"IsFontUnderline";
inline constexpr const char16_t* IsFontItalic = u"IsFontItalic";
inline constexpr const char16_t* IsFontStrikeout = u"IsFontStrikeout";
inline constexpr const char16_t* AutoSizeFont = u"AutoSizeFont";
inline constexpr const char16_t* UseUppercase = u"UseUppercase";
inline constexpr const char16_t* ListItems = u"ListItems";
inline constexpr const char16_t* ListItem = u"ListItem";
inline constexpr const char16_t* DisplayName = u"DisplayName";
inline constexpr const char16_t* UseListPropperties = u"UseListPropperties";
inline constexpr const char16_t* DecimalPlaces = u"DecimalPlaces";
inline constexpr const char16_t* DecimalSeparator = u"DecimalSeparator";
inline constexpr const char16_t* ShowSeparator = u"ShowSeparator";
inline constexpr const char16_t* MinValue = u"MinValue";
inline constexpr const char16_t* MaxValue = u"MaxValue";
inline constexpr const char16_t* DateFormat = u"DateFormat";
inline constexpr const char16_t* DateYearSize = u"DateYearSize";
inline constexpr const char16_t* DateSeparator = u"DateSeparator";
inline constexpr const char16_t* CheckmarkSymbol = u"CheckmarkSymbol";
inline constexpr const char16_t* RadiogroupItems = u"RadiogroupItems";
inline constexpr const char16_t* RadiogroupItem = u"RadiogroupItem";
inline constexpr const char16_t* TypeText = u"Text";
inline constexpr const char16_t* TypeDate = u"Date";
inline constexpr const char16_t* TypeCheckmark = u"Checkmark";
inline constexpr const char16_t* TypeRadiogroup = u"Radiogroup";
inline constexpr const char16_t* TypeDecimal = u"Decimal";

// Groups.
inline constexpr const char16_t* DocumentPages = u"DocumentPages";
inline constexpr const char16_t* Group = u"Group";
inline constexpr const char16_t* ListPages = u"ListPages";
inline constexpr const char16_t* ListPage = u"ListPage";

// What this program writes and reads.
inline constexpr const char16_t* PackageVersion = u"1.2";
inline constexpr const char16_t* FormDefVersion = u"1";
inline constexpr const char16_t* ScriptModuleVersion = u"1.1";
// The fonts placeholder: no font data is ever stored.
inline constexpr const char16_t* FontsCountText = u"Fonts Count";
inline constexpr const char16_t* FontNameText = u"Font Name";
inline constexpr const char16_t* FontFamilyText = u"Font Family";
inline constexpr const char16_t* EncryptionText = u"Encryption";

} // namespace Mptd

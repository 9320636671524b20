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

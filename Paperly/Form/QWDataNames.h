/*
 * Holds the names as inline constants, so that several source files can include them and share one
 * definition.
 */
#pragma once
// The element and attribute names of the filled-data file, written and read
// by these names only.

namespace QWData {

inline constexpr const char16_t* QWData = u"QWData";
inline constexpr const char16_t* Version = u"Version";
inline constexpr const char16_t* CreatedByApp = u"CreatedByApp";
inline constexpr const char16_t* CreatedByLogin = u"CreatedByLogin";
inline constexpr const char16_t* CreatedOn = u"CreatedOn";

inline constexpr const char16_t* Form = u"Form";
inline constexpr const char16_t* FormDefId = u"FormDefId";
// Optional: GetFormLocation tests for the attribute before reading it.
inline constexpr const char16_t* FormLocation = u"FormLocation";

// These five names also stand as literals in the group tree's XML writer, so a change here has to
// be made there too.
inline constexpr const char16_t* DocumentPages = u"DocumentPages";
inline constexpr const char16_t* Group = u"Group";
inline constexpr const char16_t* Name = u"Name";
inline constexpr const char16_t* ListPages = u"ListPages";
inline constexpr const char16_t* ListPage = u"ListPage";

inline constexpr const char16_t* FormErrors = u"FormErrors";
inline constexpr const char16_t* FormError = u"FormError";
inline constexpr const char16_t* ErrMessage = u"ErrMessage";
inline constexpr const char16_t* ErrLevel = u"ErrLevel";
inline constexpr const char16_t* FieldOnPageRefs = u"FieldOnPageRefs";
inline constexpr const char16_t* FieldOnPageRef = u"FieldOnPageRef";
inline constexpr const char16_t* FieldName = u"FieldName";

inline constexpr const char16_t* Pages = u"Pages";
inline constexpr const char16_t* Page = u"Page";
// Compared with the names of the form's page definitions to choose the page to fill.
inline constexpr const char16_t* PageDefName = u"PageDefName";
inline constexpr const char16_t* PageNumber = u"PageNumber";
inline constexpr const char16_t* Fields = u"Fields";
inline constexpr const char16_t* Field = u"Field";
// Stands on both Pages and Fields; loading and appending fail when it differs from the number of
// Page or Field children.
inline constexpr const char16_t* Count = u"Count";

// What this program writes.
inline constexpr const char16_t* FileVersion = u"1";

} // namespace QWData

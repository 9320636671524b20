// Message constants: global objects that carry a message name and resolve
// it, each time their text is asked for, to the string of the resource
// modules; a name that no module defines is its own text.
#pragma once

#include "StringExt.h"
#include "UnicodeString.h"

namespace NimboObjects {

template <class T>
class CArray;

class CMessage {
public:
    CMessage(const char* name, int parameterCount);
    ~CMessage();
    CMessage(const CMessage&) = delete;
    CMessage& operator=(const CMessage&) = delete;

    const char* Name() const { return m_name; }
    int ParameterCount() const { return m_parameterCount; }

    // Resolved anew on every call, so a change of language shows at once.
    const CStringExt& GetText() const;
    // A copy that shares no body with the stored text.
    CStringExt GetTextCopy() const;
    // The text for the window layer and reports: bytes that are no
    // character of the ANSI code page become U+FFFD rather than blanking it.
    CUnicodeString UnicodeStr() const;
    CUnicodeString SubstParam(const CUnicodeString& p0) const;
    CUnicodeString SubstParam(const CUnicodeString& p0, const CUnicodeString& p1) const;
    CUnicodeString SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2) const;
    CUnicodeString SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2,
                              const CUnicodeString& p3) const;

    // The newest message first; under the list lock.
    template <class Visit>
    static void ForEach(Visit visit);

private:
    static void lockList();
    static void unlockList();
    static CMessage* head();

    const char* m_name;
    mutable CStringExt m_text;
    CMessage* m_next = nullptr;
    int m_parameterCount;
};

class CError : public CMessage {
public:
    using CMessage::CMessage;
};

template <class Visit>
void CMessage::ForEach(Visit visit)
{
    lockList();
    try {
        for (CMessage* m = head(); m; m = m->m_next)
            visit(*m);
    } catch (...) {
        unlockList();
        throw;
    }
    unlockList();
}

// The resource identifier of a message's text, 0 when no module defines it.
int MessageID(const CMessage& message);
// The text of a message, or the fallback when no module defines it.
CStringExt GetMessageTextOr(const CMessage& message, const char* fallback);

// The window layer's message box (through the window library's report
// hook) with the message's text and its identifier as the help context.
int MessageBox(const CMessage& message, unsigned int flags);
int MessageBox(const char16_t* text, unsigned int flags);

// The texts (that is, the names) of the messages no resource module
// defines, and the names the modules define that no message carries.
void CollectUndefinedMessages(CArray<CStringExt>& texts);
void CollectUnusedMessageNames(CArray<CStringExt>& names);
// Both lists in an 8-bit text file, the second after a line of stars.
void WriteMessageReport(const CStringExt& fileName);

// The library's own messages.
extern const CError ERR_ALLOC;
extern const CError NODC;
extern const CError NORESOURCE;
extern const CError RESNOTFOUND;
extern const CError ERR_CANT_LOAD_DLL;
extern const CError ERR_RATIONAL_OVERFLOW;
extern const CError ERR_DIVIDE_ZERO;
extern const CError ERR_CREATE_TEMP_FILE;
extern const CError ERR_TEMP_FILE_NOT_FOUND;
extern const CError ERR_ARCH_TOO_BIG_INTEGER;
extern const CError ERR_CANT_WRITE_TO_SETUP;
extern const CError ERR_NO_TLS;
extern const CError ERR_BAD_TEXT_FILE;
extern const CError ERR_BAD_CONFIG;
extern const CMessage ERR_UNKNOWN_EXCEPTION;
extern const CMessage MSG_ASSERT;
extern const CMessage MSG_PRESUME;
extern const CMessage MSG_ASSERTEXT;
extern const CMessage MSG_CHECK;
extern const CMessage MSG_INTERNAL_ERROR;
extern const CMessage PROGRAM_TITLE;
extern const CMessage ERR_UNKNOWN_LAST_ERROR_TEXT;
extern const CMessage MSG_INT_OUT_OF_RANGE;
extern const CMessage MSG_STRING_INCORRECT_LENGTH;
extern const CMessage MSG_TIMEOUT_EXCEED;
extern const CMessage MSG_BAD_TIME;
extern const CMessage CURRENT_LANGUAGE_NAME;
extern const CMessage MSG_TIMES_NEW_ROMAN;
extern const CMessage MSG_ARIAL;
// Texts the library shows in its last resort, each with its own words as fallback.
extern const CMessage MSG_NOT_ENOUGH_MEMORY;
extern const CMessage MSG_DOUBLE_INTERNAL_ERROR;
extern const CMessage MSG_UNHANDLED_ERROR;
extern const CMessage MSG_LANGUAGE_NOT_SUPPORTED;
extern const CMessage MSG_HELP_BUTTON;

} // namespace NimboObjects

// Message constants, their process-wide list, and the library's own messages.

#include "Messages.h"

#include "Array.h"
#include "FileExt.h"
#include "ResourceModules.h"
#include "alloc.h"

#include "MfcCore/Exceptions.h"

#include <cstring>
#include <mutex>

namespace NimboObjects {

namespace {

// Constant-initialised, so that message objects of any file may be built
// before this one's.
constinit std::mutex g_listLock;
constinit std::mutex g_textLock;
constinit CMessage* g_head = nullptr;

// The module's string for the message, or nothing.
bool LoadMessageText(const char* name, CStringExt& text)
{
    HINSTANCE module = nullptr;
    int id = 0;
    {
        CMemoryManagerSwitcher byDefault(nullptr);
        if (!FindMessageResource(name, module, id))
            return false;
    }
    CMemoryManagerSwitcher process(&ProcessHeapManager());
    CStringExt loaded;
    if (!loaded.LoadString(module, static_cast<unsigned int>(id)))
        return false;
    text = loaded;
    return true;
}

} // namespace

CMessage::CMessage(const char* name, int parameterCount) : m_name(name), m_parameterCount(parameterCount)
{
    std::lock_guard<std::mutex> lock(g_listLock);
    m_next = g_head;
    g_head = this;
}

CMessage::~CMessage()
{
    std::lock_guard<std::mutex> lock(g_listLock);
    for (CMessage** link = &g_head; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
}

void CMessage::lockList()
{
    g_listLock.lock();
}

void CMessage::unlockList()
{
    g_listLock.unlock();
}

CMessage* CMessage::head()
{
    return g_head;
}

const CStringExt& CMessage::GetText() const
{
    std::lock_guard<std::mutex> lock(g_textLock);
    if (!LoadMessageText(m_name, m_text)) {
        CMemoryManagerSwitcher process(&ProcessHeapManager());
        m_text = m_name;
    }
    return m_text;
}

CStringExt CMessage::GetTextCopy() const
{
    const CStringExt& text = GetText();
    std::lock_guard<std::mutex> lock(g_textLock);
    return CStringExt(text.Ptr(), text.GetLength());
}

CUnicodeString CMessage::UnicodeStr() const
{
    return GetTextCopy().UnicodeStrLenient();
}

CUnicodeString CMessage::SubstParam(const CUnicodeString& p0) const
{
    return UnicodeStr().SubstParam(p0);
}

CUnicodeString CMessage::SubstParam(const CUnicodeString& p0, const CUnicodeString& p1) const
{
    return UnicodeStr().SubstParam(p0, p1);
}

CUnicodeString CMessage::SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2) const
{
    return UnicodeStr().SubstParam(p0, p1, p2);
}

CUnicodeString CMessage::SubstParam(const CUnicodeString& p0, const CUnicodeString& p1, const CUnicodeString& p2,
                                    const CUnicodeString& p3) const
{
    return UnicodeStr().SubstParam(p0, p1, p2, p3);
}

int MessageID(const CMessage& message)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    HINSTANCE module = nullptr;
    int id = 0;
    return FindMessageResource(message.Name(), module, id) ? id : 0;
}

CStringExt GetMessageTextOr(const CMessage& message, const char* fallback)
{
    CStringExt text;
    return LoadMessageText(message.Name(), text) ? text : CStringExt(fallback);
}

int MessageBox(const CMessage& message, unsigned int flags)
{
    return Mfc::GetReportHook()(message.GetTextCopy().View(), flags, static_cast<unsigned int>(MessageID(message)));
}

int MessageBox(const char16_t* text, unsigned int flags)
{
    CMemoryManagerSwitcher byDefault(nullptr);
    return Mfc::GetReportHook()(CStringExt(text).View(), flags, 0);
}

void CollectUndefinedMessages(CArray<CStringExt>& texts)
{
    texts.DeleteAll();
    CMessage::ForEach([&](const CMessage& m) {
        if (MessageID(m) == 0)
            texts.Add(m.GetTextCopy());
    });
}

void CollectUnusedMessageNames(CArray<CStringExt>& names)
{
    ListResourceMessageNames(names);
    CMessage::ForEach([&](const CMessage& m) {
        for (int i = 0; i < names.GetSize(); ++i)
            if (names[i] == m.Name()) {
                names.DeleteAt(i);
                break;
            }
    });
}

void WriteMessageReport(const CStringExt& fileName)
{
    CArray<CStringExt> undefined;
    CArray<CStringExt> unused;
    CollectUndefinedMessages(undefined);
    CollectUnusedMessageNames(unused);
    CFileExt file(fileName, Mfc::CFile::modeCreate | Mfc::CFile::modeWrite | Mfc::CFile::shareDenyNone);
    for (const CStringExt& text : undefined)
        file.Write((text + "\r\n").Ptr(), static_cast<unsigned int>(text.GetLength() + 2));
    if (unused.GetSize() > 0) {
        const char* line = "********** Unused messages ********\r\n";
        file.Write(line, static_cast<unsigned int>(std::strlen(line)));
        for (const CStringExt& name : unused)
            file.Write((name + "\r\n").Ptr(), static_cast<unsigned int>(name.GetLength() + 2));
    }
    file.Close();
}

const CError ERR_ALLOC("ERR_ALLOC", 0);
const CError NODC("NODC", 0);
const CError NORESOURCE("NORESOURCE", 0);
const CError RESNOTFOUND("RESNOTFOUND", 0);
const CError ERR_CANT_LOAD_DLL("ERR_CANT_LOAD_DLL", 1);
const CError ERR_RATIONAL_OVERFLOW("ERR_RATIONAL_OVERFLOW", 0);
const CError ERR_DIVIDE_ZERO("ERR_DIVIDE_ZERO", 0);
const CError ERR_CREATE_TEMP_FILE("ERR_CREATE_TEMP_FILE", 0);
const CError ERR_TEMP_FILE_NOT_FOUND("ERR_TEMP_FILE_NOT_FOUND", 1);
const CError ERR_ARCH_TOO_BIG_INTEGER("ERR_ARCH_TOO_BIG_INTEGER", 0);
const CError ERR_CANT_WRITE_TO_SETUP("ERR_CANT_WRITE_TO_SETUP", 0);
const CError ERR_NO_TLS("ERR_NO_TLS", 0);
const CError ERR_BAD_TEXT_FILE("ERR_BAD_TEXT_FILE", 0);
const CError ERR_BAD_CONFIG("ERR_BAD_CONFIG", 0);
const CMessage ERR_UNKNOWN_EXCEPTION("ERR_UNKNOWN_EXCEPTION", 1);
const CMessage MSG_ASSERT("MSG_ASSERT", 3);
const CMessage MSG_PRESUME("MSG_PRESUME", 3);
const CMessage MSG_ASSERTEXT("MSG_ASSERTEXT", 4);
const CMessage MSG_CHECK("MSG_CHECK", 3);
const CMessage MSG_INTERNAL_ERROR("MSG_INTERNAL_ERROR", 2);
const CMessage PROGRAM_TITLE("PROGRAM_TITLE", 0);
const CMessage ERR_UNKNOWN_LAST_ERROR_TEXT("ERR_UNKNOWN_LAST_ERROR_TEXT", 0);
const CMessage MSG_INT_OUT_OF_RANGE("MSG_INT_OUT_OF_RANGE", 2);
const CMessage MSG_STRING_INCORRECT_LENGTH("MSG_STRING_INCORRECT_LENGTH", 0);
const CMessage MSG_TIMEOUT_EXCEED("MSG_TIMEOUT_EXCEED", 0);
const CMessage MSG_BAD_TIME("MSG_BAD_TIME", 0);
const CMessage CURRENT_LANGUAGE_NAME("CURRENT_LANGUAGE_NAME", 0);
const CMessage MSG_TIMES_NEW_ROMAN("MSG_TIMES_NEW_ROMAN", 0);
const CMessage MSG_ARIAL("MSG_ARIAL", 0);
const CMessage MSG_NOT_ENOUGH_MEMORY("MSG_NOT_ENOUGH_MEMORY", 0);
const CMessage MSG_DOUBLE_INTERNAL_ERROR("MSG_DOUBLE_INTERNAL_ERROR", 0);
const CMessage MSG_UNHANDLED_ERROR("MSG_UNHANDLED_ERROR", 0);
const CMessage MSG_LANGUAGE_NOT_SUPPORTED("MSG_LANGUAGE_NOT_SUPPORTED", 0);
const CMessage MSG_HELP_BUTTON("MSG_HELP_BUTTON", 0);

} // namespace NimboObjects

#include "Engine.h"

#include <Unicode/Utf.h>

#include <algorithm>
#include <unordered_map>

namespace Installer {

namespace {

std::mutex handlesLock;
std::unordered_map<Handle, CObject>& Objects()
{
    static std::unordered_map<Handle, CObject> objects;
    return objects;
}
Handle lastHandle = 0;

} // namespace

Handle AddHandle(CObject object)
{
    std::lock_guard guard(handlesLock);
    auto& objects = Objects();
    // Handles are not reused while the counter lasts; after it wraps, a free one is searched.
    do {
        ++lastHandle;
    } while (lastHandle == 0 || objects.contains(lastHandle));
    objects.emplace(lastHandle, std::move(object));
    return lastHandle;
}

bool RemoveHandle(Handle handle)
{
    CObject removed;
    {
        std::lock_guard guard(handlesLock);
        auto found = Objects().find(handle);
        if (found == Objects().end())
            return false;
        removed = std::move(found->second);
        Objects().erase(found);
    }
    return true; // the object goes here, outside the lock
}

template <class T>
std::shared_ptr<T> Find(Handle handle)
{
    std::lock_guard guard(handlesLock);
    auto found = Objects().find(handle);
    if (found == Objects().end())
        return nullptr;
    auto* object = std::get_if<std::shared_ptr<T>>(&found->second);
    return object ? *object : nullptr;
}

template std::shared_ptr<CSession> Find<CSession>(Handle);
template std::shared_ptr<CDatabase> Find<CDatabase>(Handle);
template std::shared_ptr<CView> Find<CView>(Handle);
template std::shared_ptr<CRecord> Find<CRecord>(Handle);

std::uint32_t CopyOut(std::u16string_view text, char16_t* buffer, std::uint32_t* size)
{
    if (!size)
        return buffer ? InvalidParameter : Success;
    std::uint32_t length = std::uint32_t(text.size());
    if (!buffer) {
        *size = length;
        return Success;
    }
    std::uint32_t room = *size;
    *size = length;
    if (room == 0)
        return MoreData;
    std::uint32_t copied = std::min(length, room - 1);
    std::copy_n(text.data(), copied, buffer);
    buffer[copied] = 0;
    return copied == length ? Success : MoreData;
}

std::u16string FromUtf8(const unsigned char* text)
{
    return text ? Unicode::Utf8ToUtf16(reinterpret_cast<const char*>(text)) : std::u16string();
}

std::string ToUtf8(std::u16string_view text)
{
    return Unicode::Utf16ToUtf8Lenient(text);
}

std::uint32_t CloseHandle(Handle handle)
{
    if (handle == 0)
        return Success;
    return RemoveHandle(handle) ? Success : InvalidHandle;
}

} // namespace Installer

extern "C" std::int32_t DllGetVersion(void* info)
{
    // size, major, minor, build, platform (2: the NT line)
    if (!info)
        return std::int32_t(0x80004003u);
    auto* fields = static_cast<std::uint32_t*>(info);
    if (fields[0] != 20)
        return std::int32_t(0x80070057u);
    fields[1] = 3;
    fields[2] = 1;
    fields[3] = 4000;
    fields[4] = 2;
    return 0;
}

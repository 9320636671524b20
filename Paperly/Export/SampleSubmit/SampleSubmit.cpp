// A sample submit add-in. Its object "SampleSubmit.Receiver" has the method
// "Receive" (in any letter case), which writes the text it receives, as
// UTF-8, into the file that PAPERLY_SAMPLE_SUBMIT_FILE names, first into a
// file beside it that is then renamed over it, and answers true; an empty
// text answers false and writes nothing.

#include <Components/SubmitAddIn.h>

#include <Unicode/Utf.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <string_view>
#include <unistd.h>

struct PaperlySubmitObject {
    int unused = 0;
};

namespace {

constexpr int32_t kReceive = 1;

bool SameLetters(std::u16string_view a, std::u16string_view b)
{
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i]))
            return false;
    return true;
}

// 0, or the error number of the failure.
int WriteWhole(const std::string& target, const std::string& bytes)
{
    const std::string side = target + "." + std::to_string(getpid()) + ".part";
    const int fd = open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    int error = 0;
    for (size_t done = 0; done < bytes.size() && !error;) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno != EINTR)
            error = errno;
        else if (n > 0)
            done += size_t(n);
    }
    if (!error && fsync(fd) != 0)
        error = errno;
    if (close(fd) != 0 && !error)
        error = errno;
    if (!error && rename(side.c_str(), target.c_str()) != 0)
        error = errno;
    if (error)
        unlink(side.c_str());
    return error;
}

PaperlySubmitObject* Create(const char16_t* identifier, size_t length)
{
    if (!identifier || !SameLetters({identifier, length}, u"SampleSubmit.Receiver"))
        return nullptr;
    return new (std::nothrow) PaperlySubmitObject;
}

int32_t Resolve(PaperlySubmitObject*, const char16_t* name, size_t length)
{
    return name && SameLetters({name, length}, u"Receive") ? kReceive : PAPERLY_SUBMIT_NO_METHOD;
}

int32_t Invoke(PaperlySubmitObject* object, int32_t method, const char16_t* text, size_t length, int32_t* result)
{
    if (!object || method != kReceive || !result || (!text && length > 0))
        return EINVAL;
    *result = 0;
    if (length == 0)
        return PAPERLY_SUBMIT_OK;
    const char* target = std::getenv("PAPERLY_SAMPLE_SUBMIT_FILE");
    if (!target || !*target)
        return ENOENT;
    try {
        const std::optional<std::string> bytes = Unicode::Utf16ToUtf8({text, length});
        if (!bytes)
            return EILSEQ;
        if (const int error = WriteWhole(target, *bytes))
            return error;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    *result = 1;
    return PAPERLY_SUBMIT_OK;
}

void Release(PaperlySubmitObject* object)
{
    delete object;
}

const PaperlySubmitAddInCalls kCalls = {PAPERLY_SUBMIT_ADDIN_VERSION, Create, Resolve, Invoke, Release};

} // namespace

extern "C" __attribute__((visibility("default"))) const PaperlySubmitAddInCalls* PaperlySubmitAddIn()
{
    return &kCalls;
}

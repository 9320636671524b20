// The body rules both string classes share: sizes, pools, sharing, the
// growth of the writable buffer, editing and parameter substitution. The
// 8-bit class works in bytes, the UTF-16 one in units; sizes in bytes.
#pragma once

#include "StringExt.h"
#include "alloc.h"

#include <algorithm>
#include <cstring>

namespace NimboObjects {

template <class Char>
class TStringCore {
public:
    using Body = TStringBody<Char>;

    static Body* Empty()
    {
        Body* e = &emptyBody().header;
        e->refs.fetch_add(1);
        return e;
    }
    static bool IsEmptyBody(const Body* body) { return body == &emptyBody().header; }

    static int TotalFor(int n) { return (12 + (n + 1) * static_cast<int>(sizeof(Char)) + 15) / 16 * 16; }
    static int CapacityFor(int n) { return CBodyAllocator::BlockSizeFor(TotalFor(n)) - 12; }

    // A body for n characters, count 1, length n, terminated at n.
    static Body* MakeNew(int n)
    {
        int block = 0;
        auto* body = static_cast<Body*>(allocator().Alloc(TotalFor(n), block));
        new (&body->refs) std::atomic<std::int32_t>(1);
        body->length = n;
        body->capacity = block - 12;
        body->Text()[n] = Char();
        return body;
    }

    static void Retain(Body* body) { body->refs.fetch_add(1); }
    static void Release(Body* body)
    {
        if (body->refs.fetch_sub(1) - 1 <= 0 && !IsEmptyBody(body))
            allocator().Free(body, body->capacity);
    }

    // A body of n characters (or the empty one) holding a copy of text.
    static Body* Copy(const Char* text, int n)
    {
        if (n < 1)
            return Empty();
        Body* body = MakeNew(n);
        std::memcpy(body->Text(), text, sizeof(Char) * static_cast<std::size_t>(n));
        return body;
    }

    static Body* Concat(const Char* a, int na, const Char* b, int nb)
    {
        if (na + nb < 1)
            return Empty();
        Body* body = MakeNew(na + nb);
        std::memcpy(body->Text(), a, sizeof(Char) * static_cast<std::size_t>(na));
        std::memcpy(body->Text() + na, b, sizeof(Char) * static_cast<std::size_t>(nb));
        return body;
    }

    // Room for n characters, text kept, in a body of at least that size.
    static void Resize(Body*& body, int n)
    {
        const int length = body->length;
        Body* grown = MakeNew(std::max(n, length));
        std::memcpy(grown->Text(), body->Text(), sizeof(Char) * static_cast<std::size_t>(length + 1));
        grown->length = length;
        Release(body);
        body = grown;
    }

    // The writable buffer: beyond 500 bytes a body grows by a fifth of its
    // capacity at least; a shared body is copied even when it is big enough.
    static Char* GetBuffer(Body*& body, int n)
    {
        const int needed = (n + 1) * static_cast<int>(sizeof(Char));
        const int capacity = body->capacity;
        if (capacity < needed) {
            const int request = needed > 500 ? std::max(n, (capacity + capacity / 5) / static_cast<int>(sizeof(Char))) : n;
            Resize(body, request);
        } else if (body->refs.load() != 1) {
            Resize(body, n);
        }
        return body->Text();
    }

    static void ReleaseBuffer(Body* body, int n)
    {
        if (IsEmptyBody(body))
            return; // nothing was asked for
        body->length = n;
        body->Text()[n] = Char();
    }

    static void Reserve(Body*& body, int n)
    {
        if (body->capacity < (n + 1) * static_cast<int>(sizeof(Char)))
            Resize(body, n);
    }

    static void FreeExtra(Body*& body)
    {
        if (body->length == 0) {
            Release(body);
            body = Empty();
        } else if (body->capacity - CapacityFor(body->length) > 16) {
            Body* exact = Copy(body->Text(), body->length);
            Release(body);
            body = exact;
        }
    }

    static void Assign(Body*& body, const Char* text, int n)
    {
        if (!IsEmptyBody(body) && body->refs.load() == 1 && body->capacity >= (n + 1) * static_cast<int>(sizeof(Char))) {
            std::memmove(body->Text(), text, sizeof(Char) * static_cast<std::size_t>(n));
            body->length = n;
            body->Text()[n] = Char();
            return;
        }
        Body* fresh = Copy(text, n);
        Release(body);
        body = fresh;
    }

    // count characters at index become the n characters of text; text may
    // lie in the body itself, which is then held until the copy is done.
    static void Replace(Body*& body, int index, int count, const Char* text, int n)
    {
        Body* held = nullptr;
        if (text >= body->Text() && text < body->Text() + body->length + 1) {
            held = body;
            Retain(held); // the edit then works on a copy
        }
        const int length = body->length;
        const int result = length - count + n;
        Char* p = GetBuffer(body, std::max(length, result));
        std::memmove(p + index + n, p + index + count, sizeof(Char) * static_cast<std::size_t>(length - index - count));
        if (n > 0)
            std::memcpy(p + index, text, sizeof(Char) * static_cast<std::size_t>(n));
        ReleaseBuffer(body, result);
        if (held)
            Release(held);
    }

    static Body* Substring(const Body* body, int start, int count)
    {
        start = std::clamp(start, 0, body->length);
        count = std::clamp(count, 0, body->length - start);
        return Copy(body->Text() + start, count);
    }

    // "%" and a decimal digit d become parameter d, or nothing without one;
    // inserted parameters are not scanned again. next(body, i) steps over
    // one character.
    template <class Next>
    static void SubstParam(Body*& body, const Body* const* params, int count, Next next)
    {
        int position = 0;
        for (;;) {
            int percent = -1;
            for (int i = position; i < body->length; i = next(body, i))
                if (body->Text()[i] == Char('%')) {
                    percent = i;
                    break;
                }
            if (percent < 0 || percent + 1 >= body->length)
                return;
            const Char digit = body->Text()[percent + 1];
            if (digit < Char('0') || digit > Char('9')) {
                position = percent + 1;
                continue;
            }
            const int d = static_cast<int>(digit - Char('0'));
            if (d < count) {
                Replace(body, percent, 2, params[d]->Text(), params[d]->length);
                position = percent + params[d]->length;
            } else {
                Replace(body, percent, 2, nullptr, 0);
                position = percent;
            }
        }
    }

private:
    struct alignas(16) CEmpty {
        Body header;
        Char text[2];
    };

    static CEmpty& emptyBody()
    {
        // Counted from 2, so that no release ever frees it.
        static constinit CEmpty empty{{{2}, 0, static_cast<std::int32_t>(sizeof(Char))}, {}};
        return empty;
    }

    static CBodyAllocator& allocator()
    {
        if constexpr (sizeof(Char) == 1)
            return CBodyAllocator::ForStrings();
        else
            return CBodyAllocator::ForUnicodeStrings();
    }
};

// A fraction as text: a numerator alone, or numerator "/" denominator,
// each a whole number in radix 10; slash is where the first "/" is, or -1.
template <class Text>
bool ParseRational(const Text& text, int slash, rational& value)
{
    int numerator = 0;
    if (slash < 0) {
        if (!text.Value(numerator))
            return false;
        value = rational(numerator, 1);
        return true;
    }
    int denominator = 0;
    if (!text.Left(slash).Value(numerator) || !text.Mid(slash + 1).Value(denominator))
        return false;
    value = rational(numerator, denominator);
    return true;
}

} // namespace NimboObjects

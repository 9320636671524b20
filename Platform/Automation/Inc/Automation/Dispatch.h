#pragma once
// Name-based dispatch: objects whose members are found by name without case
// and called with positional arguments.

#include "Automation/Variant.h"

#include <atomic>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Automation {

// How a member is used; a plain read of obj.Name asks for Method | PropertyGet.
enum EInvokeKind : uint32_t {
    ikMethod = 1,
    ikPropertyGet = 2,
    ikPropertyPut = 4,
    ikPropertyPutRef = 8,
};

constexpr int32_t kDispidUnknown = -1;
constexpr int32_t kDispidValue = 0;  // the default member

class IDispatch {
public:
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;
    // The member's identifier, or kDispidUnknown.
    virtual int32_t GetIdOfName(std::u16string_view name) = 0;
    // Calls a member. The arguments come in source order, an omitted one as
    // CVariant::Missing(); for a property put the new value is the last one.
    // Failures throw CAutomationException; result may be null.
    virtual void Invoke(int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result) = 0;
    // The elements of a collection for For Each; false when it is none.
    virtual bool GetElements(std::vector<CVariant>& /*elements*/) { return false; }

protected:
    virtual ~IDispatch() = default;
};

// Owning pointer to a dispatch object.
class CDispatchPtr {
public:
    CDispatchPtr() = default;
    CDispatchPtr(IDispatch* object) : m_object(object) { if (m_object) m_object->AddRef(); }
    CDispatchPtr(const CDispatchPtr& other) : CDispatchPtr(other.m_object) {}
    CDispatchPtr& operator=(CDispatchPtr other) { std::swap(m_object, other.m_object); return *this; }
    ~CDispatchPtr() { if (m_object) m_object->Release(); }
    // Takes over the one reference a new object is born with.
    static CDispatchPtr Adopt(IDispatch* object) { CDispatchPtr p; p.m_object = object; return p; }

    IDispatch* get() const { return m_object; }
    IDispatch* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    IDispatch* m_object = nullptr;
};

// Case-insensitive comparison of names (ASCII and Latin letters).
bool NamesEqual(std::u16string_view a, std::u16string_view b);
char16_t FoldCase(char16_t c);
// The upper-case letter of a lower-case one (the inverse of FoldCase).
char16_t UpperCase(char16_t c);

// A base for host objects: a reference count and a member table. Objects are
// born with one reference (use CDispatchPtr::Adopt).
class CDispatchObject : public IDispatch {
public:
    using THandler = std::function<void(uint32_t kind, std::span<CVariant> args, CVariant* result)>;

    void AddRef() noexcept override { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept override {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1 && OnLastRelease())
            delete this;
    }
    int32_t GetIdOfName(std::u16string_view name) override;
    void Invoke(int32_t dispid, uint32_t kind, std::span<CVariant> args, CVariant* result) override;

protected:
    CDispatchObject() = default;
    // Called when the last reference goes; false keeps the object, which
    // then holds one reference again (see Revive) and is released later.
    virtual bool OnLastRelease() noexcept { return true; }
    void Revive() noexcept { m_refs.store(1, std::memory_order_relaxed); }
    // Adds a member answering every kind of call.
    void DefineMember(std::u16string name, int32_t dispid, THandler handler);
    // Adds a method, or a read-only property when it is called without arguments.
    void DefineMethod(std::u16string name, int32_t dispid,
                      std::function<CVariant(std::span<CVariant> args)> method);
    // Adds a property with a getter and, optionally, a setter.
    void DefineProperty(std::u16string name, int32_t dispid, std::function<CVariant()> getter,
                        std::function<void(const CVariant&)> setter = {});

private:
    struct SMember {
        std::u16string name;
        int32_t dispid;
        THandler handler;
    };
    std::atomic<int32_t> m_refs{1};
    std::vector<SMember> m_members;
};

} // namespace Automation

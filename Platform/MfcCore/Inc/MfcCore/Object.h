// The window library's root class with its run-time class names. Only the
// non-window classes stand here; the window classes are Platform/Window's.
#pragma once

namespace Mfc {

struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;

    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    constexpr CObject() = default;
    virtual ~CObject() = default;

    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* type) const;

    static const CRuntimeClass classCObject;
    static constexpr const CRuntimeClass* ThisClass() { return &classCObject; }
};

} // namespace Mfc

// In a class derived from CObject: its run-time class, named as the class is.
#define MFC_DECLARE_DYNAMIC(name)                                                                                      \
public:                                                                                                                \
    static const ::Mfc::CRuntimeClass class##name;                                                                     \
    static constexpr const ::Mfc::CRuntimeClass* ThisClass() { return &class##name; }                                  \
    const ::Mfc::CRuntimeClass* GetRuntimeClass() const override { return &class##name; }

#define MFC_IMPLEMENT_DYNAMIC(name, base) const ::Mfc::CRuntimeClass name::class##name = {#name, base::ThisClass()};

#define MFC_RUNTIME_CLASS(name) (name::ThisClass())

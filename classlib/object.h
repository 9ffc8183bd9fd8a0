// Object model: run-time class records, kind tests and creation by class.
#pragma once

#include <new>

class CObject;

// One record per class declared with DECLARE_DYNAMIC or DECLARE_DYNCREATE.
// The base chain makes IsDerivedFrom a walk; CreateObject is set only for
// dynamically creatable classes.
struct CRuntimeClass {
    const char* m_lpszClassName;
    const CRuntimeClass* m_pBaseClass;
    CObject* (*m_pfnCreateObject)();

    // A new object of this class, or null when the class is not creatable
    // or memory runs out.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual ~CObject() = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    bool IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(cls) (&cls::class##cls)

#define DECLARE_DYNAMIC(cls)                                   \
public:                                                        \
    static const CRuntimeClass class##cls;                     \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(cls)                                 \
    DECLARE_DYNAMIC(cls)                                       \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(cls, base)                                             \
    const CRuntimeClass cls::class##cls = {#cls, RUNTIME_CLASS(base), nullptr}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

#define IMPLEMENT_DYNCREATE(cls, base)                                                \
    CObject* cls::CreateObject() { return new (std::nothrow) cls; }                   \
    const CRuntimeClass cls::class##cls = {#cls, RUNTIME_CLASS(base), cls::CreateObject}; \
    const CRuntimeClass* cls::GetRuntimeClass() const { return RUNTIME_CLASS(cls); }

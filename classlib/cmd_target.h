// CCmdTarget: the base of every script-visible object. It carries one
// stable IDispatch, a reference count whose last release deletes the
// object, and a dispatch map that names its members.
//
// Dispatch identifiers: a member's 1-based position in the map of the
// class that declares it, plus 65536 for every map between the object's
// own class and that map. DISPID_VALUE names the map's default member.
// Names are matched without regard to case.
#pragma once

#include "object.h"

#include <oaidl.h>
#include <windows.h>

#include <cstddef>

class CCmdTarget;

// Calls one member with the script's arguments (reversed, as DISPPARAMS
// holds them) and stores its result; null result: discarded.
using DispatchCall = HRESULT (*)(CCmdTarget* target, DISPPARAMS* params, VARIANT* result, UINT* argumentError);

enum class DispatchKind { Method, Property };

struct DispatchEntry {
    const char* name;
    DispatchKind kind;
    DispatchCall get;  // the method, or the property's getter
    DispatchCall put;  // the property's setter; null when read-only
    bool refusePut;    // read-only: a write raises set-not-supported, else it is ignored
};

class CCmdUI;

// Commands (WM_COMMAND identifiers) a class handles and the update handlers
// that set their menu and toolbar state, with its base's map searched after
// its own. An entry covers the identifiers first to last.
enum class CommandKind { Command, Update };

// Calls the entry's member with the command and, for an update entry, the
// update object (null for a command).
using CommandHandler = void (*)(CCmdTarget* target, UINT id, CCmdUI* ui);

struct CommandEntry {
    UINT first;
    UINT last;
    CommandKind kind;
    CommandHandler handler;
};

struct CommandMap {
    const CommandMap* base;
    const CommandEntry* entries;
    size_t count;
};

struct DispatchMap {
    const DispatchMap* base;
    const DispatchEntry* entries;
    size_t count;
    const char* defaultMember;  // null: none
};

class CCmdTarget : public CObject {
    DECLARE_DYNAMIC(CCmdTarget)
public:
    CCmdTarget();
    ~CCmdTarget() override;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    // Makes GetIDispatch answer; objects without automation answer null.
    void EnableAutomation() { m_automation = true; }
    // The object's one IDispatch, with a new reference when addRef is set.
    IDispatch* GetIDispatch(bool addRef);
    // The object behind an IDispatch of this layer; null for any other.
    static CCmdTarget* FromIDispatch(IDispatch* dispatch);

    // The count starts at 1, the creator's reference.
    ULONG ExternalAddRef();
    ULONG ExternalRelease();
    ULONG InternalAddRef() { return ExternalAddRef(); }
    ULONG InternalRelease() { return ExternalRelease(); }
    // Called when the last reference goes: deletes the object.
    virtual void OnFinalRelease();

    // Objects of this class and its descendants alive in the process.
    static long LiveObjects();

    // Name lookup and invocation as IDispatch offers them.
    virtual HRESULT GetDispatchId(const wchar_t* name, DISPID* id) const;
    virtual HRESULT InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 UINT* argumentError);

    // Runs the handler of the command from this object's command map; false
    // when the map has none. Frames and views pass on what they do not handle.
    virtual bool OnCmdMsg(UINT id);
    // Runs the update handler of ui->m_nID from this object's command map;
    // false when the map has none. Routed like OnCmdMsg.
    virtual bool OnCmdUpdate(CCmdUI* ui);

    static const DispatchMap dispatchMap;
    static const CommandMap commandMap;

protected:
    virtual const DispatchMap* GetDispatchMap() const { return &dispatchMap; }
    virtual const CommandMap* GetCommandMap() const { return &commandMap; }
    // Further interface identifiers (dispinterfaces) that QueryInterface
    // answers with the IDispatch.
    virtual bool IsDispatchInterface(REFIID iid) const;
    // Interfaces beyond IDispatch that the object's IDispatch answers, with
    // a new reference; null when it has none of that kind.
    virtual void* GetInterface(REFIID iid);
    // The type description of the object's dispatch interface, with a new
    // reference; null: IDispatch offers none.
    virtual ITypeInfo* GetDispatchTypeInfo() { return nullptr; }

private:
    class XDispatch : public IDispatch {
    public:
        explicit XDispatch(CCmdTarget* owner) : m_owner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
        ULONG STDMETHODCALLTYPE AddRef() override;
        ULONG STDMETHODCALLTYPE Release() override;
        HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
        HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
        HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                                DISPID* ids) override;
        HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                         VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override;
        CCmdTarget* m_owner;
    };
    const DispatchEntry* FindEntry(DISPID id) const;

    XDispatch m_xDispatch;
    LONG m_dwRef = 1;
    bool m_automation = false;
};

#define DECLARE_DISPATCH_MAP()                                                    \
public:                                                                           \
    static const DispatchMap dispatchMap;                                         \
                                                                                  \
protected:                                                                        \
    static const DispatchEntry dispatchEntries[];                                 \
    const DispatchMap* GetDispatchMap() const override { return &dispatchMap; }

// The entries are defined in the class's scope, so members of any access
// can be named.
#define BEGIN_DISPATCH_MAP(cls) const DispatchEntry cls::dispatchEntries[] = {
#define END_DISPATCH_MAP_DEFAULT(cls, base, defaultName)                                      \
    }                                                                                         \
    ;                                                                                         \
    const DispatchMap cls::dispatchMap = {&base::dispatchMap, cls::dispatchEntries,           \
                                          sizeof cls::dispatchEntries / sizeof(DispatchEntry), \
                                          defaultName};
#define END_DISPATCH_MAP(cls, base) END_DISPATCH_MAP_DEFAULT(cls, base, nullptr)

#include "dispatch_call.h"

// A method: its parameters and result of the types dispatch_call.h lists.
#define DISP_FUNCTION(name, fn) {name, DispatchKind::Method, &dispatch_call::CallMember<fn>, nullptr, true},
// A property kept in a data member.
#define DISP_PROPERTY(name, member) \
    {name, DispatchKind::Property, &dispatch_call::GetMember<member>, &dispatch_call::PutMember<member>, true},
// A property with a getter and a setter; both may take leading index
// arguments (a parameterised property), the setter the value last.
#define DISP_PROPERTY_EX(name, get, set) \
    {name, DispatchKind::Property, &dispatch_call::CallMember<get>, &dispatch_call::CallMember<set>, true},
// Read-only: a write raises the set-not-supported exception.
#define DISP_PROPERTY_READONLY(name, get) \
    {name, DispatchKind::Property, &dispatch_call::CallMember<get>, nullptr, true},
// Read-only: a write is accepted and ignored.
#define DISP_PROPERTY_IGNORE_SET(name, get) \
    {name, DispatchKind::Property, &dispatch_call::CallMember<get>, nullptr, false},

#define DECLARE_COMMAND_MAP()                                                     \
public:                                                                           \
    static const CommandMap commandMap;                                           \
                                                                                  \
protected:                                                                        \
    static const CommandEntry commandEntries[];                                   \
    const CommandMap* GetCommandMap() const override { return &commandMap; }

namespace command_call {
template <typename Class, void (Class::*Member)()>
void Call(CCmdTarget* target, UINT, CCmdUI*)
{
    (static_cast<Class*>(target)->*Member)();
}
template <typename Class, void (Class::*Member)(UINT)>
void CallRange(CCmdTarget* target, UINT id, CCmdUI*)
{
    (static_cast<Class*>(target)->*Member)(id);
}
template <typename Class, void (Class::*Member)(CCmdUI*)>
void CallUpdate(CCmdTarget* target, UINT, CCmdUI* ui)
{
    (static_cast<Class*>(target)->*Member)(ui);
}
}  // namespace command_call

#define BEGIN_COMMAND_MAP(cls) const CommandEntry cls::commandEntries[] = {
#define ON_COMMAND(cls, id, member) {id, id, CommandKind::Command, &command_call::Call<cls, &cls::member>},
// `void member(UINT id)` for every command first to last.
#define ON_COMMAND_RANGE(cls, first, last, member) \
    {first, last, CommandKind::Command, &command_call::CallRange<cls, &cls::member>},
// `void member(CCmdUI*)` sets the state of the command's menu item or button.
#define ON_UPDATE_COMMAND_UI(cls, id, member) \
    {id, id, CommandKind::Update, &command_call::CallUpdate<cls, &cls::member>},
#define ON_UPDATE_COMMAND_UI_RANGE(cls, first, last, member) \
    {first, last, CommandKind::Update, &command_call::CallUpdate<cls, &cls::member>},
#define END_COMMAND_MAP(cls, base)                                                                  \
    }                                                                                               \
    ;                                                                                               \
    const CommandMap cls::commandMap = {&base::commandMap, cls::commandEntries,                     \
                                        sizeof cls::commandEntries / sizeof(CommandEntry)};

/*
 * Serves script calls and menu commands from static tables chained from the most derived class to
 * its bases. A script reaches an object through the embedded XDispatch, which forwards to its
 * owner: GetDispatchId turns a name into a number, and InvokeMember turns the number back into a
 * table entry, runs it and converts C++ exceptions into HRESULTs. References taken on the
 * IDispatch go to the owner's single count. OnCmdMsg and OnCmdUpdate search the command tables in
 * the same derived-to-base order.
 */
#include "cmd_target.h"

#include "cmd_ui.h"

#include "dispatch_exception.h"
#include "variant_text.h"

#include <new>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const DispatchMap CCmdTarget::dispatchMap = {nullptr, nullptr, 0, nullptr};
const CommandMap CCmdTarget::commandMap = {nullptr, nullptr, 0};

namespace {

LONG liveObjects = 0;

}  // namespace

namespace dispatch_call {

HRESULT Coerce(DISPPARAMS* params, UINT position, VARTYPE vt, Argument& into, UINT* argumentError)
{
    // Arguments are stored last first: of three, position 0 is rgvarg[2]. The position must be
    // below cArgs, or the unsigned subtraction wraps.
    UINT index = params->cArgs - 1 - position;
    VARIANT* source = &params->rgvarg[index];
    if (vt == VT_VARIANT)
        return VariantCopyInd(&into.value, source);
    VARTYPE given = static_cast<VARTYPE>(source->vt & ~VT_BYREF);
    // Script null or empty given for an object parameter becomes a null pointer and bypasses the
    // conversion below.
    if (vt == VT_DISPATCH && (given == VT_NULL || given == VT_EMPTY)) {
        into.value.vt = VT_DISPATCH;
        into.value.pdispVal = nullptr;
        return S_OK;
    }
    HRESULT status = VariantChangeTypeEx(&into.value, source, kDispatchLocale, 0, vt);
    if (FAILED(status)) {
        // Reports the index in rgvarg, not the position; whatever made the conversion fail, the
        // caller gets a type mismatch.
        if (argumentError)
            *argumentError = index;
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

}  // namespace dispatch_call

CCmdTarget::CCmdTarget() : m_xDispatch(this)
{
    InterlockedIncrement(&liveObjects);
}

CCmdTarget::~CCmdTarget()
{
    InterlockedDecrement(&liveObjects);
}

long CCmdTarget::LiveObjects()
{
    return InterlockedCompareExchange(&liveObjects, 0, 0);
}

IDispatch* CCmdTarget::GetIDispatch(bool addRef)
{
    if (!m_automation)
        return nullptr;
    if (addRef)
        ExternalAddRef();
    return &m_xDispatch;
}

CCmdTarget* CCmdTarget::FromIDispatch(IDispatch* dispatch)
{
    // Our IDispatch shares its virtual table with every other one of ours.
    static XDispatch probe(nullptr);
    // Compares the virtual table pointers before the cast, because a foreign IDispatch has no
    // m_owner to read.
    if (!dispatch || *reinterpret_cast<void**>(dispatch) != *reinterpret_cast<void**>(&probe))
        return nullptr;
    return static_cast<XDispatch*>(dispatch)->m_owner;
}

ULONG CCmdTarget::ExternalAddRef()
{
    return static_cast<ULONG>(InterlockedIncrement(&m_dwRef));
}

ULONG CCmdTarget::ExternalRelease()
{
    // The count is kept in a local because OnFinalRelease may delete the object, after which
    // m_dwRef must not be read.
    LONG count = InterlockedDecrement(&m_dwRef);
    if (count == 0)
        OnFinalRelease();
    return static_cast<ULONG>(count);
}

void CCmdTarget::OnFinalRelease()
{
    delete this;
}

namespace {

const CommandEntry* FindCommandEntry(const CommandMap* map, UINT id, CommandKind kind)
{
    // The first match wins, so a derived class's entry hides a base entry for the same command and
    // kind.
    for (; map; map = map->base)
        for (size_t i = 0; i < map->count; ++i) {
            const CommandEntry& entry = map->entries[i];
            if (entry.kind == kind && entry.first <= id && id <= entry.last)
                return &entry;
        }
    return nullptr;
}

}  // namespace

bool CCmdTarget::OnCmdMsg(UINT id)
{
    const CommandEntry* entry = FindCommandEntry(GetCommandMap(), id, CommandKind::Command);
    if (!entry)
        return false;
    entry->handler(this, id, nullptr);
    return true;
}

bool CCmdTarget::OnCmdUpdate(CCmdUI* ui)
{
    const CommandEntry* entry = ui ? FindCommandEntry(GetCommandMap(), ui->m_nID, CommandKind::Update) : nullptr;
    if (!entry)
        return false;
    entry->handler(this, ui->m_nID, ui);
    return true;
}

bool CCmdTarget::IsDispatchInterface(REFIID) const
{
    return false;
}

void* CCmdTarget::GetInterface(REFIID)
{
    return nullptr;
}

HRESULT CCmdTarget::GetDispatchId(const wchar_t* name, DISPID* id) const
{
    BSTR wide = SysAllocString(name);
    CString text = FromSysString(wide);
    SysFreeString(wide);
    DISPID depth = 0;
    // Depth grows by one per base map. The second entry of the direct base's map gets 1 * 65536 +
    // 1 + 1 = 65538, so reordering entries or adding a map in between changes the numbers.
    for (const DispatchMap* map = GetDispatchMap(); map; map = map->base, ++depth)
        for (size_t i = 0; i < map->count; ++i)
            if (text.CompareNoCase(map->entries[i].name) == 0) {
                *id = depth * 65536 + static_cast<DISPID>(i) + 1;
                return S_OK;
            }
    *id = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
}

const DispatchEntry* CCmdTarget::FindEntry(DISPID id) const
{
    if (id == DISPID_VALUE) {
        for (const DispatchMap* map = GetDispatchMap(); map; map = map->base)
            if (map->defaultMember) {
                DISPID named;
                BSTR wide = AllocSysString(map->defaultMember);
                // Searches again from the object's own map, so a derived member with the default's
                // name is chosen over the base's. The number found is above 0, so the recursion
                // goes one level deep.
                HRESULT found = GetDispatchId(wide, &named);
                SysFreeString(wide);
                return SUCCEEDED(found) ? FindEntry(named) : nullptr;
            }
        return nullptr;
    }
    if (id <= 0)
        return nullptr;
    // Reverses GetDispatchId: 65538 gives depth 1 and index 2, hence entries[1] of the direct
    // base's map. Index 0, as in 65536, names no entry.
    DISPID depth = id / 65536;
    size_t index = static_cast<size_t>(id % 65536);
    const DispatchMap* map = GetDispatchMap();
    for (DISPID d = 0; map && d < depth; ++d)
        map = map->base;
    if (!map || index == 0 || index > map->count)
        return nullptr;
    return &map->entries[index - 1];
}

HRESULT CCmdTarget::InvokeMember(DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                 UINT* argumentError)
{
    const DispatchEntry* entry = FindEntry(id);
    if (!entry)
        return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    // Leaves an empty result on paths that store none. An unknown member has already returned with
    // the caller's result untouched.
    if (result)
        VariantInit(result);
    try {
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
            if (entry->kind != DispatchKind::Property)
                return DISP_E_MEMBERNOTFOUND;
            // The new value must be the one named argument; index arguments of a parameterised
            // property come unnamed.
            if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
                return DISP_E_PARAMNOTOPTIONAL;
            if (!entry->put) {
                if (entry->refusePut)
                    ThrowSetNotSupported();
                return S_OK;
            }
            return entry->put(this, params, nullptr, argumentError);
        }
        if (params->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        // Methods and property getters share this slot, so a call and a property read take the
        // same path whatever the remaining flags say.
        return entry->get(this, params, result, argumentError);
    } catch (const COleDispatchException& e) {
        if (exception) {
            *exception = EXCEPINFO{};
            // The strings allocated here pass to the caller, who frees them.
            exception->scode = e.m_scError;
            exception->bstrSource = AllocSysString(GetRuntimeClass()->m_lpszClassName);
            exception->bstrDescription = AllocSysString(e.m_strDescription);
        }
        return DISP_E_EXCEPTION;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (const CException& e) {
        if (exception) {
            *exception = EXCEPINFO{};
            exception->scode = E_FAIL;
            exception->bstrDescription = AllocSysString(e.GetErrorText());
        }
        return DISP_E_EXCEPTION;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE CCmdTarget::XDispatch::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || m_owner->IsDispatchInterface(iid)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = m_owner->GetInterface(iid);
    // GetInterface has already added the reference, so none is added here; its null also clears
    // the caller's pointer.
    return *object ? S_OK : E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CCmdTarget::XDispatch::AddRef()
{
    return m_owner->ExternalAddRef();
}

ULONG STDMETHODCALLTYPE CCmdTarget::XDispatch::Release()
{
    return m_owner->ExternalRelease();
}

HRESULT STDMETHODCALLTYPE CCmdTarget::XDispatch::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    ITypeInfo* info = m_owner->GetDispatchTypeInfo();
    *count = info ? 1 : 0;
    // The description was fetched only to see whether there is one, so its reference is given
    // back.
    if (info)
        info->Release();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CCmdTarget::XDispatch::GetTypeInfo(UINT index, LCID, ITypeInfo** info)
{
    if (!info)
        return E_POINTER;
    *info = index == 0 ? m_owner->GetDispatchTypeInfo() : nullptr;
    return *info ? S_OK : DISP_E_BADINDEX;
}

HRESULT STDMETHODCALLTYPE CCmdTarget::XDispatch::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                                               DISPID* ids)
{
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    HRESULT status = S_OK;
    try {
        status = m_owner->GetDispatchId(names[0], &ids[0]);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    // Parameter names are not known.
    for (UINT i = 1; i < count; ++i) {
        // One extra name is enough to make the whole call fail, though ids[0] may already hold a
        // valid number.
        ids[i] = DISPID_UNKNOWN;
        status = DISP_E_UNKNOWNNAME;
    }
    return status;
}

HRESULT STDMETHODCALLTYPE CCmdTarget::XDispatch::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                                        VARIANT* result, EXCEPINFO* exception, UINT* argumentError)
{
    // Keeps the object alive while its member runs, even when the member
    // makes the script drop its last reference.
    m_owner->ExternalAddRef();
    HRESULT status = m_owner->InvokeMember(id, flags, params, result, exception, argumentError);
    // May delete the object, so only the local status is used afterwards.
    m_owner->ExternalRelease();
    return status;
}

/*
 * Connects a C++ handler to the events of a COM object. DefaultSource finds the event interface
 * through the class's type information, Connect advises a Sink on the connection point of that
 * interface, and Invoke uses the same type information to turn a dispatch id into the event name
 * the handler receives. The event source holds references to the sink as well, so Disconnect cuts
 * the handler off besides giving up the connection's own reference.
 */
#include "event_sink.h"

#include "com_guard.h"

#include <cguid.h>
#include <oleauto.h>

class EventConnection::Sink final : public IDispatch {
public:
    Sink(const IID& source, ITypeInfo* info, EventHandler handler)
        : m_source(source), m_info(info), m_handler(std::move(handler))
    {
        // Connect releases its own reference to the type information before it returns, while
        // Invoke needs it for as long as the sink lives.
        m_info->AddRef();
    }
    virtual ~Sink() { m_info->Release(); }
    void Detach() { m_handler = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        // A source may ask for its event interface by that interface's own id instead of
        // IDispatch. Its events arrive through Invoke, so one pointer answers all three ids.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, m_source)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        LONG count = InterlockedDecrement(&m_references);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override
    {
        return Guarded([&]() -> HRESULT {
            if (result)
                VariantInit(result);
            BSTR name = nullptr;
            UINT found = 0;
            // An id without a name in the source interface is refused, and the handler does not
            // hear of it.
            if (FAILED(m_info->GetNames(id, &name, 1, &found)) || found == 0)
                return DISP_E_MEMBERNOTFOUND;
            std::wstring event(name, SysStringLen(name));
            SysFreeString(name);
            // A handler may end the page and with it this connection.
            EventHandler handler = m_handler;
            // Calling the copy keeps the handler's captures alive even if Disconnect clears
            // m_handler meanwhile. After Detach the copy is empty and the event is accepted
            // without effect.
            if (handler) {
                DISPPARAMS none = {nullptr, nullptr, 0, 0};
                handler(event, params ? params : &none);
            }
            return S_OK;
        });
    }

private:
    LONG m_references = 1;
    IID m_source;
    ITypeInfo* m_info;
    EventHandler m_handler;
};

namespace {

// The type information of the default source interface of the object's class.
ITypeInfo* DefaultSource(IUnknown* object)
{
    IProvideClassInfo* provider = nullptr;
    if (FAILED(object->QueryInterface(IID_IProvideClassInfo, reinterpret_cast<void**>(&provider))))
        return nullptr;
    ITypeInfo* coclass = nullptr;
    HRESULT status = provider->GetClassInfo(&coclass);
    provider->Release();
    if (FAILED(status) || !coclass)
        return nullptr;
    ITypeInfo* source = nullptr;
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(coclass->GetTypeAttr(&attributes))) {
        // Both flags must be set: the default flag alone marks the interface that scripts call,
        // the source flag alone a further event set. The first match ends the loop.
        for (UINT i = 0; i < attributes->cImplTypes && !source; ++i) {
            INT flags = 0;
            HREFTYPE reference = 0;
            if (SUCCEEDED(coclass->GetImplTypeFlags(i, &flags)) &&
                (flags & (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE)) ==
                    (IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE) &&
                SUCCEEDED(coclass->GetRefTypeOfImplType(i, &reference)))
                coclass->GetRefTypeInfo(reference, &source);
        }
        coclass->ReleaseTypeAttr(attributes);
    }
    coclass->Release();
    return source;
}

}  // namespace

bool EventConnection::Connect(IUnknown* object, EventHandler handler)
{
    Disconnect();
    ITypeInfo* source = DefaultSource(object);
    if (!source)
        return false;
    TYPEATTR* attributes = nullptr;
    // Stays null when the attributes cannot be read, which skips the search for a connection point
    // below.
    IID iid = IID_NULL;
    if (SUCCEEDED(source->GetTypeAttr(&attributes))) {
        iid = attributes->guid;
        source->ReleaseTypeAttr(attributes);
    }
    IConnectionPointContainer* container = nullptr;
    bool connected = false;
    if (!IsEqualIID(iid, IID_NULL) &&
        SUCCEEDED(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)))) {
        if (SUCCEEDED(container->FindConnectionPoint(iid, &m_point)) && m_point) {
            m_sink = new Sink(iid, source, std::move(handler));
            connected = SUCCEEDED(m_point->Advise(m_sink, &m_cookie));
        }
        container->Release();
    }
    source->Release();
    // A refused Advise leaves the point and the sink set, so they are released here as in a normal
    // disconnect.
    if (!connected)
        Disconnect();
    return connected;
}

void EventConnection::Disconnect()
{
    if (m_point) {
        // A zero cookie means that no Advise succeeded, so there is nothing to withdraw.
        if (m_cookie)
            m_point->Unadvise(m_cookie);
        m_point->Release();
    }
    if (m_sink) {
        m_sink->Detach();
        m_sink->Release();
    }
    m_point = nullptr;
    m_cookie = 0;
    m_sink = nullptr;
}

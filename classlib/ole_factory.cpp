/*
 * Runs the module's class factories as a linked chain: each constructor joins it, each destructor
 * leaves it, and the static functions walk it to register classes, look one up by CLSID or decide
 * about unloading. A lookup ends in QueryInterface on the matching factory, whose CreateInstance
 * then calls the creator it was built with and queries the new object for the requested interface.
 */
#include "ole_factory.h"

#include "app_state.h"
#include "cmd_target.h"

namespace {

COleObjectFactory* firstFactory = nullptr;

}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID clsid, const char* progId, Creator creator)
    : m_clsid(clsid), m_progId(progId), m_creator(creator), m_next(firstFactory)
{
    firstFactory = this;
}

COleObjectFactory::~COleObjectFactory()
{
    // Walks the links rather than the nodes, so removing the first factory rewrites firstFactory
    // by the same assignment that closes a gap further down.
    for (COleObjectFactory** link = &firstFactory; *link; link = &(*link)->m_next)
        if (*link == this) {
            *link = m_next;
            break;
        }
}

bool COleObjectFactory::UpdateRegistryAll(bool reg)
{
    bool ok = true;
    // A failure is remembered but the walk goes on, so the remaining classes are still updated.
    for (COleObjectFactory* factory = firstFactory; factory; factory = factory->m_next)
        if (!factory->UpdateRegistry(reg))
            ok = false;
    return ok;
}

HRESULT COleObjectFactory::GetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    for (COleObjectFactory* factory = firstFactory; factory; factory = factory->m_next)
        if (IsEqualCLSID(factory->m_clsid, clsid))
            return factory->QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

bool COleObjectFactory::CanUnloadNow()
{
    return AfxOleLockCount() == 0 && CCmdTarget::LiveObjects() == 0;
}

HRESULT STDMETHODCALLTYPE COleObjectFactory::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
        *object = static_cast<IClassFactory*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE COleObjectFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    IUnknown* created = nullptr;
    try {
        created = m_creator();
    } catch (...) {
        created = nullptr;
    }
    if (!created)
        return E_OUTOFMEMORY;
    HRESULT status = created->QueryInterface(iid, object);
    // Drops the creator's reference: after a successful query the caller's own keeps the object,
    // after a failed one nothing here does.
    created->Release();
    return status;
}

HRESULT STDMETHODCALLTYPE COleObjectFactory::LockServer(BOOL lock)
{
    if (lock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}

// COleObjectFactory: one class factory per creatable class of the module,
// each listed in a process-wide chain so the module's exports can find the
// factory of a class, update every registration and tell whether the
// module may be unloaded. Server locks and live objects keep it loaded.
#pragma once

#include "module_handle.h"

#include <ole2.h>
#include <windows.h>

class COleObjectFactory : public IClassFactory {
public:
    // A new object's IUnknown with one reference; null when it cannot be made.
    using Creator = IUnknown* (*)();

    COleObjectFactory(REFCLSID clsid, const char* progId, Creator creator);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    REFCLSID GetClassID() const { return m_clsid; }
    const char* GetProgID() const { return m_progId; }
    // Writes (register true) or removes the class's registry entries; true on success.
    virtual bool UpdateRegistry(bool reg) = 0;

    // Every factory of the module; false when one of them fails.
    static bool UpdateRegistryAll(bool reg);
    // The factory of the class, queried for the interface.
    static HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object);
    // True when no server lock and no object of the module is alive.
    static bool CanUnloadNow();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    // The factories live as long as the module.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    CLSID m_clsid;
    const char* m_progId;
    Creator m_creator;
    COleObjectFactory* m_next;
};


// Defines the engine interfaces' identifiers here: the import library lacks some.
#include <initguid.h>

#include "script_host.h"

#include <cguid.h>
#include <objsafe.h>
#include <oleauto.h>
#include <servprov.h>
#include <urlmon.h>

#include <vector>

namespace {

// {F414C260-6AC0-11CF-B6D1-00AA00BBBB58}
const CLSID kClsidJScript = {0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};

// Converts in two calls, the first only to learn the size. The length is passed explicitly, so no
// terminator is counted and an empty text gives an empty string.
std::wstring Wide(const std::string& text, UINT codePage = CP_ACP)
{
    int units = MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text.c_str(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}

// With `units` at -1 the text must end in a null, and the converted size includes it: L"ab" gives
// three bytes in the ANSI code page, of which the last is dropped. With an explicit count there is
// no terminator to remove.
std::string Narrow(const wchar_t* text, int units = -1, UINT codePage = CP_ACP)
{
    if (!text)
        return std::string();
    int bytes = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(codePage, 0, text, units, &narrow[0], bytes, nullptr, nullptr);
    if (units < 0 && !narrow.empty())
        narrow.pop_back();
    return narrow;
}

// Refuses every object a script asks the engine to create.
class NoObjectsPolicy final : public IInternetHostSecurityManager {
public:
    // The owner is the site that holds this policy as a member. The pointer is not counted, since
    // a reference to its own container would keep the site alive for good.
    explicit NoObjectsPolicy(IUnknown* owner) : m_owner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IInternetHostSecurityManager)) {
            *object = static_cast<IInternetHostSecurityManager*>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces, IUnknown among them, come from the site, so both present one COM
        // identity.
        return m_owner->QueryInterface(iid, object);
    }
    // References are counted on the site: whoever holds the policy keeps the whole site alive.
    ULONG STDMETHODCALLTYPE AddRef() override { return m_owner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return m_owner->Release(); }
    HRESULT STDMETHODCALLTYPE GetSecurityId(BYTE*, DWORD*, DWORD_PTR) override { return E_NOTIMPL; }
    // Gives the same verdict for whatever action is asked about, without looking at it. The
    // verdict is written only where the buffer has room for a DWORD.
    HRESULT STDMETHODCALLTYPE ProcessUrlAction(DWORD, BYTE* policy, DWORD size, BYTE*, DWORD, DWORD,
                                               DWORD) override
    {
        if (policy && size >= sizeof(DWORD))
            *reinterpret_cast<DWORD*>(policy) = URLPOLICY_DISALLOW;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE QueryCustomPolicy(REFGUID, BYTE** policy, DWORD* size, BYTE*, DWORD,
                                                DWORD) override
    {
        if (policy)
            *policy = nullptr;
        if (size)
            *size = 0;
        return E_NOTIMPL;
    }

private:
    IUnknown* m_owner;
};

}  // namespace

// The engine's way back to the host: it finds named objects here, asks for the security policy and
// delivers script errors. ScriptHost creates it in Start and lets go of it in Close, but its
// lifetime is by reference count, as the engine holds it too.
class ScriptHost::Site final : public IActiveScriptSite, public IServiceProvider {
public:
    virtual ~Site() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IActiveScriptSite)) {
            *object = static_cast<IActiveScriptSite*>(this);
            AddRef();
            return S_OK;
        }
        if (IsEqualIID(iid, IID_IServiceProvider)) {
            *object = static_cast<IServiceProvider*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override
    {
        // The policy is reachable only as a service; the site's own QueryInterface does not offer
        // it.
        if (IsEqualGUID(service, SID_SInternetHostSecurityManager))
            return m_policy.QueryInterface(iid, object);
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
    HRESULT STDMETHODCALLTYPE GetLCID(LCID* locale) override
    {
        *locale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
        return S_OK;
    }
    // Finds an object by the exact name, case included, that Add registered. There is no type
    // information to give, so a request for it fails even for a known name.
    HRESULT STDMETHODCALLTYPE GetItemInfo(LPCOLESTR name, DWORD mask, IUnknown** item, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        if (item)
            *item = nullptr;
        for (auto& entry : objects)
            if (entry.first == name) {
                if ((mask & SCRIPTINFO_IUNKNOWN) && item) {
                    *item = entry.second;
                    // This reference belongs to the engine; the one in the list stays with the
                    // site.
                    entry.second->AddRef();
                }
                return (mask & SCRIPTINFO_ITYPEINFO) ? TYPE_E_ELEMENTNOTFOUND : S_OK;
            }
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE GetDocVersionString(BSTR* version) override
    {
        *version = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnScriptTerminate(const VARIANT*, const EXCEPINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnStateChange(SCRIPTSTATE) override { return S_OK; }
    // Report allocates and runs the host's callback, either of which may throw, and no C++
    // exception may cross the COM call back into the engine.
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override
    {
        try {
            Report(error);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

    // Turns an engine error into the line kept for LastError and, with a callback set, into a
    // ScriptError. Engine lines count from 0: a block run with `firstLine` 3 starts at 2, and an
    // error in its first line is reported as 2 + 1 = 3.
    void Report(IActiveScriptError* error)
    {
        EXCEPINFO info = {};
        error->GetExceptionInfo(&info);
        // An engine may put off filling in the texts until asked, so this has to come before they
        // are read.
        if (info.pfnDeferredFillIn)
            info.pfnDeferredFillIn(&info);
        DWORD context = 0;
        ULONG line = 0;
        LONG column = 0;
        error->GetSourcePosition(&context, &line, &column);
        // Taken over first: what follows allocates and may throw.
        std::wstring description = info.bstrDescription ? info.bstrDescription : L"";
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        char number[32];
        wsprintfA(number, "%08lX", static_cast<unsigned long>(info.scode));
        lastError = "line " + std::to_string(line + 1) + ": " + Narrow(description.c_str()) + " (" + number + ")";
        if (report) {
            ScriptError reported;
            // The context is the index RunBlock passed along with the code. Index 0, used for Run
            // and Evaluate, holds an empty name.
            reported.source = context < sources.size() ? sources[context] : std::string();
            reported.line = line + 1;
            // The callback gets UTF-8, whereas `lastError` above is in the ANSI code page.
            reported.text = Narrow(description.c_str(), -1, CP_UTF8);
            if (reported.text.empty())
                reported.text = std::string("error ") + number;
            report(reported);
        }
    }

    // Gives back the references taken in Add. Close calls it once the engine is closed, as a
    // running engine could still ask for the objects.
    void ReleaseObjects()
    {
        for (auto& entry : objects)
            entry.second->Release();
        objects.clear();
    }

    // Each pointer stands for one reference, which ReleaseObjects gives back.
    std::vector<std::pair<std::wstring, IDispatch*>> objects;
    std::string lastError;
    std::vector<std::string> sources;  // by source context
    std::function<void(const ScriptError&)> report;

private:
    // The first reference is the creator's, dropped in ScriptHost::Close.
    LONG m_references = 1;
    // The cast picks one of the two bases, as a Site converts to IUnknown along two paths.
    NoObjectsPolicy m_policy{static_cast<IActiveScriptSite*>(this)};
};

ScriptHost::ScriptHost() = default;

ScriptHost::~ScriptHost()
{
    Close();
}

bool ScriptHost::Start()
{
    // A restart drops the old site with its objects and error callback, so AddObject and OnError
    // have to follow each Start.
    Close();
    HRESULT status = CoCreateInstance(kClsidJScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                      reinterpret_cast<void**>(&m_engine));
    if (FAILED(status)) {
        m_lastError = "no JScript engine: " + std::to_string(status);
        return false;
    }
    m_site = new Site;
    // Takes index 0 for code without a source, so that blocks of a page get contexts from 1.
    m_site->sources.emplace_back();
    // Untrusted scripts: the engine asks the site's policy before it
    // creates any object for them.
    IObjectSafety* safety = nullptr;
    bool safe = SUCCEEDED(m_engine->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)));
    if (safe) {
        const DWORD options = INTERFACESAFE_FOR_UNTRUSTED_DATA | INTERFACE_USES_DISPEX | INTERFACE_USES_SECURITY_MANAGER;
        safe = SUCCEEDED(safety->SetInterfaceSafetyOptions(IID_IActiveScriptParse, options, options));
        safety->Release();
    }
    // The steps run in this order and stop at the first failure. An engine that does not accept
    // the options above is not used at all. Close then undoes whatever was reached and leaves
    // `m_lastError` as set here.
    if (!safe || FAILED(m_engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&m_parse))) ||
        FAILED(m_parse->InitNew()) || FAILED(m_engine->SetScriptSite(m_site)) ||
        FAILED(m_engine->SetScriptState(SCRIPTSTATE_CONNECTED))) {
        m_lastError = "the JScript engine did not start";
        Close();
        return false;
    }
    return true;
}

bool ScriptHost::AddObject(const std::wstring& name, IDispatch* object)
{
    return Add(name, object, SCRIPTITEM_ISVISIBLE);
}

bool ScriptHost::AddGlobalObject(const std::wstring& name, IDispatch* object)
{
    return Add(name, object, SCRIPTITEM_ISVISIBLE | SCRIPTITEM_GLOBALMEMBERS);
}

void ScriptHost::OnError(std::function<void(const ScriptError&)> report)
{
    // The callback lives in the site, so before Start there is nowhere to keep it and the call has
    // no effect.
    if (m_site)
        m_site->report = std::move(report);
}

bool ScriptHost::Add(const std::wstring& name, IDispatch* object, DWORD flags)
{
    if (!m_engine || !object)
        return false;
    object->AddRef();
    // Listed before the engine hears of the name, since it may call GetItemInfo from within
    // AddNamedItem. If that fails, the entry and its reference stay until Close.
    m_site->objects.emplace_back(name, object);
    if (FAILED(m_engine->AddNamedItem(name.c_str(), flags))) {
        m_lastError = "AddNamedItem failed";
        return false;
    }
    return true;
}

// The one way in for statements, blocks and expressions. The context does double duty: it names
// the source in error reports and, when above 0, selects UTF-8 for the code.
bool ScriptHost::Parse(const std::string& code, DWORD flags, VARIANT* value, DWORD context, ULONG firstLine)
{
    if (!m_parse) {
        m_lastError = "no engine";
        return false;
    }
    // Errors of event handlers land here as well, between runs; an old one must not be taken for
    // the cause of this failure.
    m_site->lastError.clear();
    EXCEPINFO exception = {};
    // Blocks of a page (a context above 0) are UTF-8.
    std::wstring wide = Wide(code, context ? CP_UTF8 : CP_ACP);
    HRESULT status = m_parse->ParseScriptText(wide.c_str(), nullptr, nullptr, nullptr, context, firstLine, flags,
                                              value, &exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(status)) {
        // The site's text has the line and description and is preferred; the bare status is left
        // for failures that never reached OnScriptError.
        m_lastError = m_site->lastError.empty() ? "script failed: " + std::to_string(status) : m_site->lastError;
        return false;
    }
    return true;
}

bool ScriptHost::Run(const std::string& code)
{
    return Parse(code, 0, nullptr, 0, 0);
}

bool ScriptHost::RunBlock(const std::string& code, const std::string& source, unsigned firstLine)
{
    if (!m_site)
        return Parse(code, 0, nullptr, 0, 0);
    // Names are only added while the engine lives: a function defined in a block may fail long
    // after it, and its context must still find the right entry.
    m_site->sources.push_back(source);
    DWORD context = static_cast<DWORD>(m_site->sources.size() - 1);
    // From lines counted from 1 to the engine's, counted from 0: 5 becomes 4, and 0 stays 0.
    return Parse(code, SCRIPTTEXT_ISVISIBLE, nullptr, context, firstLine > 0 ? firstLine - 1 : 0);
}

// Looks the name up on the engine's global object and invokes it as a method. The function's
// return value is discarded, and a failure leaves only its status in `m_lastError`.
bool ScriptHost::CallFunction(const std::wstring& name, DISPPARAMS* arguments)
{
    if (!m_engine) {
        m_lastError = "no engine";
        return false;
    }
    IDispatch* global = nullptr;
    if (FAILED(m_engine->GetScriptDispatch(nullptr, &global)) || !global) {
        m_lastError = "no script dispatch";
        return false;
    }
    LPOLESTR names[] = {const_cast<LPOLESTR>(name.c_str())};
    DISPID id = DISPID_UNKNOWN;
    HRESULT status = global->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(status)) {
        EXCEPINFO exception = {};
        status = global->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, arguments, nullptr, &exception,
                                nullptr);
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
    }
    global->Release();
    if (FAILED(status))
        m_lastError = "the call failed: " + std::to_string(status);
    return SUCCEEDED(status);
}

bool ScriptHost::Evaluate(const std::string& expression, VARIANT* value)
{
    // Set first, so that the caller may clear the value even when Parse fails before touching it.
    // After success the caller owns what it holds.
    VariantInit(value);
    return Parse(expression, SCRIPTTEXT_ISEXPRESSION, value, 0, 0);
}

bool ScriptHost::EvaluateText(const std::string& expression, std::string& text)
{
    VARIANT value;
    // The script converts the value itself: for "1 + 2" the engine evaluates "String(1 + 2)" and
    // returns the text "3".
    if (!Evaluate("String(" + expression + ")", &value))
        return false;
    bool ok = value.vt == VT_BSTR;
    // The string's own length is passed, so text after an embedded null is kept.
    text = ok ? Narrow(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal))) : std::string();
    VariantClear(&value);
    if (!ok)
        m_lastError = "the expression gave no text";
    return ok;
}

// The order matters: the engine is closed while the site and the objects are still there for it to
// call, then its interfaces go, and the host's references last. The pointers end up null, so a
// second call, as from the destructor, does nothing.
void ScriptHost::Close()
{
    if (m_engine)
        m_engine->Close();
    if (m_parse)
        m_parse->Release();
    if (m_engine)
        m_engine->Release();
    m_parse = nullptr;
    m_engine = nullptr;
    if (m_site) {
        m_site->ReleaseObjects();
        // Only the host's own reference; the site lasts as long as someone else still holds one.
        m_site->Release();
        m_site = nullptr;
    }
}

// Defines the engine interfaces' identifiers here: the import library lacks some.
#include <initguid.h>

#include "script_host.h"

#include <oleauto.h>

#include <vector>

namespace {

// {F414C260-6AC0-11CF-B6D1-00AA00BBBB58}
const CLSID kClsidJScript = {0xf414c260, 0x6ac0, 0x11cf, {0xb6, 0xd1, 0x00, 0xaa, 0x00, 0xbb, 0xbb, 0x58}};

std::wstring Wide(const std::string& text)
{
    int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}

std::string Narrow(const wchar_t* text, int units = -1)
{
    if (!text)
        return std::string();
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, units, &narrow[0], bytes, nullptr, nullptr);
    if (units < 0 && !narrow.empty())
        narrow.pop_back();
    return narrow;
}

}  // namespace

class ScriptHost::Site final : public IActiveScriptSite {
public:
    virtual ~Site() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IActiveScriptSite)) {
            *object = static_cast<IActiveScriptSite*>(this);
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
    HRESULT STDMETHODCALLTYPE GetLCID(LCID* locale) override
    {
        *locale = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);
        return S_OK;
    }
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
    HRESULT STDMETHODCALLTYPE OnScriptError(IActiveScriptError* error) override
    {
        EXCEPINFO info = {};
        error->GetExceptionInfo(&info);
        if (info.pfnDeferredFillIn)
            info.pfnDeferredFillIn(&info);
        DWORD context = 0;
        ULONG line = 0;
        LONG column = 0;
        error->GetSourcePosition(&context, &line, &column);
        char number[32];
        wsprintfA(number, "%08lX", static_cast<unsigned long>(info.scode));
        lastError = "line " + std::to_string(line + 1) + ": " + Narrow(info.bstrDescription) + " (" + number + ")";
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnEnterScript() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnLeaveScript() override { return S_OK; }

    void ReleaseObjects()
    {
        for (auto& entry : objects)
            entry.second->Release();
        objects.clear();
    }

    std::vector<std::pair<std::wstring, IDispatch*>> objects;
    std::string lastError;

private:
    LONG m_references = 1;
};

ScriptHost::ScriptHost() = default;

ScriptHost::~ScriptHost()
{
    Close();
}

bool ScriptHost::Start()
{
    Close();
    HRESULT status = CoCreateInstance(kClsidJScript, nullptr, CLSCTX_INPROC_SERVER, IID_IActiveScript,
                                      reinterpret_cast<void**>(&m_engine));
    if (FAILED(status)) {
        m_lastError = "no JScript engine: " + std::to_string(status);
        return false;
    }
    m_site = new Site;
    if (FAILED(m_engine->QueryInterface(IID_IActiveScriptParse, reinterpret_cast<void**>(&m_parse))) ||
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
    if (!m_engine || !object)
        return false;
    object->AddRef();
    m_site->objects.emplace_back(name, object);
    if (FAILED(m_engine->AddNamedItem(name.c_str(), SCRIPTITEM_ISVISIBLE))) {
        m_lastError = "AddNamedItem failed";
        return false;
    }
    return true;
}

bool ScriptHost::Parse(const std::string& code, DWORD flags, VARIANT* value)
{
    if (!m_parse) {
        m_lastError = "no engine";
        return false;
    }
    m_site->lastError.clear();
    EXCEPINFO exception = {};
    std::wstring wide = Wide(code);
    HRESULT status =
        m_parse->ParseScriptText(wide.c_str(), nullptr, nullptr, nullptr, 0, 0, flags, value, &exception);
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    if (FAILED(status)) {
        m_lastError = m_site->lastError.empty() ? "script failed: " + std::to_string(status) : m_site->lastError;
        return false;
    }
    return true;
}

bool ScriptHost::Run(const std::string& code)
{
    return Parse(code, 0, nullptr);
}

bool ScriptHost::Evaluate(const std::string& expression, VARIANT* value)
{
    VariantInit(value);
    return Parse(expression, SCRIPTTEXT_ISEXPRESSION, value);
}

bool ScriptHost::EvaluateText(const std::string& expression, std::string& text)
{
    VARIANT value;
    if (!Evaluate("String(" + expression + ")", &value))
        return false;
    bool ok = value.vt == VT_BSTR;
    text = ok ? Narrow(value.bstrVal, static_cast<int>(SysStringLen(value.bstrVal))) : std::string();
    VariantClear(&value);
    if (!ok)
        m_lastError = "the expression gave no text";
    return ok;
}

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
        m_site->Release();
        m_site = nullptr;
    }
}

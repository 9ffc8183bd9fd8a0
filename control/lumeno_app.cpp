// The control module: its process-wide objects in their order, the
// application's profile and the module's exports.
#include "lumeno_app.h"

#include "browser_utils.h"
#include "lm_ctrl.h"
#include "lumeno_prop_page.h"
#include "lumeno_registry.h"
#include "ole_registration.h"

#include <comcat.h>
#include <objsafe.h>
#include <olectl.h>

const char kProfileKey[] = "Software\\Tervano\\Lumeno\\ActiveX\\Lumeno";

namespace {

const char kPrinting[] = "Printing";
const char kOptionsKey[] = "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM\\Options";
// Pairs of MIME type and description. Registering and unregistering both walk this table, so a
// type added here is also removed again.
const char* const kMimeTypes[][2] = {{"application/lumeno", "Lumeno Graphics Files"},
                                     {"image/cgm;Version=4;ProfileId=WebCGM", "Computer Graphics Metafile"},
                                     {"image/cgm", "Computer Graphics Metafile"},
                                     {"image/x-cgm", "Computer Graphics Metafile"}};
// Pairs of value name and default. Numbers are kept as text too, because WriteOption stores REG_SZ
// only.
const char* const kOptionDefaults[][2] = {{"LogFileSize", "100"}, {"Errorlevel", "0"},    {"Picture", "1"},
                                          {"Display", "None"},    {"ShowErrors", "False"}, {"LogFilter", "1"},
                                          {"ShowOptionsDlg", "1"}};

// RegGetString deals in text only, so the default makes the trip as text as well: 500 becomes
// "500" and atoi turns it back into 500. Stored text that does not start with a number reads as 0,
// not as the default.
int ProfileInt(const char* name, int defaultValue)
{
    char text[32];
    char fallback[32];
    wsprintfA(fallback, "%d", defaultValue);
    RegGetString(kPrinting, name, fallback, text, sizeof text, kProfileKey, HKEY_CURRENT_USER);
    return atoi(text);
}

// A stored value that needs more than 1024 bytes with its zero is not cut: RegGetString then
// returns the default instead.
CString ProfileString(const char* name, const CString& defaultValue)
{
    char text[1024];
    RegGetString(kPrinting, name, defaultValue, text, sizeof text, kProfileKey, HKEY_CURRENT_USER);
    return text;
}

// Creates the section on first use. If the key can be neither opened nor created, the value is
// dropped without a report.
void WriteProfile(const char* name, const char* value)
{
    HKEY key = RegCreateKeyPath(HKEY_CURRENT_USER, (CString(kProfileKey) + "\\" + kPrinting), true);
    if (!key)
        return;
    // The size counts the terminating zero, which belongs to REG_SZ data.
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(strlen(value) + 1));
    RegCloseKey(key);
}

void WriteProfileInt(const char* name, long value)
{
    char text[32];
    wsprintfA(text, "%ld", value);
    WriteProfile(name, text);
}

bool WriteOption(HKEY key, const char* name, const char* value)
{
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          static_cast<DWORD>(strlen(value) + 1)) == ERROR_SUCCESS;
}

// The process-wide objects, built in this order when the module loads.
CLumenoApp theApp;
// The exports below never name the two factories; they reach them through the static functions of
// COleObjectFactory. Both must therefore exist as objects before the first export is called.
CLmCtrl::CLmCtrlFactory theControlFactory;
CLmPropPage::CLmPropPageFactory thePageFactory;

}  // namespace

CLumenoApp::CLumenoApp() = default;

bool CLumenoApp::InitInstance()
{
    SetImportBusy(0);
    m_margins = RECT{0, 0, 0, 0};
    CString header;
    CString footer;
    // The texts from the resources are only defaults: they apply when the user's profile holds no
    // header or footer.
    header.LoadString(13001);
    footer.LoadString(13002);
    m_margins.left = ProfileInt("MarginLeft", 500);
    m_margins.top = ProfileInt("MarginTop", 500);
    m_margins.right = ProfileInt("MarginRight", 500);
    m_margins.bottom = ProfileInt("MarginBottom", 500);
    m_header = ProfileString("Header", header);
    m_footer = ProfileString("Footer", footer);
    m_toolbarPlacement = 0;
    return true;
}

// Writes back the same six names that InitInstance reads, so a name changed in one must change in
// the other. The values go out even if nothing was altered, which turns defaults into stored
// settings.
void CLumenoApp::ExitInstance()
{
    WriteProfileInt("MarginLeft", m_margins.left);
    WriteProfileInt("MarginTop", m_margins.top);
    WriteProfileInt("MarginRight", m_margins.right);
    WriteProfileInt("MarginBottom", m_margins.bottom);
    WriteProfile("Header", m_header);
    WriteProfile("Footer", m_footer);
}

CLmCtrl::CLmCtrlFactory::CLmCtrlFactory()
    : COleObjectFactory(CLSID_Lumeno, "LUMENO.LumenoCtrl.1", []() -> IUnknown* {
          // A failed allocation gives null here instead of an exception. The cast names IOleObject
          // as the base through which the control is handed out as IUnknown.
          auto* control = new (std::nothrow) CLmCtrl;
          return control ? static_cast<IOleObject*>(control) : nullptr;
      })
{
}

// The result comes from registering or unregistering the class alone. Categories, file type, MIME
// types and options are extra steps whose failure does not change it.
bool CLmCtrl::CLmCtrlFactory::UpdateRegistry(bool reg)
{
    // Registration runs without a control, often in a process of its own.
    HRESULT com = CoInitialize(nullptr);
    bool result;
    if (reg) {
        result = AfxOleRegisterControlClass(CLSID_Lumeno, GetProgID(), "Lumeno Control", 1, 0x20191, LIBID_LUMENOLib,
                                            1, 0);
        // The category has to exist before a class can be listed in it, so the second call depends
        // on the first.
        if (CreateComponentCategory(CATID_SafeForScripting, L"Controls that are safely scriptable"))
            RegisterClsidInCategory(CLSID_Lumeno, CATID_SafeForScripting);
        if (CreateComponentCategory(CATID_SafeForInitializing, L"Controls safely initializable from persistent data"))
            RegisterClsidInCategory(CLSID_Lumeno, CATID_SafeForInitializing);
        // Room for the 38 characters of a GUID in braces and the terminating zero.
        char clsid[39];
        if (AfxGuidText(CLSID_Lumeno, clsid)) {
            RegisterFileType(".cgm", "Lumeno.cgm", "image/cgm");
            // The shell replaces %1 with the path of the file being opened, here and in the DDE
            // command below.
            CString command = GetBrowserCommand() + " %1";
            RegSetClassesString(HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\Command", nullptr, command);
            RegSetClassesString(HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec", nullptr,
                                "\"file://%1\",,-1,,,,,");
            RegSetClassesString(HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec\\Application", nullptr,
                                "IExplore");
            RegSetClassesString(HKEY_CLASSES_ROOT, "Lumeno.cgm\\shell\\open\\ddeexec\\Topic", nullptr,
                                "WWW_OpenURL");
            for (const auto& type : kMimeTypes)
                RegisterMimeType(type[0], clsid, ".cgm", type[1]);
            // The options lie under HKEY_LOCAL_MACHINE, so writing them needs rights that an
            // ordinary user may lack; without the key they are skipped.
            HKEY options = RegCreateKeyPath(HKEY_LOCAL_MACHINE, kOptionsKey, true);
            if (options) {
                // This also runs when the key already exists: registering again resets these seven
                // options to their defaults and leaves other values in the key alone.
                for (const auto& option : kOptionDefaults)
                    WriteOption(options, option[0], option[1]);
                RegCloseKey(options);
            }
        }
    } else {
        UnregisterFileType(".cgm");
        for (const auto& type : kMimeTypes)
            UnregisterMimeType(type[0]);
        // Removes the key with everything below it, including values that registration did not
        // write.
        RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kOptionsKey);
        result = AfxOleUnregisterClass(CLSID_Lumeno, GetProgID());
    }
    // Each successful CoInitialize needs its own CoUninitialize, and S_FALSE (already initialized)
    // counts as success. After a failure, such as a thread in another apartment mode, the call
    // must not be balanced.
    if (SUCCEEDED(com))
        CoUninitialize();
    return result;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    try {
        // On detach, reserved is null when the module is unloaded by FreeLibrary and not null when
        // the process ends. In the second case the profile is not written, since other modules may
        // already be gone by then.
        if (reason == DLL_PROCESS_ATTACH)
            theApp.InitInstance();
        else if (reason == DLL_PROCESS_DETACH && !reserved)
            theApp.ExitInstance();
    } catch (...) {
        // No exception may leave DllMain. FALSE on attach makes the load fail; on detach the
        // system ignores the result.
        return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    return COleObjectFactory::GetClassObject(clsid, iid, object);
}

STDAPI DllCanUnloadNow()
{
    // S_OK allows COM to unload the module, S_FALSE keeps it loaded.
    return COleObjectFactory::CanUnloadNow() ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer()
{
    try {
        // The type library goes first; if it fails, no class is registered. An exception from
        // either step is reported as SELFREG_E_CLASS, because COM callers expect an HRESULT.
        if (!AfxOleRegisterTypeLib())
            return SELFREG_E_TYPELIB;
        if (!COleObjectFactory::UpdateRegistryAll(true))
            return SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

STDAPI DllUnregisterServer()
{
    try {
        // Version 1.0 matches the one given when the control class is registered. If this step
        // fails, the classes stay registered.
        if (!AfxOleUnregisterTypeLib(LIBID_LUMENOLib, 1, 0))
            return SELFREG_E_TYPELIB;
        if (!COleObjectFactory::UpdateRegistryAll(false))
            return SELFREG_E_CLASS;
    } catch (...) {
        return SELFREG_E_CLASS;
    }
    return S_OK;
}

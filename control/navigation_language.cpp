#include "navigation_language.h"

#include "resource_module.h"

#include <exception>

namespace {

// "c:\..." or "\\server\share\...": a relative path would be resolved
// against whatever the current directory is.
bool IsAbsolute(const std::string& path)
{
    if (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/'))
        return true;
    return path.size() >= 3 && path[0] == '\\' && path[1] == '\\';
}

}  // namespace

HINSTANCE SelectLanguageModule(LCID locale, const std::string& installPath)
{
    if (PRIMARYLANGID(LANGIDFROMLCID(locale)) != LANG_GERMAN || !IsAbsolute(installPath))
        return nullptr;
    std::string path;
    try {
        path = installPath + (installPath.back() == '\\' ? "" : "\\") + "language\\" + kLanguageLibrary;
    } catch (const std::exception&) {
        return nullptr;  // called while the control takes its site
    }
    // Only its resources are used: mapped as an image resource, none of its
    // code runs and nothing it imports is loaded.
    HINSTANCE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module)
        AfxSetResourceHandle(module);
    return module;
}

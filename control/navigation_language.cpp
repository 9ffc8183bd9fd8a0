#include "navigation_language.h"

#include "resource_module.h"

HINSTANCE SelectLanguageModule(LCID locale, const std::string& installPath)
{
    if (PRIMARYLANGID(LANGIDFROMLCID(locale)) != LANG_GERMAN)
        return nullptr;
    std::string path = installPath;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += "language\\";
    path += kLanguageLibrary;
    HINSTANCE module = LoadLibraryA(path.c_str());
    if (module)
        AfxSetResourceHandle(module);
    return module;
}

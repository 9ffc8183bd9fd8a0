// The user-interface language library: for German-speaking users the
// control's dialogs, menus and strings come from "Lexpack.dll" in the
// folder "language" of the install directory.
#pragma once

#include <string>

#include <windows.h>

inline constexpr char kLanguageLibrary[] = "Lexpack.dll";

// For a locale whose primary language is German, loads the library from
// the absolute installPath for its resources and makes it the resource
// module; the module, or null when nothing was loaded (any other language,
// a relative install path, or no library there).
HINSTANCE SelectLanguageModule(LCID locale, const std::string& installPath);

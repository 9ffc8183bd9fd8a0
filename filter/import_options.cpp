/*
 * Holds the options in force together with the module handle and the Windows version. One pointer
 * leads either to a block that a caller has locked or to a static copy, and adopting and releasing
 * a block must come in pairs around its use. Because releasing saves the contents first, later
 * calls still see the last settings.
 */
#include "filter/import_options.h"

#include <cmath>
#include <cstring>

int32_t g_interfaceVersion = 0;

namespace {
ImportOptions g_keptOptions{};
ImportOptions* g_currentOptions = &g_keptOptions;

HINSTANCE g_module = nullptr;
OSVERSIONINFOA g_windowsVersion{};
}

ImportOptions* CurrentOptions() { return g_currentOptions; }

void AdoptOptions(ImportOptions* locked) { g_currentOptions = locked ? locked : &g_keptOptions; }

void ReleaseOptions()
{
    // With nothing adopted, source and target would be the same memory, which memcpy does not
    // allow.
    if (g_currentOptions != &g_keptOptions)
        std::memcpy(&g_keptOptions, g_currentOptions, sizeof g_keptOptions);
    g_currentOptions = &g_keptOptions;
}

bool ImportIsUnattended(const ImportOptions& options)
{
    return options.Display != DisplayAll && options.Display != DisplayProgress && options.ShowErrors == 0;
}

// Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The negated test also sends a NaN to 0.
BYTE ColourComponentByte(float component)
{
    // The block may hold any registry number; a component above 1 would
    // spill into the neighbouring byte of the COLORREF.
    if (!(component > 0.0f))
        return 0;
    if (component >= 1.0f)
        return 255;
    return static_cast<BYTE>(component * 255.0f + 0.5f);
}

COLORREF BackgroundColorRef(const ImportOptions& options)
{
    return RGB(ColourComponentByte(options.BackGroundRed), ColourComponentByte(options.BackGroundGreen),
               ColourComponentByte(options.BackGroundBlue));
}

void FilterAttach(HINSTANCE instance)
{
    g_module = instance;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    static_assert(sizeof(OSVERSIONINFOA) == 148);
    // A failed call leaves the record as it was, all zero at first, for which FilterOnNtPlatform
    // answers false.
    if (GetVersionExA(&version))
        g_windowsVersion = version;
}

HINSTANCE FilterModule() { return g_module; }

const OSVERSIONINFOA& FilterWindowsVersion() { return g_windowsVersion; }

bool FilterOnNtPlatform() { return g_windowsVersion.dwPlatformId == VER_PLATFORM_WIN32_NT; }

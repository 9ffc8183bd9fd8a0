// The process-wide state that follows the options block the filter last saw.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "output/gdi/options_block.h"

// --- Current options -------------------------------------------------------
// Reads go either to a block that an export holds locked right now, or to the
// filter's own copy of the block last seen; never to a block that was unlocked
// or freed.

// The options in force; never null (all zero before any block was seen).
ImportOptions* CurrentOptions();
// Makes a block that the caller keeps locked the current options.
void AdoptOptions(ImportOptions* locked);
// Copies the current options into the filter's copy and points there; call
// before the adopted block is unlocked or freed.
void ReleaseOptions();

// True when an import with these options has nobody to answer a message box:
// no progress window (Display 2 or 3) and no error summary wanted.
bool ImportIsUnattended(const ImportOptions& options);

// One background component (0..1 in the block, unchecked) as a COLORREF byte.
BYTE ColourComponentByte(float component);
// The substitute background colour of the block as 0x00BBGGRR.
COLORREF BackgroundColorRef(const ImportOptions& options);

// --- Module state ------------------------------------------------------------

// Records the module that holds the dialogs and strings and the Windows
// version; DllMain calls it on every notification.
void FilterAttach(HINSTANCE instance);
HINSTANCE FilterModule();
const OSVERSIONINFOA& FilterWindowsVersion();
bool FilterOnNtPlatform();

// Interface version recorded by the last GetFilterInfo (1 is recorded as 2;
// 0 before any call).
extern int32_t g_interfaceVersion;

// The import options as the control keeps them in the registry: the
// filter's options block, the values the options sheet reads and writes
// under the control's key, and the string value helpers beneath them.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "output/gdi/options_block.h"

// The fixed key of the three stores, under HKEY_LOCAL_MACHINE.
inline constexpr char kImportOptionsKey[] = "SOFTWARE\\Tervano\\Lumeno\\ActiveX\\Import\\CGM";
// The current options, which the filter reads at every import.
inline constexpr char kCurrentOptionsSubkey[] = "Options";
// The user's own defaults.
inline constexpr char kUserDefaultSubkey[] = "Options\\Default";
// Values of ShowOptionsDialog.
inline constexpr int32_t kOptionsDialogAlways = 0;
inline constexpr int32_t kOptionsDialogNever = 1;
inline constexpr int32_t kOptionsDialogRequested = 2;
// How many values SaveImportOptions writes.
inline constexpr int kWrittenOptionCount = 42;

// Fills every registry-backed field from the subkey of the fixed key; with
// no subkey every option takes its default. Other fields keep their value.
void LoadImportOptions(ImportOptions* options, const char* subkey);
// Writes the 42 values of the record to the subkey.
void SaveImportOptions(const ImportOptions* options, const char* subkey);

// Writes one REG_SZ value, creating the keys it needs; 0, or -1 when a key
// cannot be opened or created or the value cannot be written.
int WriteOptionString(const char* name, const char* text, const char* subkey);
// Reads one value into buffer (size bytes, zero included), or the default
// when it is missing or does not fit; with no subkey the default. 0, or -1
// when a key cannot be opened.
int ReadOptionString(const char* name, const char* defaultText, char* buffer, size_t size, const char* subkey);

// Exports of the options block and the registry store (ordinals in
// Gravfilt.def). Windows API calling convention, bound by name.
#pragma once
#include <windows.h>

#include <cstdint>

// Ini name that makes GetFilterInfo fill the block.
extern const char FilterIniName[];
// SetFilterPref's answer for a name it does not accept.
constexpr int32_t FilterPrefUnknownName = 5556;
// GetFilterInfo's answer for a version other than 1 and 2 with flag 0x20000.
constexpr int32_t FilterInfoOtherVersion = 0x20008;

extern "C" {
int32_t WINAPI GetFilterInfo(int16_t version, const char* iniName, HGLOBAL* options, uint32_t flags);
int32_t WINAPI GetFilterPref(HINSTANCE instance, HWND parent, HGLOBAL options, uint32_t flags);
int32_t WINAPI SetFilterPref(HGLOBAL options, const char* name, const char* value, int32_t size, int32_t type);
int32_t WINAPI SetICGMReg(const char* keyPath);
}

// Locks a host block of at least the options' size; null for a null handle,
// a block too small or one that cannot be locked.
struct ImportOptions;
ImportOptions* LockHostOptions(HGLOBAL block);

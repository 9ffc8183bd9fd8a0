// The host callback table and its registration export; the progress step
// fires kind 1, the metafile driver the others.
#pragma once
#include <windows.h>

#include <cstdint>

// CixCallback: C calling convention, data first and the user value last.
using CixCallback = int32_t(__cdecl*)(void* data, const void* first, const void* second, int32_t user);

struct CixCallbackSlot {
    CixCallback function;
    int32_t user;
};

constexpr int CixCallbackKinds = 16;
// CixCallbackTable, in kind order 1 to 8, 10 to 15, 101, 102.
extern CixCallbackSlot g_cixCallbacks[CixCallbackKinds];

// Slot of a kind, or -1 for a kind outside the table.
int CixSlotOfKind(int32_t kind);
// The registered slot of a kind, or null when none is registered.
const CixCallbackSlot* CixRegistered(int32_t kind);
// Calls the host function of a kind with its user value; its answer, or 0
// when none is registered. A structured data read the host left open in
// the callback is ended when it returns.
int32_t CixFire(int32_t kind, void* data, const void* first, const void* second);

extern "C" {
// 0, or -1 for a kind outside the table; a null function unregisters.
int32_t WINAPI CIX_RegisterCallback(int32_t kind, CixCallback function, int32_t user);
}

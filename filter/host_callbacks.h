// The host callback table; the progress step fires kind 1.
#pragma once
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

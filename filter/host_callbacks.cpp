/*
 * Keeps one host function per callback kind and calls it on request. Registration, lookup and
 * firing share CixSlotOfKind, so they agree on which kinds exist.
 */
#include "filter/host_callbacks.h"

#include "filter/sdr_decode.h"

CixCallbackSlot g_cixCallbacks[CixCallbackKinds] = {};

// Packs the kinds into slots 0 to 15 without gaps: 8 gives 7, 10 gives 8, 15 gives 13, while 9 has
// no slot and gives -1.
int CixSlotOfKind(int32_t kind)
{
    if (kind >= 1 && kind <= 8)
        return kind - 1;
    if (kind >= 10 && kind <= 15)
        return kind - 2;
    if (kind == 101)
        return 14;
    if (kind == 102)
        return 15;
    return -1;
}

const CixCallbackSlot* CixRegistered(int32_t kind)
{
    int slot = CixSlotOfKind(kind);
    if (slot < 0 || !g_cixCallbacks[slot].function)
        return nullptr;
    return &g_cixCallbacks[slot];
}

int32_t CixFire(int32_t kind, void* data, const void* first, const void* second)
{
    const CixCallbackSlot* slot = CixRegistered(kind);
    if (!slot)
        return 0;
    const int32_t answer = slot->function(data, first, second, slot->user);
    // The record's bytes live only during the call, and the interpreter must
    // go on reading the file, not the record.
    CixEndSdrDecode();
    return answer;
}

extern "C" int32_t WINAPI CIX_RegisterCallback(int32_t kind, CixCallback function, int32_t user)
{
    const int slot = CixSlotOfKind(kind);
    if (slot < 0)
        return -1;
    // Unregistering also clears the user value.
    g_cixCallbacks[slot] = {function, function ? user : 0};
    return 0;
}

#include "host_callbacks.h"

CixCallbackSlot g_cixCallbacks[CixCallbackKinds] = {};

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

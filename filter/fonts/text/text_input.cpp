/*
 * Keeps one shared element state and one entry table, handed out by pointer.
 */
#include "fonts/text/text_input.h"

TextElementState* textElementState()
{
    static TextElementState state;
    return &state;
}

TextLayerEntries* textLayerEntries()
{
    static TextLayerEntries entries{};
    return &entries;
}

// Interim forms of the outline-font side of the text layer, until the
// outline-font text arrives: no outline font is known, so what the driver
// cannot draw is not drawn.
#include "text/text_metrics.h"
#include "text/text_pieces.h"

void txtDrawPieceOutline(TextPiece*) {}

void txtFlushPieces() { txtFreePieces(); }

int txtOutlineExtent(float* out, const char*, const TextAttributeRecord*)
{
    out[0] = out[1] = 0.0f;
    return -2;
}

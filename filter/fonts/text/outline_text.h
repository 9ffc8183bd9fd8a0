// Outline-font text: the text layer's drawing with the single-file font
// library (txtDrawPieceOutline, txtFlushPieces and txtOutlineExtent are
// declared with the text layer).
#pragma once
#include <cstdint>

struct TextPiece;

// Font, height, spacing and expansion of the piece; sets the outline scale.
void txtSelectOutlineFont(TextPiece* piece);
// The piece's attributes become the current text record; glyph lines and
// fills take its colour.
void txtApplyPieceAttributes(TextPiece* piece);
// All queued pieces as one text: 0, or -1 after a font library refusal.
int txtDrawOutlineText();
// Glyph sink of the single-file font library (a GlyphSink).
int txtGlyphOutline(int opcode, int32_t count, int16_t* coordinates, int kind, int strokeFlag, int depth);

// Text pieces and text routing: TEXT, RESTRICTED TEXT and APPEND TEXT chunks
// go to the driver's text entries or are queued as pieces, laid out as one
// text (fitted, aligned) and drawn piece by piece: by the driver as a whole
// string, one character at a time, or with the outline-font library.
#pragma once
#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

struct TextFrame;

struct TextPiece {
    char* text;       // owned, zero-terminated
    int32_t length;
    float x, y;       // device reference point
    float width, height;
    TextAttributeRecord attributes;   // owns its copy of the score list
    TextFrame* frame;                 // owned
    float restrictedWidth, restrictedHeight;
};

// The layer's part of the instance record.
struct TextLayerState {
    TextPiece** pieces;
    int32_t count;
    float totalWidth;
    float totalHeight;
};
TextLayerState* textLayerState();

int txtTextString(DevicePoint point, const char* text, int32_t length, int32_t final, int* status);
int txtRestrictedTextString(DevicePoint point, const char* text, int32_t length, int32_t final, int* status);
int txtAppendTextString(const char* text, int32_t length, int32_t final, int* status);
// 0, or -68 when the piece or its frame cannot be made.
int txtQueueString(const char* text, int32_t length, const DevicePoint* point);
// The new last piece, or null when memory ran out (nothing is queued then).
TextPiece* txtAddPiece(const char* text, int32_t length, const DevicePoint* point);
void txtFreePieces();
// to gets its own copy of from's score list (none for a count of 0).
void txtCopyScores(TextAttributeRecord& to, const TextAttributeRecord& from);
void txtFinishText(int* status);

// Registers the entries with the text element handlers.
void installTextLayer();

// Horizontal path: right or left.
inline bool txtHorizontalPath(int32_t path) { return path != 2 && path != 3; }

// Outline-font library side (drawn when the driver cannot): piece by piece,
// and all queued pieces without a driver text entry.
void txtDrawPieceOutline(TextPiece* piece);
void txtFlushPieces();
// Registers the font library with the output layer's font services.
void installOutlineText();

// Class 0: metafile, picture and bracket delimiters.
#pragma once
#include <cstdint>

struct FillAttributeRecord;
struct EdgeAttributeRecord;

// Names are read and handed on in chunks of this many bytes.
constexpr int PictureNameChunk = 16384;

// The class-0 handler.
void rsxdlm(int* result);

// What every BEGIN PICTURE starts from: the metafile-level precisions and
// the metafile default attributes.
void beginPictureStart();
// The driver's BEGIN PICTURE delimiter with the picture name (or none).
void notifyPictureName(const char* name);

// The delimiters' driver entries.
using ProtectionRegionEntry = int (*)(void* user, int32_t index, int* status);
using PlainEntry = int (*)(void* user, int* status);
// The fill and edge records last sent.
using BeginFigureEntry = int (*)(void* user, const FillAttributeRecord* fill, const EdgeAttributeRecord* edge,
                                 int* status);
using EndPictureEntry = int (*)(void* user, int one, int minusOne, int* status);
using BeginApsEntry = int (*)(void* user, const char* id, int32_t idLength, const char* type, int32_t typeLength,
                              int32_t inheritance, int* status);
using ApsBodyEntry = int (*)(void* user);

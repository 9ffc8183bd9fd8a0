// Class 0: metafile, picture and bracket delimiters.
#pragma once
#include <cstdint>

#include "interpreter/records/driver_table.h"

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

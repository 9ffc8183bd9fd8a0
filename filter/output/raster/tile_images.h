// JPEG and PNG tiles through libjpeg and libpng: the tile's data goes to a
// temporary file, the decoder writes raw rows of 8-bit red, green, blue
// triples (top row first) to a second one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// A new empty temporary file ("tmp" prefix, in the temporary folder); false
// when none can be made.
bool makeTempFile(std::string* path);

// fopen(path, "wb"), except that a file that is already empty (a new
// temporary file) is not truncated: on some file systems a file truncated
// to 0 and written anew is written out to disk when it is closed, which
// makes its close and its deletion wait for the disk.
FILE* openForWriting(const char* path);

// Opens a file for writing (as openForWriting) or reading ("rb") with a
// buffer of many raw rows: through the C library's small default buffer,
// every few rows (or every few kilobytes the decoders read) would be a
// system call.
FILE* openBuffered(const char* path, bool forWriting);

// Decodes the JPEG file into the raw file. Always 0 (failures print a
// message); *rowBytes is 0 unless every row was written. Images whose raw
// rows would pass maxBytes are refused before decoding.
int readJpegTile(const char* jpegPath, const char* rawPath, int32_t* rowBytes, int64_t maxBytes);

// The same for PNG: any bit depth, colour type and interlace become 8-bit
// RGB rows. 0, or 1 on failure (*rowBytes then 0).
int readPngTile(const char* pngPath, const char* rawPath, int32_t* rowBytes, int64_t maxBytes);

// The PNG file of a tile's data: the signature, an IHDR of width x height
// 8-bit RGB unless the data starts with one, then the data. false when the
// file cannot be written.
bool writePngTileFile(const char* path, const uint8_t* data, size_t bytes, uint32_t width, uint32_t height);

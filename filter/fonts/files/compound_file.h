// Reader of the CompoundFontFile "gravfilt.fnt": one open container per
// process, members opened by base name (case ignored) and read like files.
#pragma once
#include <cstdint>

#include "fonts/files/olf_format.h"

struct CompoundFileEntry {
    int32_t offset;                     // absolute offset of the first byte
    int32_t size;
    char name[olf::compound::NameSize + 1];   // always terminated in memory
};

// Opens the container (path none: the remembered one) and reads its
// directory. 0 at once when already open. With directory given: the member
// count and the directory; else 0. -1 on failure.
int kqr_cfInit(const char* path, const CompoundFileEntry** directory);
// Closes the container and forgets its directory. 0.
int kqr_cfExit();
// Member named by the base name of path; its handle (0xFF00 | index) or -1.
int32_t cfopen(const char* path);
// Up to n bytes from the member's position: the count, 0 on error or at end.
int32_t cfread(int32_t handle, void* buffer, int32_t n);
// Closes the member; its position returns to its first byte. 0.
int cfclose(int32_t handle);
int cfSetVerbose(int flag);
// Shown only when verbose.
void cfMessage(const char* text);

// The end flag of an open member (tests).
int cfAtEnd(int32_t handle);

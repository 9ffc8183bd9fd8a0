// Where each BEGIN PICTURE met so far starts, so pictures can be found again
// by number or by name.
#pragma once
#include <cstdint>

struct PictureDirectoryEntry {
    int32_t offset;       // file offset of the BEGIN PICTURE element
    int32_t counter;      // element counter at that element plus 1
};

struct PictureDirectory {
    int32_t complete;     // never set: the directory only knows what was read
    int32_t count;
    int32_t capacity;
    PictureDirectoryEntry* entries;
};

int recordPictureDirectory(int32_t number, int32_t offset, int32_t counter);
// The offset of picture n, 0 when not yet recorded, -1 without a directory.
int32_t lookupPictureDirectory(int32_t n, int32_t* counter);
int seekPictureNumber(int32_t n);
int seekPictureName(const char* name);
int skipPictures();
void freePictureDirectory();

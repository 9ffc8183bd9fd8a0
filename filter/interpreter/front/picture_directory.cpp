/*
 * Moves the reader to a wanted picture, by number or by name, and keeps a growing list of where
 * pictures begin. A numbered seek jumps straight to a recorded offset when there is one and
 * otherwise reads forward; a named seek rewinds and compares each BEGIN PICTURE name in turn. Both
 * work on the current interpreter context and share its picture and element counters, its
 * pending-header flag and its quiet switch, which is raised while elements are passed over. A
 * header that is passed over has to be closed with endElement before the next one is read.
 */
#include "interpreter/front/picture_directory.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "interpreter/records/errors.h"
#include "interpreter/records/alloc.h"
#include "interpreter/elements/delimiter_elements.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"

namespace {
InterpreterContext& ctx() { return *currentContext(); }

PictureDirectory* directory() { return static_cast<PictureDirectory*>(ctx().pictureDirectory); }

// The next header, or the one already in hand; 0 or the reader's result.
int nextHeader()
{
    // A header read earlier but not yet consumed is handed out once by clearing the flag; reading
    // again would lose that element.
    InterpreterContext& c = ctx();
    if (c.headerPending) {
        c.headerPending = 0;
        return 0;
    }
    return readNextHeader();
}

bool recordCurrentPicture()
{
    // The counter is stored one higher than the present one, and seekPictureNumber takes that one
    // off again: with elementCounter 41 the entry holds 42, and a later seek restores 41.
    InterpreterContext& c = ctx();
    return recordPictureDirectory(c.pictureCounter, c.element.elementStart, c.elementCounter + 1) == 0;
}

// Reads the whole BEGIN PICTURE name; false when the string cannot be read.
bool readPictureName(std::string* name, bool* present)
{
    name->clear();
    *present = false;
    // A long name arrives in chunks. Result 2 means another chunk follows; any other positive
    // result ends the name. Zero on the first chunk is a picture without a name, a success with
    // present left false, while zero on a later chunk is a failure. The text is freed on each
    // path, since append has copied it.
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* text = nullptr;
        int r = ctx().readers->readString(PictureNameChunk, &length, &text, chunk);
        if (r <= 0) {
            kqr_free(text);
            return r == 0 && chunk == 0;
        }
        *present = true;
        if (text && length > 0)
            name->append(text, size_t(length));
        kqr_free(text);
        if (r != 2)
            return true;
    }
}

// The whole name, ignoring case: a request for "ABC" never opens a picture
// named "A", and an empty picture name matches no request.
bool nameMatches(const std::string& pictureName, bool present, const char* wanted)
{
    // A picture without a name is found only by a null or empty request.
    if (!present)
        return !wanted || !*wanted;
    if (!wanted || !*wanted || pictureName.empty())
        return false;
    const size_t n = pictureName.size();
    // With equal lengths established first, the loop can index wanted up to n without passing its
    // end.
    if (std::strlen(wanted) != n)
        return false;
    // tolower is defined only for unsigned char values and EOF, and a plain char with its high bit
    // set may be negative.
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(pictureName[i])) !=
            std::tolower(static_cast<unsigned char>(wanted[i])))
            return false;
    return true;
}

// Elements passed over while seeking were never executed: what they leave
// unread is no error.
int endCurrentElement() { return ctx().readers->endElement(0); }
}

int recordPictureDirectory(int32_t number, int32_t offset, int32_t counter)
{
    InterpreterContext& c = ctx();
    auto* dir = directory();
    if (!dir) {
        dir = static_cast<PictureDirectory*>(kqr_calloc(1, sizeof(PictureDirectory)));
        if (!dir)
            return ErrOutOfMemory;
        dir->entries = static_cast<PictureDirectoryEntry*>(kqr_calloc(2, sizeof(PictureDirectoryEntry)));
        // The new directory is not yet in the context here, so on failure it is freed and the
        // context still has none.
        if (!dir->entries) {
            kqr_free(dir);
            return ErrOutOfMemory;
        }
        dir->capacity = 2;
        c.pictureDirectory = dir;
    }
    // The entries stay free of gaps, so that picture n sits at index n - 1. With three recorded,
    // only number 4 is appended; number 2 met again, or number 6, is ignored and still returns 0.
    if (number != dir->count + 1)
        return 0;
    // After the first two entries, room grows by one at a time: the third picture raises the
    // capacity from 2 to 3.
    if (dir->count == dir->capacity) {
        if (growArray(size_t(dir->capacity) + 1, &dir->entries) != 0)
            return ErrOutOfMemory;
        ++dir->capacity;
    }
    dir->entries[dir->count++] = {offset, counter};
    return 0;
}

int32_t lookupPictureDirectory(int32_t n, int32_t* counter)
{
    auto* dir = directory();
    if (!dir)
        return -1;
    if (n < 1 || n > dir->count)
        return 0;
    *counter = dir->entries[n - 1].counter;
    return dir->entries[n - 1].offset;
}

int seekPictureNumber(int32_t n)
{
    InterpreterContext& c = ctx();
    if (n == c.pictureCounter)
        return 0;
    int32_t counter = 0;
    int32_t offset = lookupPictureDirectory(n, &counter);
    if (offset < 0)
        return -1;
    if (offset > 0) {
        if (!c.stream || std::fseek(c.stream, offset, SEEK_SET) != 0)
            return -22;
        // The picture's BEGIN PICTURE is read again by the element loop.
        c.pictureCounter = n;
        c.elementCounter = counter - 1;
        c.element.byteCounter = offset;
        c.element.headerStart = offset;
        c.element.elementStart = offset;
        // The reader's bit and byte positions belong to the old place in the file, so they start
        // from zero at the new one.
        c.input.endBits = 0;
        c.input.bitPosition = 0;
        c.input.byteCount = 0;
        c.headerPending = 0;
        c.endOfFile = 0;
        c.majorState = MajorBetweenPictures;
        c.minorState = MinorNone;
        return 0;
    }
    // Not met yet: read forward, recording every picture passed.
    c.quiet = 1;
    int result = 0;
    while (c.pictureCounter < n) {
        bool endPicture = false;
        while (!endPicture) {
            if (nextHeader() == -1 || c.element.code == EC_ENDMF) {
                result = -1;
                break;
            }
            if (c.element.code == EC_BEGPIC && !recordCurrentPicture()) {
                result = -1;
                break;
            }
            ++c.elementCounter;
            endPicture = c.element.code == EC_ENDPIC;
            if (endCurrentElement() != 0) {
                result = -1;
                break;
            }
        }
        if (result != 0)
            break;
        ++c.pictureCounter;
    }
    c.quiet = 0;
    return result;
}

int seekPictureName(const char* name)
{
    InterpreterContext& c = ctx();
    int status = 0;
    if (rewindInput(&status) != 0)
        return -22;
    c.headerPending = 0;
    c.quiet = 1;
    for (;;) {
        if (nextHeader() == -1 || c.element.code == EC_ENDMF)
            break;
        if (c.element.code != EC_BEGPIC) {
            ++c.elementCounter;
            if (endCurrentElement() != 0)
                break;
            continue;
        }
        ++c.pictureCounter;
        recordCurrentPicture();
        std::string pictureName;
        bool present = false;
        if (!readPictureName(&pictureName, &present))
            break;
        if (!nameMatches(pictureName, present, name)) {
            ++c.elementCounter;
            if (endCurrentElement() != 0)
                break;
            continue;
        }
        ++c.elementCounter;
        c.quiet = 0;
        // A filtered picture ends the search here with success, before any start-of-picture work
        // is done.
        if (elementFilter(c.element.code) == -1)
            return 0;
        // The name was consumed by the comparison, so the start of the picture, the report of its
        // name and the end of the element are carried out here, in that order. The caller's main
        // loop then goes on with the next element.
        beginPictureStart();
        notifyPictureName(present ? pictureName.c_str() : nullptr);
        endCurrentElement();
        endOfElement();
        return 0;
    }
    c.quiet = 0;
    return -1;
}

int skipPictures()
{
    InterpreterContext& c = ctx();
    // Runs on to the end of the metafile or a read failure, both giving -1; 0 comes back only when
    // the filter stops at a BEGIN PICTURE. Unlike in the two seeks, each picture start met here
    // still reaches the class 0 handler if there is one.
    for (;;) {
        if (nextHeader() == -1 || c.element.code == EC_ENDMF)
            return -1;
        if (c.element.code == EC_BEGPIC) {
            if (elementFilter(c.element.code) == -1)
                return 0;
            ++c.pictureCounter;
            recordCurrentPicture();
            int result = 0;
            if (ClassHandler handler = classHandlers[0])
                handler(&result);
        }
        if (endCurrentElement() != 0)
            return -1;
    }
}

void freePictureDirectory()
{
    InterpreterContext& c = ctx();
    auto* dir = directory();
    if (!dir)
        return;
    kqr_free(dir->entries);
    kqr_free(dir);
    c.pictureDirectory = nullptr;
}

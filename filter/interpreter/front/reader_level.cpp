/*
 * Runs the main loop over a chosen part of a metafile, the descriptor or one picture by number or
 * name, or passes over pictures without interpreting them. Entries that take a context index
 * select that context before anything else and give -1 if that fails. rsxSeekPicture has no index
 * and works on the context already current, so one has to be selected beforehand.
 */
#include "interpreter/front/reader_level.h"

#include "interpreter/loop/element_loop.h"
#include "interpreter/records/errors.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/front/picture_directory.h"

int rsxReadDescriptor(int contextIndex)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -1;
    InterpreterContext& c = *currentContext();
    c.descriptorMode = 1;
    c.pictureCounter = 0;
    return rsxMainLoop();
}

int rsxInterpretPicture(int contextIndex, int32_t n)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -1;
    InterpreterContext& c = *currentContext();
    // Zero or the current picture's number means interpreting from the present position, without a
    // seek.
    if (n != 0 && n != c.pictureCounter) {
        int result = seekPictureNumber(n);
        if (result != 0)
            return result;
    }
    return rsxMainLoop();
}

int rsxInterpretNamed(int contextIndex, const char* name)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -1;
    // No name leaves nothing to interpret, which counts as success.
    if (!name)
        return 0;
    int result = seekPictureName(name);
    if (result != 0)
        return result;
    return rsxMainLoop();
}

int rsxSkip(int contextIndex)
{
    if (selectInterpreterContext(contextIndex) != 0)
        return -1;
    InterpreterContext& c = *currentContext();
    c.quiet = 1;
    skipPictures();
    c.quiet = 0;
    return 0;
}

int rsxSeekPicture(int32_t n, int* status)
{
    InterpreterContext& c = *currentContext();
    *status = 0;
    if (c.pictureCounter == n - 1 && c.headerPending && c.element.code == EC_BEGPIC) {
        c.headerPending = 0;
        c.pictureCounter = n;
        return 0;
    }
    if (c.pictureCounter < n - 1 && c.headerPending && c.element.code == EC_ENDMF) {
        *status = ErrSeekNextPicture;
        return *status;
    }
    // The loop below only reads forward, so an earlier picture needs a return to the start of the
    // input.
    if (c.pictureCounter > n) {
        if (rewindInput(status) != 0)
            return *status;
    }
    for (;;) {
        int header = 0;
        if (c.headerPending)
            c.headerPending = 0;
        else
            header = readNextHeader();
        if (header != 0) {
            vrnError(header);
            *status = header;
            return header;
        }
        if (c.element.code == EC_ENDMF) {
            int ignored = 0;
            rewindInput(&ignored);
            *status = ErrSeekNextPicture;
            return *status;
        }
        // The counter rises at each BEGIN PICTURE: from 1 with n = 3, the next one makes it 2 and
        // is closed unread, and the one after makes it 3 and is left open for the caller.
        if (c.element.code == EC_BEGPIC && ++c.pictureCounter >= n)
            return 0;
        int ended = c.readers->endElement(0);
        if (ended != 0) {
            *status = ended;
            return ended;
        }
    }
}

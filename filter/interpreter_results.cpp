/*
 * Translates an interpreter result code into the filter's own smaller set of results, with 0 as
 * FilterOk.
 */
#include "filter/translation.h"

#include "interpreter/records/errors.h"

int32_t MapInterpreterError(int32_t code)
{
    switch (code) {
    case 0:
        return FilterOk;
    case PictureNotFoundError:
    case ErrNoPictures:
        return FilterFileError;
    case ErrVersion:
    case ErrVersionIncompatible:
    case ErrUnrecognizedElement:
    case ErrOpenMetafile:
    case ErrDefaultsContinuation:
    case ErrFloatUnderflow:
    case ErrPrematureEof:
    case ErrSeekNextPicture:
    case ErrUnknownSubstitution:
    case ErrInvalidEnum:
    case ErrIllegalNumberChar:
    case ErrStringMissing:
        return FilterSetupError;
    case ErrOutOfMemory:
        return FilterNoMemory;
    // A code without a case of its own ends here, including one added to the interpreter later.
    default:
        return FilterInterpreterError;
    }
}

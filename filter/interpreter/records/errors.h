// Interpreter error codes, their texts and severities, and the one place
// every error is reported.
#pragma once
#include <cstdint>

enum InterpreterError : int32_t {
    ErrUnexpectedEof = -1,
    ErrIoError = -7,
    ErrParsing = -8,
    ErrStringMissing = -12,
    ErrIllegalNumberChar = -13,
    ErrInvalidEnum = -16,
    ErrUnknownSubstitution = -19,
    ErrSeekNextPicture = -22,
    ErrPrematureEof = -24,
    ErrFloatUnderflow = -25,
    ErrDefaultsContinuation = -26,
    ErrOpenMetafile = -30,
    ErrEncodingNotDetected = -33,
    ErrInsufficientData = -35,
    ErrStringLength = -36,
    ErrTooMuchData = -37,
    ErrFloatUndefined = -42,
    ErrUnrecognizedElement = -45,
    ErrClearTextParenthesis = -46,
    ErrOneVdcValue = -47,
    ErrVersionIncompatible = -48,
    ErrDataRecordMissing = -49,
    ErrIllegalData = -51,
    ErrRewind = -60,
    ErrOutOfMemory = -68,
    ErrMinorState = -70,
    ErrMajorState = -71,
    ErrVersion = -72,
    ErrVersionHere = -73,
    ErrVersionStateChange = -74,
    ErrNoPictures = -75,
    ErrNoBeginMetafile = -76,
    ErrCellArrayColours = -101,
    ErrFontMapNotFound = -102,
    ErrFontMapRead = -103,
    ErrNoDynamicMemory = -104,
    ErrBadHandle = -105,       // a front call named no open instance
    ErrUnknownOption = -106,
    ErrFontFilesNotFound = -107,
    ErrNoSuchPicture = -108,
    ErrColourModel = -109,
    ErrCompressionType = -110,
    ErrTileDecoding = -111,    // reported with the unknown-code text
};

enum ErrorSeverity : int32_t {
    SeverityNone = 0,
    SeverityElement = 1,
    SeverityPicture = 2,      // reported only; nothing is stopped
    SeverityMetafile = 3,
    SeverityInterpreter = 4,
};

// Severity and text of a code. The text of -100 and below lives in one
// static buffer and is valid until the next call; 0 and above give "".
int vrnErrMsg(int32_t code, const char** text);

// Reports the code once: the driver may override the severity, the text goes
// to the trace and the abort flags are set. Returns the severity applied.
int vrnError(int32_t code);

// The record of the running import and the results at the export boundary.
#pragma once
#include <windows.h>

#include <cstdint>
#include <cstdio>

enum FilterResult : int32_t {
    FilterOk = 0,
    FilterNoMemory = 5311,
    FilterCancelled = 5355,
    FilterSetupError = 5381,
    FilterInterpreterError = 5383,
    FilterFileError = 5813,
};

// The import's own status when no requested picture was found.
constexpr int32_t PictureNotFoundError = -204;

// The filter result of an interpreter status (InterpreterError) or of
// PictureNotFoundError.
int32_t MapInterpreterError(int32_t code);

// Pending cancel code: the user or host callback 1 asked to stop.
constexpr int32_t ImportCancelCode = -3000;

// TranslationRecord: one per process, for the import that runs.
struct TranslationRecord {
    HDC metafileDc;
    float box[4];          // left, top, right, bottom
    const char* cgmPath;   // the host's FileSpec szName; valid during ImportGR, else null
    int32_t* pictures;     // numbers to interpret
    int32_t pictureCount;
    float unitsPerInch;
    FILE* stream;          // the open CGM file, null while none is open
};

extern TranslationRecord g_translation;

// Runs the translation of the record (the import driver); a FilterResult,
// or ImportCancelCode when it stopped on the pending cancel code.
int32_t DoCGMTrans(TranslationRecord* record);

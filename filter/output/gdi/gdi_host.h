// What the driver takes from the import that opens its workstation: the
// options block, progress and cancel, the error count, the trace, the host
// callbacks and the standard palette.
#pragma once
#include <windows.h>

#include <cstdint>

#include "output/gdi/options_block.h"

class GdiHost {
public:
    // The options in force (the driver answers some fields into the block).
    virtual ImportOptions& options() = 0;
    // After primitives and when the workstation opens.
    virtual void progressStep() = 0;
    // 0 while the import runs, its cancel code after.
    virtual int32_t pendingResult() = 0;
    // Counts one error or warning of the import; code 0 is ignored.
    virtual void countError(int32_t code) = 0;
    // Appends text to the trace file; 0, or -1 when it cannot be written.
    virtual int32_t trace(const char* text) = 0;
    virtual bool callbackRegistered(int32_t kind) = 0;
    // The host function's answer, or 0 when none is registered for the kind.
    virtual int32_t fireCallback(int32_t kind, void* first, const void* second, const void* third) = 0;
    // Selects and realises the standard palette; nothing for a null dc.
    virtual void selectStandardPalette(HDC dc) = 0;

protected:
    ~GdiHost() = default;
};

// Hands the driver its host; the import does so before it opens the
// workstation, and the host outlives every driver call.
void GslAttachHost(GdiHost* host);
GdiHost& GslHost();

// True while the options ask for a trace.
bool GslTraceOn();
// Formatted trace while GslTraceOn(); the text is cut at 1023 characters.
void GslTraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// What the driver's core takes from the import filter interface and from the
// driver's other parts (text output, structures, producer quirks, patterns,
// palette, dash simulation). Names are theirs.
#pragma once
#include <windows.h>

#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_host.h"
#include "interpreter/mapping/vdc_mapping.h"

// ---- Import filter interface -------------------------------------------------

// The import's pending result word: 0 while it runs, the cancel code after.
inline int32_t ImportPendingResult() { return GslHost().pendingResult(); }

// Fires a host callback when one is registered for the kind; its answer, or
// 0 when none is registered.
inline int32_t FireHostCallback(int32_t kind, void* first, const void* second, const void* third)
{
    return GslHost().fireCallback(kind, first, second, third);
}
inline bool HostCallbackRegistered(int32_t kind) { return GslHost().callbackRegistered(kind); }

struct CountedText {
    int32_t length;
    const char* bytes;
};
// {length without the terminator, text}, or {0, null} without a text.
CountedText CountedOf(const char* text);

// ---- Driver text output ----------------------------------------------------------

struct GslFontSlot {
    int32_t inUse;
    int32_t row;
    int32_t flag;
    int32_t fontValue;
};
constexpr int GslFontSlotCount = 512;
extern GslFontSlot GslFontSlots[GslFontSlotCount];
extern int32_t GslRunRestricted;

// ---- Application structures ----------------------------------------------------

// The id stack of the open structures: gdi/aps_entries.h.

// ---- Producer quirks --------------------------------------------------------------

void DetectProducer(const char* description);
void ForgetProducerColourTable();

// ---- Pattern simulation ------------------------------------------------------------

// Pattern class: 0 XOR fill, 3 transparent scan-line fill, 4 not a pattern
// fill or no such pattern (1 DIB brush and 2 transparent DIB brush are not
// produced).
int PatternWinCompat(const FillAttributeRecord* fill, int32_t* entryIndex);
// 0, or 1 out of memory.
int StorePattern(PatternTableEntry* entry, const float* colours);
int MakeWinPattern(PatternTableEntry* entry, const float* colours);
// The packed DIB of an 8 x 8 entry; 0, or 1 on failure.
int BuildFillPattern(PatternTableEntry* entry);
// 0 the first image is drawn (draw the area black, then EndFillPattern);
// 1 out of memory or comment failure; 2 no such pattern.
int StartFillPattern(const FillAttributeRecord* fill, const DevicePoint* points, int32_t count);
void EndFillPattern();
// 0 drawn; 1 memory or comment failure; 2 no such pattern.
int DoTransparentPatternSim(const POINT* points, int32_t count, const FillAttributeRecord* fill);

// ---- Palette reduction ----------------------------------------------------------------

enum HistogramOperation : int { HistogramCreate = 0, HistogramReduce = 1, HistogramFree = 2 };
// Reduce answers the number of palette entries produced (at most 256).
int ReduceColourHistogram(GslWorkstation* ws, int operation);

// The workstation GSLdeleteWs keeps for the re-recording (palette mode with
// MapColors off), or null.
extern GslWorkstation* GslRerecordWorkstation;
// Records the picture of dc again into a new metafile DC that selects the
// reduced palette (or the standard one) first; frees the kept workstation.
// The DC that now holds the picture (dc when there is nothing to do).
HDC RerecordWithPalette(HDC dc);
// Frees the kept workstation of an import that ends without re-recording.
void ForgetRerecordWorkstation();

// ---- Dash simulation on the driver side ---------------------------------------------

// 0, or -68 out of memory (the dashes so far stay drawn).
int LineStyleSimulate(const DevicePoint* points, int32_t count, const LineAttributeRecord* line);

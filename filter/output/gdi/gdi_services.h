// What the driver's core takes from the import filter interface and from the
// driver's other parts (text output, structures, producer quirks, patterns,
// palette, dash simulation). Names are theirs.
#pragma once
#include <windows.h>

#include <cstdint>

#include "pipeline/effective_attributes.h"
#include "gdi/gdi_driver.h"
#include "host_callbacks.h"
#include "imp_trace.h"
#include "import_options.h"
#include "progress.h"      // ProgressStep, CountFilterError, g_progress
#include "translation.h"   // ImportCancelCode
#include "mapping/vdc_mapping.h"

// ---- Import filter interface -------------------------------------------------

// The import's pending result word: 0 while it runs, the cancel code after.
inline int32_t ImportPendingResult() { return g_progress.pendingCancel; }

// Fires a host callback when one is registered for the kind; its answer, or
// 0 when none is registered.
int32_t FireHostCallback(int32_t kind, void* first, const void* second, const void* third);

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

// Pattern class: 0 XOR fill, 1 DIB brush, 2 transparent DIB brush,
// 3 transparent scan-line fill, 4 not a pattern fill.
int PatternWinCompat(const FillAttributeRecord* fill, int32_t* entryIndex);
int StorePattern(PatternTableEntry* entry, const float* colours);
int StartFillPattern(const FillAttributeRecord* fill, const DevicePoint* points, int32_t count);
void EndFillPattern();
int DoTransparentPatternSim(const POINT* points, int32_t count, const FillAttributeRecord* fill);
int DoTransparentPatternFill(const POINT* points, int32_t count, const FillAttributeRecord* fill);

// ---- Palette reduction ----------------------------------------------------------------

enum HistogramOperation : int { HistogramCreate = 0, HistogramReduce = 1, HistogramFree = 2 };
int ReduceColourHistogram(GslWorkstation* ws, int operation);

// ---- Dash simulation on the driver side ---------------------------------------------

int LineStyleSimulate(const DevicePoint* points, int32_t count, const LineAttributeRecord* line);

// ---- Font library ------------------------------------------------------------------------

int kqr_set_Font(const char* name);

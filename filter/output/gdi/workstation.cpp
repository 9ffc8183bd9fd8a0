// The driver's user value and life cycle, its tables, the colour histogram,
// the inquiries, the error entries and the abort polls.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "output/gdi/gdi_conversions.h"
#include "output/gdi/aps_entries.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/hotspot_records.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"

// One shared instance for the whole driver. It owns the pattern, line type and charset tables, the
// cell image buffers and the saved clip region, which GSLfreeWsTables releases.
GslDriverState GslState;
HDC GslMetafileDc = nullptr;

namespace {

const ImportOptions& options() { return GslHost().options(); }


// Releases the buffers of an entry but leaves its index, sizes and version. The pointers go back
// to null, so the entry can be refilled or released again. packedDib is global memory and needs
// GlobalFree, not kqr_free.
void freePatternData(PatternTableEntry& e)
{
    kqr_free(e.colourIndices);
    e.colourIndices = nullptr;
    kqr_free(e.colourList);
    e.colourList = nullptr;
    e.colourCount = 0;
    if (e.packedDib)
        GlobalFree(e.packedDib);
    e.packedDib = nullptr;
}

// Walks the full capacity rather than charsetCount, and nulls each text after freeing it, so a
// second call finds nothing left to free twice.
void forgetCharsets()
{
    for (int32_t i = 0; i < CharsetListCapacity; ++i) {
        kqr_free(GslState.charsets[i].text);
        GslState.charsets[i] = {0, nullptr};
    }
    GslState.charsetCount = 0;
}

}  // namespace

// Touches no tables. Besides the driver's own state it clears PatternSimulated in the host's
// options, so that option does not carry over from an earlier translation.
void ResetDriverTranslationState()
{
    ResetGdiObjectCaches();
    GslState.transparentIndicator = 0;
    GslHost().options().PatternSimulated = 0;
    GslState.clipSelected = 0;
}

// paletteMode is stored here because it later decides whether GSLcountColour counts at all and
// whether GSLdeleteWs keeps the workstation. Clearing histogramFull lets counting start again
// after an import that hit the limit.
void ResetDriverImportState(int32_t paletteMode)
{
    GslState.paletteMode = paletteMode;
    GslState.histogramFull = 0;
    // A cache a failed import left behind is released, not dropped.
    FreeGdiObjects();
    forgetCharsets();
    kqr_free(GslState.metafileDescription);
    GslState.metafileDescription = nullptr;
    // Each import's hotspot records are its own: none stay from the last.
    hotspotListFree();
}

// ---- Life cycle ----------------------------------------------------------------------

GslWorkstation* GSLnewWs(int* status)
{
    // The block comes back zeroed, so its pointers start as null. On failure the caller gets null
    // together with ErrOutOfMemory. GSLdeleteWs is the counterpart that frees it.
    auto* ws = static_cast<GslWorkstation*>(kqr_calloc(1, sizeof(GslWorkstation)));
    setStatus(status, ws ? 0 : ErrOutOfMemory);
    return ws;
}

// Accepts the null of a failed GSLnewWs and reports it as out of memory. The histogram, spread
// table and palette pointers are overwritten without being freed, so call this before the
// workstation owns any of them.
GslWorkstation* GSLinitWs(GslWorkstation* ws, int* status)
{
    setStatus(status, 0);
    if (!ws) {
        setStatus(status, ErrOutOfMemory);
        return nullptr;
    }
    // Clears the low four mode bits, the same four that GSLsetWsMode rewrites; the higher bits
    // stay.
    ws->modeBits &= ~0xFu;
    ws->flagWord = 0;
    ws->histogram = nullptr;
    ws->histogramCapacity = 0;
    ws->histogramCount = 0;
    ws->spreadTable = nullptr;
    ws->paletteBuffer = nullptr;
    // While this is 0, GSLcountColour ignores the colours it is given.
    GslState.colourWindowOpen = 0;
    FontSubstitutionTable[0].heightFactor = 1.8f;
    FontSubstitutionTable[4].heightFactor = 1.56f;
    FontSubstitutionTable[8].heightFactor = 1.67f;
    return ws;
}

// Returns 0 in every case; a pending import result, such as an abort, reaches the caller through
// status. Font slots are just marked as free, their other contents stay.
int GSLopenWs(GslWorkstation*, int32_t, int32_t, int32_t, int* status)
{
    for (GslFontSlot& slot : GslFontSlots)
        slot.inUse = 0;
    GslRunRestricted = 0;
    GslHost().progressStep();
    setStatus(status, ImportPendingResult());
    return 0;
}

// Per-entry buffers must go before the array that holds their pointers. Pointers and counts are
// zeroed along with the memory, so a repeated call has nothing to release.
int GSLfreeWsTables(GslWorkstation*, int* status)
{
    setStatus(status, 0);
    for (int32_t i = 0; i < GslState.patternCount; ++i)
        freePatternData(GslState.patterns[i]);
    kqr_free(GslState.patterns);
    GslState.patterns = nullptr;
    GslState.patternCount = 0;
    forgetCharsets();
    if (GslState.savedClipRegion)
        DeleteObject(GslState.savedClipRegion);
    GslState.savedClipRegion = nullptr;
    ForgetProducerColourTable();
    for (int32_t i = 0; i < GslState.lineTypeCount; ++i)
        kqr_free(GslState.lineTypes[i].lengths);
    kqr_free(GslState.lineTypes);
    GslState.lineTypes = nullptr;
    GslState.lineTypeCount = 0;
    kqr_free(GslState.cellImage);
    kqr_free(GslState.cellImageSpare);
    kqr_free(GslState.cellMask);
    GslState.cellImage = nullptr;
    GslState.cellImageSpare = nullptr;
    GslState.cellMask = nullptr;
    return 0;
}

// Ends in one of two ways: the workstation is freed, or, in palette mode without MapColors, it is
// parked in GslRerecordWorkstation with its histogram intact. In the second case ownership passes
// to that global.
int GSLdeleteWs(GslWorkstation* ws, int* status)
{
    setStatus(status, 0);
    apsIdClear();
    if (!ws)
        return 0;
    // The palette re-recording still reads the histogram.
    if (GslState.paletteMode && !options().MapColors) {
        // Just one workstation can be parked, so a different one left from before is given up
        // first. The comparison keeps the current one from being dropped if it is already parked.
        if (GslRerecordWorkstation != ws)
            ForgetRerecordWorkstation();
        GslRerecordWorkstation = ws;
        return 0;
    }
    // Clears the global before the memory goes, or it would point at a freed workstation.
    if (GslRerecordWorkstation == ws)
        GslRerecordWorkstation = nullptr;
    // Must run before ws is freed, since it works on the workstation's own histogram fields.
    ReduceColourHistogram(ws, HistogramFree);
    kqr_free(ws->paletteBuffer);
    kqr_free(ws);
    return 0;
}

// ---- Entries without effect and the mode words -----------------------------------------

int GSLclearStatus(void*, int* status)
{
    setStatus(status, 0);
    return 0;
}

int GSLbackgroundColour(void*, int, const float*, int* status)
{
    setStatus(status, 0);
    return 0;
}

int GSLcolourTable(void*, int, int, const float*, int* status)
{
    setStatus(status, 0);
    return 0;
}

// Rearranges the low bits of modeByte into the low four bits of modeBits and keeps the rest. Bit 0
// stays in place, bit 3 goes to bit 1, bit 1 to bit 2 and bit 2 to bit 3. For example 0x0B gives 1
// + 2 + 4 = 7. The XOR acts as a plain copy because the mask has just cleared bit 0.
int GSLsetWsMode(void* user, int32_t modeByte, intptr_t value, int* status)
{
    setStatus(status, 0);
    auto* ws = static_cast<GslWorkstation*>(user);
    if (!ws)
        return 0;
    const uint32_t b = uint32_t(modeByte) & 0xFFu;
    uint32_t mode = (ws->modeBits & ~0xFu) ^ (b & 1u);
    mode |= (b >> 2) & 2u;
    mode |= (b & 6u) << 1;
    ws->modeBits = mode;
    // value carries a stream pointer in integer form. It is stored as it is and not opened or
    // closed here.
    ws->traceStream = reinterpret_cast<FILE*>(value);
    return 0;
}

// The flag word is taken over only when second is null; otherwise the call succeeds and changes
// nothing.
int GSLsetWsFlags(void* user, const void* second, int32_t, const uint32_t* flagWord, int* status)
{
    setStatus(status, 0);
    auto* ws = static_cast<GslWorkstation*>(user);
    if (ws && !second && flagWord)
        ws->flagWord = *flagWord;
    return 0;
}

// ---- Tables ----------------------------------------------------------------------------

int GSLlineTypeDef(void*, int32_t lineType, float cycleLength, int32_t count, const int32_t* elements, int* status)
{
    // Appends without searching for an existing lineType, so a repeated definition adds a further
    // entry. A negative count or missing elements is stored as an entry with count 0 and null
    // lengths, not refused.
    setStatus(status, 0);
    if (count < 0 || !elements)
        count = 0;
    float* lengths = nullptr;
    if (count > 0) {
        lengths = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
        if (!lengths) {
            setStatus(status, ErrOutOfMemory);
            return 0;
        }
        for (int32_t i = 0; i < count; ++i)
            lengths[i] = float(elements[i]);
    }
    // Until the entry is written the table does not own lengths, so a failed growth has to free it
    // here.
    if (GslState.lineTypeCount >= INT32_MAX - 1 ||
        growArray(size_t(GslState.lineTypeCount) + 1, &GslState.lineTypes) != 0) {
        kqr_free(lengths);
        setStatus(status, ErrOutOfMemory);
        return 0;
    }
    GslState.lineTypes[GslState.lineTypeCount++] = {lineType, count, lengths, cycleLength};
    return 0;
}

int GSLpatternTable(void*, int32_t patternIndex, int32_t nx, int32_t ny, const float* colours, int32_t, int* status)
{
    // The cell count is computed in 64 bits, so it cannot wrap before the comparison. The limit is
    // 134217727 cells: 20000 by 10000 is ignored, and status still says 0.
    setStatus(status, 0);
    // Sizes come from the file; a pattern without cells is not kept.
    if (nx < 1 || ny < 1 || int64_t(nx) * ny > int64_t(INT32_MAX / 16) || !colours)
        return 0;
    // A known index is refilled in place. Its version rises by one, so the old and the new
    // definition differ even though the index is the same.
    PatternTableEntry* entry = nullptr;
    for (int32_t i = 0; i < GslState.patternCount; ++i) {
        if (GslState.patterns[i].patternIndex == patternIndex) {
            entry = &GslState.patterns[i];
            freePatternData(*entry);
            ++entry->version;
            break;
        }
    }
    bool appended = false;
    if (!entry) {
        if (GslState.patternCount >= INT32_MAX - 1 ||
            growArray(size_t(GslState.patternCount) + 1, &GslState.patterns) != 0) {
            setStatus(status, ErrOutOfMemory);
            return 0;
        }
        // Taken after growArray, which may move the array. The slot lies just past patternCount
        // and so is not part of the table yet.
        entry = &GslState.patterns[GslState.patternCount];
        *entry = PatternTableEntry{};
        appended = true;
    }
    entry->nx = nx;
    entry->ny = ny;
    entry->patternIndex = patternIndex;
    entry->packedDib = nullptr;
    if (StorePattern(entry, colours) != 0) {
        // Drops whatever was stored before the failure. A new entry stays uncounted, while a
        // redefined one keeps its place in the table without data.
        freePatternData(*entry);
        setStatus(status, ErrOutOfMemory);
        return 0;
    }
    if (appended)
        ++GslState.patternCount;
    return 0;
}

// Searches the interpreter's pattern entries, not the driver's own table. Returns 0 when the index
// exists, even if it has no data and nothing was copied, and 1 otherwise.
int GSLfindPattern(int32_t patternIndex, uint8_t* destination, int32_t size)
{
    OutputState* os = currentOutputState();
    if (!os || !destination)
        return 1;
    for (int32_t i = 0; i < os->patternEntryCount; ++i) {
        const PatternEntry& e = os->patternEntries[i];
        if (e.patternIndex != patternIndex)
            continue;
        // Four bytes per cell: an 8 by 8 pattern has 256 bytes, of which a destination of 100
        // bytes receives the first 100.
        int64_t bytes = 4 * int64_t(e.dimensions[0]) * e.dimensions[1];
        if (bytes < 0 || !e.colourIndexes)
            bytes = 0;
        if (bytes > size)
            bytes = size < 0 ? 0 : size;
        if (bytes > 0)
            std::memcpy(destination, e.colourIndexes, size_t(bytes));
        return 0;
    }
    return 1;
}

// ---- Colour histogram --------------------------------------------------------------------

int GSLcountColour(void* user, int, const float* reals, int* status)
{
    // Counts a colour in an array kept sorted by key, one entry per distinct key. Outside palette
    // mode, with the colour window closed or with MapColors set, the call does nothing and reports
    // success.
    setStatus(status, 0);
    auto* ws = static_cast<GslWorkstation*>(user);
    if (!ws || !reals || !GslState.paletteMode || !GslState.colourWindowOpen || GslState.histogramFull ||
        options().MapColors)
        return 0;
    // Tested before inserting, so the array can reach HistogramLimit + 1 entries. The flag then
    // stops counting until ResetDriverImportState clears it.
    if (ws->histogramCount > HistogramLimit) {
        GslState.histogramFull = 1;
        return 0;
    }
    // The table is made when the first colour is counted. It is tested again afterwards because
    // creation can fail.
    if (!ws->spreadTable)
        ReduceColourHistogram(ws, HistogramCreate);
    if (!ws->spreadTable) {
        setStatus(status, -1001);
        return 0;
    }
    const uint32_t red = ColourComponentToByte(reals[0]);
    const uint32_t green = ColourComponentToByte(reals[1]);
    const uint32_t blue = ColourComponentToByte(reals[2]);
    const uint32_t* t = ws->spreadTable;
    const uint32_t key = (t[red] << 2) | (t[green] << 1) | t[blue];

    // A failed growth is not an error yet: the old array stays in use, and a colour already in it
    // can still be counted. Only a new colour with no room left fails, after the search.
    if (ws->histogramCount >= ws->histogramCapacity) {
        const int32_t capacity = ws->histogramCapacity + HistogramGrowth;
        auto* grown = static_cast<ColourHistogramEntry*>(
            kqr_realloc(ws->histogram, size_t(capacity) * sizeof(ColourHistogramEntry)));
        if (grown) {
            ws->histogram = grown;
            ws->histogramCapacity = capacity;
        }
    }
    // When the key is missing, low ends at its insertion point. With keys 5, 9, 14 and a search
    // for 10, low moves to 2 and high drops to 1, so 10 goes in at index 2, before 14.
    int32_t low = 0;
    int32_t high = ws->histogramCount - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const uint32_t k = ws->histogram[middle].key;
        if (k == key) {
            ++ws->histogram[middle].count;
            return 0;
        }
        if (k < key)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (ws->histogramCount >= ws->histogramCapacity) {
        setStatus(status, -1001);
        return 0;
    }
    ColourHistogramEntry* h = ws->histogram;
    // The ranges overlap, which memmove allows and memcpy does not.
    std::memmove(&h[low + 1], &h[low], size_t(ws->histogramCount - low) * sizeof *h);
    h[low] = {uint16_t(red), uint16_t(green), uint16_t(blue), 1u, key};
    ++ws->histogramCount;
    return 0;
}

// ---- Inquiries ----------------------------------------------------------------------------

int GSLinqWorkstation(void*, int, WorkstationDescription* record, int* status)
{
    setStatus(status, 0);
    if (!record)
        return 0;
    const int32_t* r = GslState.deviceRect;
    record->name = "Default";
    record->zero = 0;
    // The corners may come in either order. The 64-bit difference cannot overflow, and the
    // absolute value gives 800 by 600 for a rectangle of 0, 600, 800, 0.
    record->width = float(std::abs(int64_t(r[2]) - r[0]));
    record->height = float(std::abs(int64_t(r[1]) - r[3]));
    record->flag = 0;
    record->unitSize[0] = GslState.deviceUnitSize;
    record->unitSize[1] = GslState.deviceUnitSize;
    record->maxX = DefaultDeviceMax;
    record->maxY = DefaultDeviceMax;
    return 0;
}

int GSLinqLineWidths(void*, int, WidthRange* record, int* status)
{
    setStatus(status, 0);
    if (!record)
        return 0;
    // The range follows the device: a largest extent of 800 gives 0.8 to 800.
    const float largest = float(GslState.largestDeviceExtent);
    record->minimum = 0.001f * largest;
    record->maximum = largest;
    record->nominal = 1.0f;
    return 0;
}

int GSLinqEdgeWidths(void*, int, FlaggedRange* record, int* status)
{
    setStatus(status, 0);
    if (!record)
        return 0;
    const float largest = float(GslState.largestDeviceExtent);
    record->flag = 1;
    record->minimum = 0.001f * largest;
    record->maximum = largest;
    record->nominal = 1.0f;
    return 0;
}

int GSLinqFillCaps(void*, int, FillCapabilities* record, int* status)
{
    setStatus(status, 0);
    if (!record)
        return 0;
    record->flags[FillHollow] = 1;
    record->flags[FillEmpty] = 1;
    record->flags[FillSolid] = 1;
    record->flags[FillHatch] = 1;
    record->flags[FillPattern] = 0;
    record->flags[FillPattern2] = 1;
    record->words[0] = 256;
    record->words[1] = 1024;
    return 0;
}

int GSLinqFeatureFlags(void*, int, FeatureRecord* record, int* status)
{
    setStatus(status, 0);
    if (!record)
        return 0;
    static const uint8_t flags[16] = {1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 0};
    record->word = 32;
    std::memcpy(record->flags, flags, sizeof flags);
    return 0;
}

int GSLinqDeviceExtent(void*, float* rectangle, int* status)
{
    setStatus(status, 0);
    if (!rectangle)
        return 0;
    // Copied in stored order, without sorting the corners, unlike the width and height of
    // GSLinqWorkstation.
    for (int i = 0; i < 4; ++i)
        rectangle[i] = float(GslState.deviceRect[i]);
    return 0;
}

int GSLinqCapabilityFlags(void*, int, int32_t* word, int* status)
{
    setStatus(status, 0);
    // Changes the caller's word in place, so it must be set beforehand. Bits 0 to 9 become 0x10
    // and the higher bits survive: 0x0C2F turns into 0x0C10.
    if (word)
        *word = int32_t((uint32_t(*word) & ~0x3EFu) | 0x10u);
    return 0;
}

// ---- Errors and aborts ---------------------------------------------------------------------

const char* GSLerrMsg(void*, int32_t code, int* status)
{
    // Codes not listed give null with status 0. The texts are literals, so the caller must not
    // free them.
    setStatus(status, 0);
    switch (code) {
    case -1001:
        return "System Error encountered in graphics output.\n";
    case -1003:
        return "System Error: Bad option value to gslopt\n";
    case -1004:
        return "System Error: Unsupported option requested from gslopt\n";
    default:
        return nullptr;
    }
}

// Reports the error to the host first, then returns the severity.
int GSLerror(void*, int code)
{
    const char* text = nullptr;
    vrnErrMsg(code, &text);
    CountedText message = CountedOf(text);
    // The callback gets the address of a copy, so a change made there does not affect the severity
    // chosen below.
    int32_t reported = code;
    FireHostCallback(2, &message, &reported, nullptr);
    // A code missing from both lists gets SeverityInterpreter, so a new error that should let the
    // picture go on has to be added above.
    switch (code) {
    case ErrFontFilesNotFound:
    case ErrUnknownOption:
    case ErrFontMapRead:
    case ErrFontMapNotFound:
    case ErrVersionHere:
    case ErrVersion:
    case ErrMajorState:
    case ErrMinorState:
    case ErrDataRecordMissing:
    case ErrClearTextParenthesis:
    case ErrUnrecognizedElement:
    case ErrTooMuchData:
    case ErrStringLength:
    case ErrInsufficientData:
    case ErrFloatUnderflow:
    case ErrStringMissing:
    case ErrTileDecoding:   // the tile is not drawn, the picture goes on
        return SeverityNone;
    case ErrNoDynamicMemory:
    case ErrCellArrayColours:
    case ErrOutOfMemory:
        return SeverityElement;
    default:
        return SeverityInterpreter;
    }
}

int GSLcountError(void*, int code, int, int, int, int)
{
    if (code != ErrNoSuchPicture)
        GslHost().countError(code);
    return 0;
}

int GSLpollAbort(void*) { return ImportPendingResult(); }

// Reduces any pending result to -1, whereas GSLpollAbort passes the value itself on.
int GSLreadAbort(void*, int32_t, int32_t) { return ImportPendingResult() != 0 ? -1 : 0; }

// ---- Host callbacks ----------------------------------------------------------------------------

CountedText CountedOf(const char* text)
{
    if (!text)
        return {0, nullptr};
    // The pointer is borrowed, not copied, so the text must outlive the result. The length leaves
    // out the terminating zero.
    return {int32_t(std::strlen(text)), text};
}

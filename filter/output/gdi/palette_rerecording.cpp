// Palette displays: the colours the driver counted are reduced to at most
// 256 (or the standard palette when there were too many), and the picture is
// recorded again into a metafile that selects that palette first.
#include <windows.h>

#include <cstring>

#include "interpreter/records/alloc.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_services.h"

// Hands the counted colours over to the re-recording. RerecordWithPalette and
// ForgetRerecordWorkstation clear this pointer and free the workstation with kqr_free, so whoever
// sets it gives up ownership.
GslWorkstation* GslRerecordWorkstation = nullptr;

namespace {

// Sets up the counting tables. A failed histogram allocation shows as capacity 0, and a failed
// spread table or palette buffer as a null pointer.
void createHistogram(GslWorkstation* ws)
{
    ws->histogram = static_cast<ColourHistogramEntry*>(kqr_calloc(256, sizeof(ColourHistogramEntry)));
    ws->histogramCapacity = ws->histogram ? 256 : 0;
    ws->histogramCount = 0;
    ws->spreadTable = static_cast<uint32_t*>(kqr_calloc(256, sizeof(uint32_t)));
    if (ws->spreadTable)
        for (uint32_t v = 0; v < 256; ++v) {
            uint32_t s = 0;
            // Bit k of v moves to bit 3k, which leaves two free bits between neighbours. v = 5
            // (bits 0 and 2) becomes 1 + 64 = 65.
            for (int k = 0; k < 8; ++k)
                s |= ((v >> k) & 1u) << (3 * k);
            ws->spreadTable[v] = s;
        }
    if (!ws->paletteBuffer)
        ws->paletteBuffer = static_cast<uint8_t*>(kqr_calloc(1, PaletteBufferBytes));
    if (ws->paletteBuffer) {
        auto* palette = reinterpret_cast<LOGPALETTE*>(ws->paletteBuffer);
        // 0x300 is the version number that GDI expects in a LOGPALETTE.
        palette->palVersion = 0x300;
        palette->palNumEntries = 256;
    }
}

// Leaves paletteBuffer alone; the functions that free the workstation free it separately.
void freeHistogram(GslWorkstation* ws)
{
    kqr_free(ws->histogram);
    ws->histogram = nullptr;
    ws->histogramCapacity = 0;
    ws->histogramCount = 0;
    kqr_free(ws->spreadTable);
    ws->spreadTable = nullptr;
}

// Distinct values of key / w in key order, counting stops past 256.
int32_t bucketCount(const ColourHistogramEntry* h, int32_t n, uint32_t w)
{
    int32_t buckets = 0;
    uint32_t current = 0;
    for (int32_t i = 0; i < n && buckets <= 256; ++i) {
        // Counts changes of bucket, so the entries must be sorted by key. With w = 10 the keys 10,
        // 11 and 25 fall into buckets 1, 1 and 2, which makes two.
        const uint32_t b = h[i].key / w;
        if (i == 0 || b != current) {
            ++buckets;
            current = b;
        }
    }
    return buckets;
}

// The most used colour of each bucket of width w, after the lowest key's;
// at most 256 entries. The number written.
int32_t walkBuckets(const ColourHistogramEntry* h, int32_t n, uint32_t w, PALETTEENTRY* out)
{
    int32_t written = 0;
    auto write = [&](const ColourHistogramEntry& e) {
        if (written < 256)
            out[written++] = {BYTE(e.red), BYTE(e.green), BYTE(e.blue), 0};
    };
    write(h[0]);
    // Index 0 doubles as the mark for "already written". If a later colour of the first bucket is
    // used more than h[0], that bucket yields two entries, so the output can exceed the bucket
    // count by one; write() drops what passes 256.
    int32_t best = 0;
    uint32_t bucket = h[0].key / w;
    auto closeBucket = [&]() {
        // The lowest key's entry is there already.
        if (best != 0)
            write(h[best]);
    };
    for (int32_t i = 1; i < n; ++i) {
        const uint32_t b = h[i].key / w;
        if (b != bucket) {
            closeBucket();
            bucket = b;
            best = i;
        } else if (h[i].count > h[best].count) {
            best = i;
        }
    }
    closeBucket();
    return written;
}

}  // namespace

// Creates or frees the tables, or for any other operation fills the palette buffer and returns the
// number of entries. 0 also means that there was nothing to reduce.
int ReduceColourHistogram(GslWorkstation* ws, int operation)
{
    if (!ws)
        return 0;
    switch (operation) {
    case HistogramCreate:
        createHistogram(ws);
        return 0;
    case HistogramFree:
        freeHistogram(ws);
        return 0;
    default:
        break;
    }
    if (!ws->paletteBuffer || !ws->histogram || ws->histogramCount < 1)
        return 0;
    auto* palette = reinterpret_cast<LOGPALETTE*>(ws->paletteBuffer);
    PALETTEENTRY* entries = palette->palPalEntry;
    // Entries the reduction does not produce are black, not left over.
    std::memset(entries, 0, 256 * sizeof(PALETTEENTRY));
    const ColourHistogramEntry* h = ws->histogram;
    const int32_t n = ws->histogramCount;
    if (n <= 256) {
        for (int32_t i = 0; i < n; ++i)
            entries[i] = {BYTE(h[i].red), BYTE(h[i].green), BYTE(h[i].blue), 0};
        return n;
    }
    // The first guess spreads the key range evenly over 256 buckets: keys 0 to 25600 give a width
    // of 100. Clustered keys leave many buckets empty, so the loop then adjusts the width by 50,
    // 25, 12 and so on, until exactly 256 are in use or the step reaches 0.
    uint32_t w = (h[n - 1].key - h[0].key) / 256;
    if (w == 0)
        w = 1;
    for (uint32_t s = w / 2; s != 0; s /= 2) {
        const int32_t buckets = bucketCount(h, n, w);
        if (buckets > 256)
            w += s;
        else if (buckets < 256)
            w -= s;
        else
            break;
        // The width is a divisor in bucketCount and walkBuckets and must not become 0.
        if (w == 0)
            w = 1;
    }
    return walkBuckets(h, n, w, entries);
}

// Returns the DC to go on with: either dc itself, still open, or a new one, in which case dc has
// been closed. The caller must not use the old handle after that.
HDC RerecordWithPalette(HDC dc)
{
    if (!dc)
        return nullptr;
    GslWorkstation* ws = GslRerecordWorkstation;
    GslRerecordWorkstation = nullptr;
    auto release = [&]() {
        if (!ws)
            return;
        ReduceColourHistogram(ws, HistogramFree);
        kqr_free(ws->paletteBuffer);
        kqr_free(ws);
    };
    // With fewer than three counted colours the recording stays as it is.
    if (!ws || ws->histogramCount < 3) {
        release();
        return dc;
    }
    HDC palettized = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    if (!palettized) {
        release();
        return dc;
    }
    SaveDC(palettized);
    HPALETTE created = nullptr;
    if (GslState.histogramFull) {
        GslHost().selectStandardPalette(palettized);
    } else {
        const int32_t colours = ReduceColourHistogram(ws, HistogramReduce);
        auto* palette = reinterpret_cast<LOGPALETTE*>(ws->paletteBuffer);
        if (palette && colours > 0) {
            // CreatePalette reads this many entries, so the count is lowered for the call and then
            // set back to the buffer's full 256.
            palette->palNumEntries = WORD(colours);
            created = CreatePalette(palette);
            palette->palNumEntries = 256;
        }
        if (created) {
            SelectPalette(palettized, created, FALSE);
            RealizePalette(palettized);
        }
    }
    // Only now, because CreatePalette read its entries from the workstation's buffer.
    release();

    HENHMETAFILE picture = CloseEnhMetaFile(dc);
    if (picture) {
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(picture, sizeof header, &header);
        // rclBounds includes its right and bottom edges while a RECT excludes them: bounds of 0 to
        // 99 play into 0 to 100.
        const RECT where = {header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1,
                            header.rclBounds.bottom + 1};
        PlayEnhMetaFile(palettized, picture, &where);
        DeleteEnhMetaFile(picture);
    }
    RestoreDC(palettized, -1);
    // Selected objects are recorded by then; the palette object can go.
    if (created) {
        // A palette should not be deleted while a DC has it selected, so the stock palette takes
        // its place first.
        SelectPalette(palettized, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
        DeleteObject(created);
    }
    return palettized;
}

// Drops the counted colours without recording again. Does nothing once RerecordWithPalette has
// taken the workstation.
void ForgetRerecordWorkstation()
{
    GslWorkstation* ws = GslRerecordWorkstation;
    GslRerecordWorkstation = nullptr;
    if (!ws)
        return;
    ReduceColourHistogram(ws, HistogramFree);
    kqr_free(ws->paletteBuffer);
    kqr_free(ws);
}

// Interim forms of what the driver's other parts provide (gdi_services.h),
// so the core links and is tested before they land. Each part removes its
// functions from here when it arrives; nothing here is meant to stay.
#include <cstring>

#include "records/alloc.h"
#include "gdi/gdi_driver.h"
#include "gdi/gdi_objects.h"
#include "gdi/gdi_services.h"


// Pattern simulation: classification and the colour list are complete; the
// fills themselves draw nothing yet (the areas keep the black interior).
int PatternWinCompat(const FillAttributeRecord* fill, int32_t* entryIndex)
{
    if (fill->interiorStyle != 2)
        return 4;
    for (int32_t i = 0; i < GslState.patternCount; ++i) {
        const PatternTableEntry& e = GslState.patterns[i];
        if (e.patternIndex != fill->patternIndex)
            continue;
        if (entryIndex)
            *entryIndex = i;
        if (GslState.transparentIndicator && e.colourList) {
            for (int32_t k = 0; k < e.colourCount; ++k) {
                const uint32_t w = e.colourList[k];
                if (uint8_t(w >> 16) == GslState.transparentColour[0] &&
                    uint8_t(w >> 8) == GslState.transparentColour[1] && uint8_t(w) == GslState.transparentColour[2])
                    return 3;
            }
        }
        return 0;
    }
    return 4;
}

int StorePattern(PatternTableEntry* entry, const float* colours)
{
    const size_t cells = size_t(entry->nx) * size_t(entry->ny);
    entry->colourList = nullptr;
    entry->colourCount = 0;
    entry->colourIndices = static_cast<int32_t*>(kqr_calloc(cells, sizeof(int32_t)));
    if (!entry->colourIndices)
        return 1;
    for (size_t i = 0; i < cells; ++i) {
        const int32_t index = FindOrAddColour(colours + 4 * i, &entry->colourList, &entry->colourCount);
        if (index < 0)
            return 1;
        entry->colourIndices[i] = index;
    }
    return 0;
}

int StartFillPattern(const FillAttributeRecord*, const DevicePoint*, int32_t) { return 2; }
void EndFillPattern() {}
int DoTransparentPatternSim(const POINT*, int32_t, const FillAttributeRecord*) { return 2; }
int DoTransparentPatternFill(const POINT*, int32_t, const FillAttributeRecord*) { return 2; }

// Palette reduction: creation and release; the reduction copies at most 256
// colours.
int ReduceColourHistogram(GslWorkstation* ws, int operation)
{
    if (!ws)
        return 0;
    switch (operation) {
    case HistogramCreate: {
        ws->histogram = static_cast<ColourHistogramEntry*>(kqr_calloc(256, sizeof(ColourHistogramEntry)));
        ws->histogramCapacity = ws->histogram ? 256 : 0;
        ws->histogramCount = 0;
        ws->spreadTable = static_cast<uint32_t*>(kqr_calloc(256, sizeof(uint32_t)));
        if (ws->spreadTable)
            for (uint32_t v = 0; v < 256; ++v) {
                uint32_t s = 0;
                for (int k = 0; k < 8; ++k)
                    s |= ((v >> k) & 1u) << (3 * k);
                ws->spreadTable[v] = s;
            }
        if (!ws->paletteBuffer) {
            ws->paletteBuffer = static_cast<uint8_t*>(kqr_calloc(1, PaletteBufferBytes));
            if (ws->paletteBuffer) {
                auto* palette = reinterpret_cast<LOGPALETTE*>(ws->paletteBuffer);
                palette->palVersion = 0x300;
                palette->palNumEntries = 256;
            }
        }
        return 0;
    }
    case HistogramFree:
        kqr_free(ws->histogram);
        ws->histogram = nullptr;
        ws->histogramCapacity = 0;
        ws->histogramCount = 0;
        kqr_free(ws->spreadTable);
        ws->spreadTable = nullptr;
        return 0;
    default: {
        if (!ws->paletteBuffer || ws->histogramCount > 256)
            return 0;
        auto* palette = reinterpret_cast<LOGPALETTE*>(ws->paletteBuffer);
        for (int32_t i = 0; i < ws->histogramCount; ++i)
            palette->palPalEntry[i] = {BYTE(ws->histogram[i].red), BYTE(ws->histogram[i].green),
                                       BYTE(ws->histogram[i].blue), 0};
        return ws->histogramCount;
    }
    }
}

// Dash simulation: the line is drawn solid with the selected pen.
int LineStyleSimulate(const DevicePoint* points, int32_t count, const LineAttributeRecord*)
{
    POINT* p = GenPoints(points, count);
    if (!p)
        return -68;
    Polyline(GslMetafileDc, p, count);
    kqr_free(p);
    return 0;
}

// Font library: no font is known.
int kqr_set_Font(const char*) { return -2; }

// Interim forms of what the driver's other parts provide (gdi_services.h),
// so the core links and is tested before they land. Each part removes its
// functions from here when it arrives; nothing here is meant to stay.
#include <cstring>

#include "records/alloc.h"
#include "gdi/gdi_driver.h"
#include "gdi/gdi_objects.h"
#include "gdi/gdi_services.h"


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

// Font library: no font is known.
int kqr_set_Font(const char*) { return -2; }

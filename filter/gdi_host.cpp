/*
 * Connects the GDI driver's host interface to the import filter. Each call is passed straight to
 * the filter's own functions and globals, and the object keeps no state, so one shared instance is
 * enough.
 */
#include "filter/gdi_host.h"

#include "filter/host_callbacks.h"
#include "filter/imp_trace.h"
#include "filter/import_options.h"
#include "filter/palette.h"
#include "filter/progress.h"

namespace {

class FilterHost final : public GdiHost {
public:
    // Looked up anew at each call, so the driver sees the options current at that moment.
    ImportOptions& options() override { return *CurrentOptions(); }
    void progressStep() override { ProgressStep(); }
    // Only reads the cancel word; it does not clear it.
    int32_t pendingResult() override { return g_progress.pendingCancel; }
    void countError(int32_t code) override { CountFilterError(0, code); }
    int32_t trace(const char* text) override { return ImpTrace(text); }
    bool callbackRegistered(int32_t kind) override { return CixRegistered(kind) != nullptr; }
    int32_t fireCallback(int32_t kind, void* first, const void* second, const void* third) override
    {
        // The names shift here: first is the callback's data, second and third its two read-only
        // arguments.
        return CixFire(kind, first, second, third);
    }
    void selectStandardPalette(HDC dc) override { SelectStandardPalette(dc); }
};

FilterHost filterHost;

}  // namespace

GdiHost& FilterGdiHost() { return filterHost; }

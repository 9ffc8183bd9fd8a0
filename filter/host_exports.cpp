/*
 * Lets a host fetch the hotspot list and the picture extent after an import, and free the list.
 */
#include "filter/host_exports.h"

#include "output/gdi/gdi_driver.h"
#include "filter/import_options.h"

extern "C" int32_t WINAPI GetLumenoData(HotspotNode** out)
{
    if (!out)
        return 0;
    // Outside record mode the answer is null even if a list exists. The host gets the list itself,
    // not a copy, so its pointers end with FreeLumenoData.
    HotspotNode* head = CurrentOptions()->ImportMode == ImportRecordMode ? hotspotListHead() : nullptr;
    *out = head;
    return head ? 1 : 0;
}

extern "C" void WINAPI FreeLumenoData()
{
    if (CurrentOptions()->ImportMode == ImportRecordMode)
        hotspotListFree();
}

extern "C" PictureExtent* WINAPI GetExtent(PictureExtent* out)
{
    if (!out)
        return out;
    const ImportOptions& o = *CurrentOptions();
    *out = {o.ExtentX1, o.ExtentY1, o.ExtentX2, o.ExtentY2, GslState.metricFactor};
    return out;
}

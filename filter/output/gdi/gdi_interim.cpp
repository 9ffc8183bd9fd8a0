// Interim forms of what the driver's other parts provide (gdi_services.h),
// so the core links and is tested before they land. Each part removes its
// functions from here when it arrives; nothing here is meant to stay.
#include <cstring>

#include "records/alloc.h"
#include "gdi/gdi_driver.h"
#include "gdi/gdi_objects.h"
#include "gdi/gdi_services.h"

// Font library: no font is known.
int kqr_set_Font(const char*) { return -2; }

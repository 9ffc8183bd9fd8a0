// The driver's host for an import: the current options, the progress step
// and cancel word, the error counter, the trace and the host callbacks.
#pragma once
#include "output/gdi/gdi_host.h"

GdiHost& FilterGdiHost();

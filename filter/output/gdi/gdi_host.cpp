/*
 * Keeps the process's one host pointer and reaches options and trace through it, so GslAttachHost
 * must run before the other functions are called.
 */
#include "output/gdi/gdi_host.h"

#include <cstdarg>
#include <cstdio>

namespace {
GdiHost* attachedHost = nullptr;
}

void GslAttachHost(GdiHost* host) { attachedHost = host; }

GdiHost& GslHost() { return *attachedHost; }

bool GslTraceOn() { return GslHost().options().ImpTraceLevel > 0; }

void GslTraceFormat(const char* format, ...)
{
    if (!GslTraceOn())
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    GslHost().trace(text);
}

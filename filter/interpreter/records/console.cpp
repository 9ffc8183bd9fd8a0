/*
 * Keeps one sink pointer for the whole program; while it is null, texts go to standard output.
 */
#include "interpreter/records/console.h"

#include <cstdio>

namespace {
ConsoleSink g_sink = nullptr;
}

void consoleMessage(const char* text)
{
    if (g_sink)
        g_sink(text);
    else
        std::fputs(text, stdout);
}

ConsoleSink setConsoleSink(ConsoleSink sink)
{
    ConsoleSink earlier = g_sink;
    g_sink = sink;
    return earlier;
}

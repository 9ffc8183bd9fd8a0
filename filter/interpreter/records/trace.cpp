/*
 * Sends a text to the current output state's trace stream, or drops it silently.
 */
#include "interpreter/records/trace.h"

#include <cstdio>

#include "interpreter/records/output_state.h"

void vrnTrace(const char* text)
{
    const OutputState* os = currentOutputState();
    if (!os || !os->traceSwitch || !os->traceStream)
        return;
    std::fprintf(os->traceStream, "%s", text);
}

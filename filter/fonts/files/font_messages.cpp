/*
 * Passes each diagnostic to one replaceable output; until a host installs its own, the text goes
 * to the interpreter's trace as "caption: text", cut to a 600-byte line.
 */
#include "fonts/files/font_messages.h"

#include <cstdio>

#include "interpreter/records/trace.h"

namespace {
void toInterpreterTrace(const char* caption, const char* text)
{
    char line[600];
    std::snprintf(line, sizeof line, "%s: %s\n", caption, text);
    vrnTrace(line);
}

FontMessageOutput current = toInterpreterTrace;
}

void setFontMessageOutput(FontMessageOutput output) { current = output ? output : toInterpreterTrace; }

void fontMessage(const char* caption, const char* text) { current(caption, text); }

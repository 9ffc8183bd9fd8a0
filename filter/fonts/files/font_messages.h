// The one channel of the font library's diagnostics. The library never waits
// for a user: a message goes to the output that the host installed (the
// filter sends it to its trace file), by default to the interpreter's trace.
#pragma once

using FontMessageOutput = void (*)(const char* caption, const char* text);

// Installs the output; null restores the default.
void setFontMessageOutput(FontMessageOutput output);
void fontMessage(const char* caption, const char* text);

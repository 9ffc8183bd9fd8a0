// The one way out to standard output for the interpreter's few fixed texts
// ("mixcolr: internal error" and the like): tests and fuzz targets redirect
// it to capture and count them.
#pragma once

// Receives each text whole, newline included.
using ConsoleSink = void (*)(const char* text);

// Writes the text to standard output, or hands it to the sink in force.
void consoleMessage(const char* text);

// Makes sink receive every later text (null: standard output again);
// returns the sink it replaces.
ConsoleSink setConsoleSink(ConsoleSink sink);

// The filter's trace file, written while the current options' ImpTraceLevel
// is above 0.
#pragma once
#include <cstdint>

// Appends text to the current options' ImpTraceFile; a new file begins with
// "Create log file\r\n". 0, or -1 when the file can be neither opened nor
// created (the text is lost).
int32_t ImpTrace(const char* text);

// True while the current options ask for a trace.
bool TraceOn();
// ImpTrace when TraceOn().
void TraceText(const char* text);
// Formatted TraceText; the text is cut at 1023 characters.
void TraceFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The program's only output: errors, warnings and the printer list, as text
// on the standard output.
#pragma once
#include <functional>
#include <string>

#if defined(__GNUC__)
#define PRINTCGM_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PRINTCGM_PRINTF(f, a)
#endif

// "Error:\n", the message, "\n".
void ReportError(const char* format, ...) PRINTCGM_PRINTF(1, 2);
// "Warning:\n", the message, "\n".
void ReportWarning(const char* format, ...) PRINTCGM_PRINTF(1, 2);
// Plain formatted text.
void PrintText(const char* format, ...) PRINTCGM_PRINTF(1, 2);

// Where the text goes: the standard output unless a test captures it.
using OutputSink = std::function<void(const std::string&)>;
void SetOutputSink(OutputSink sink);

/*
 * Formats printf-style messages into strings and passes each one whole to the sink, or to the
 * standard output when no sink is set.
 */
#include "messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
// A local static is constructed on first use, so a message can be sent before main starts.
OutputSink& Sink()
{
    static OutputSink sink;
    return sink;
}

void Emit(const std::string& text)
{
    if (Sink())
        Sink()(text);
    else
        std::fputs(text.c_str(), stdout);
}

std::string Format(const char* format, va_list args)
{
    // The measuring pass uses up its argument list, so it runs on a copy and args stays fresh for
    // the second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // Covers both empty text and a formatting error.
    if (n <= 0)
        return {};
    std::vector<char> buffer(size_t(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), size_t(n));
}
}

void SetOutputSink(OutputSink sink)
{
    Sink() = std::move(sink);
}

void ReportError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit("Error:\n" + Format(format, args) + "\n");
    va_end(args);
}

void ReportWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit("Warning:\n" + Format(format, args) + "\n");
    va_end(args);
}

void PrintText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Emit(Format(format, args));
    va_end(args);
}

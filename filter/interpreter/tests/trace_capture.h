// Collects what the interpreter writes to its trace stream (a file, so it
// works the same in both trees).
#pragma once
#include <cctype>
#include <cstdio>
#include <string>

#include "test_files.h"

struct TraceCapture {
    std::FILE* stream = nullptr;

    // One file per test; characters a file name cannot hold become '-'.
    explicit TraceCapture(std::string name)
    {
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '-';
        stream = std::fopen(testfiles::tempPath("trace-" + name + ".txt").c_str(), "w+b");
    }
    ~TraceCapture()
    {
        if (stream)
            std::fclose(stream);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::string text()
    {
        if (!stream)
            return {};
        std::fflush(stream);
        long end = std::ftell(stream);
        std::string out(size_t(end > 0 ? end : 0), '\0');
        std::fseek(stream, 0, SEEK_SET);
        size_t got = out.empty() ? 0 : std::fread(&out[0], 1, out.size(), stream);
        out.resize(got);
        std::fseek(stream, 0, SEEK_END);
        return out;
    }
};

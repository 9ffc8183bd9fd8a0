/*
 * Writes a byte buffer to a file in binary mode and aborts with the system's reason if opening,
 * writing or closing fails; an empty buffer gives an empty file.
 */
#include "scratch_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void writeScratchFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const int opened = errno;
    bool ok = f != nullptr;
    if (f) {
        ok = (size == 0 || std::fwrite(data, 1, size, f) == size) && ok;
        // Closing flushes buffered bytes, so a full disk may show only here; it runs even after a
        // failed write.
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) {
        std::fprintf(stderr, "fuzz input: cannot write the scratch file %s: %s\n", path.c_str(),
                     std::strerror(f ? errno : opened));
        std::abort();
    }
}

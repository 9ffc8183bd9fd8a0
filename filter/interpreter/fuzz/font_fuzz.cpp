// libFuzzer entry: a font file or compound font file through the loader and glyph renderer (see font_input.h).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "font_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch =
        (std::filesystem::temp_directory_path() / ("cgm-font-fuzz-" + std::to_string(getpid()))).string();
    runFontInput(data, size, scratch);
    return 0;
}

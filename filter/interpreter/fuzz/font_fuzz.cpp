// libFuzzer entry: a font file or compound font file through the loader and glyph renderer (see font_input.h).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "font_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch = "/tmp/cgm-font-fuzz-" + std::to_string(getpid());
    runFontInput(data, size, scratch);
    return 0;
}

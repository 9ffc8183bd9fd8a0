// libFuzzer entry: companion file elements and values through the font map,
// the attribute defaults and a metafile that uses them (see companion_input.h).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "companion_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch =
        (std::filesystem::temp_directory_path() / ("cgm-companion-fuzz-" + std::to_string(getpid()))).string();
    runCompanionInput(data, size, scratch);
    return 0;
}

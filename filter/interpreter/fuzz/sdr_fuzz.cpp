// libFuzzer entry: structured data records through their reader (see sdr_input.h).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "sdr_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string scratch =
        (std::filesystem::temp_directory_path() / ("cgm-fuzz-" + std::to_string(getpid()))).string();
    runSdrInput(data, size, scratch);
    return 0;
}

// libFuzzer entry: whole metafiles through the front (see metafile_input.h).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "metafile_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One scratch name per process: -jobs and -fork run several at once.
    static const std::string scratch =
        (std::filesystem::temp_directory_path() / ("cgm-fuzz-" + std::to_string(getpid()))).string();
    runMetafileInput(data, size, scratch);
    return 0;
}

// libFuzzer entry: a settings file through the ini store (see ini_input.h).
#include <cstddef>
#include <cstdint>

#include "ini_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    runIniInput(data, size);
    return 0;
}

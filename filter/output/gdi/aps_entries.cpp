#include "gdi/aps_entries.h"

#include <cstring>

#include "records/alloc.h"
#include "gdi/gdi_driver.h"
#include "gdi/gdi_objects.h"
#include "host_callbacks.h"

namespace {

struct ApsIdEntry {
    int32_t length;
    char* bytes;
    int32_t failedAbove;   // structures opened on top of this one that could not be pushed
};

ApsIdEntry* g_stack;
int32_t g_depth;
int32_t g_failedAtBottom;   // failed pushes while the stack was empty

int32_t& innermostFailures() { return g_depth > 0 ? g_stack[g_depth - 1].failedAbove : g_failedAtBottom; }

void writeComment(const char* prefix, const char* id, int32_t length)
{
    char buffer[16 + 16384];
    const int n = FormatApsComment(buffer, int(sizeof buffer), prefix, id, length);
    WriteGdiComment(buffer, n);
}

CountedText topId()
{
    CountedText top{0, ""};
    apsIdTop(&top);
    return top;
}

int32_t fire(int32_t kind, void* first, const void* second, const void* third)
{
    const CixCallbackSlot* slot = CixRegistered(kind);
    return slot ? slot->function(first, second, third, slot->user) : 0;
}

}  // namespace

int FormatApsComment(char* buffer, int size, const char* prefix, const char* id, int32_t idLength)
{
    const int prefixLength = int(std::strlen(prefix));
    int32_t n = 0;
    while (id && n < idLength && id[n] != '\0')
        ++n;
    if (prefixLength + n > size)
        n = size - prefixLength;
    std::memcpy(buffer, prefix, size_t(prefixLength));
    if (n > 0)
        std::memcpy(buffer + prefixLength, id, size_t(n));
    return prefixLength + n;
}

bool apsIdPush(const char* id, int32_t length)
{
    if (length < 0)
        length = 0;
    char* copy = static_cast<char*>(kqr_malloc(size_t(length) + 1));
    if (!copy || growArray(size_t(g_depth) + 1, &g_stack) != 0) {
        kqr_free(copy);
        ++innermostFailures();
        return false;
    }
    if (length > 0)
        std::memcpy(copy, id, size_t(length));
    copy[length] = '\0';
    g_stack[g_depth++] = {length, copy, 0};
    return true;
}

void apsIdTop(CountedText* top)
{
    if (g_depth == 0 || !top)
        return;
    *top = {g_stack[g_depth - 1].length, g_stack[g_depth - 1].bytes};
}

void apsIdPop()
{
    if (g_depth == 0)
        return;
    --g_depth;
    kqr_free(g_stack[g_depth].bytes);
}

void apsIdClear()
{
    while (g_depth > 0)
        apsIdPop();
    kqr_free(g_stack);
    g_stack = nullptr;
    g_failedAtBottom = 0;
}

int GSLbeginAps(void*, const char* id, int32_t idLength, const char* type, int32_t typeLength,
                int32_t inheritance, int* status)
{
    if (status)
        *status = 0;
    if (!apsIdPush(id, idLength))
        return 1;
    writeComment("BegAps_", id, idLength);
    if (!CixRegistered(11))
        return 1;
    CountedText counted{idLength, id};
    CountedText kind{typeLength, type};
    int32_t flag = inheritance;
    fire(11, &counted, &kind, &flag);
    return 0;
}

int GSLbeginApsBody(void*)
{
    if (innermostFailures() > 0)
        return 0;
    CountedText top = topId();
    writeComment("BegApsBody_", top.bytes, top.length);
    if (!CixRegistered(13))
        return 0;
    const int32_t answer = fire(13, &top, nullptr, nullptr);
    setApsBodyOption(answer);
    return 0;
}

int GSLendAps(void*)
{
    int32_t& failures = innermostFailures();
    if (failures > 0) {
        --failures;
        return 0;
    }
    CountedText top = topId();
    writeComment("EndAps_", top.bytes, top.length);
    fire(14, &top, nullptr, nullptr);
    apsIdPop();
    return 0;
}

int GSLapsAttribute(void*, const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength,
                    int* status)
{
    if (status)
        *status = 0;
    if (!CixRegistered(12) || innermostFailures() > 0)
        return 1;
    CountedText top = topId();
    CountedText kind{typeLength, type};
    CountedText sdr{dataLength, reinterpret_cast<const char*>(data)};
    fire(12, &top, &kind, &sdr);
    return 0;
}

/*
 * Wraps the C allocator with a settable size limit and overflow checks, so a refused request looks
 * to callers like ordinary exhaustion.
 */
#include "interpreter/records/alloc.h"

#include <cstdint>
#include <cstdlib>

namespace {
size_t failAbove = 0;

bool refused(size_t size) { return failAbove != 0 && size > failAbove; }

bool productFits(size_t count, size_t size, size_t* product)
{
    // Dividing tests the product without computing it, so it cannot wrap; a zero size passes and
    // yields 0.
    if (size != 0 && count > SIZE_MAX / size)
        return false;
    *product = count * size;
    return true;
}
}

void kqrFailAbove(size_t bytes) { failAbove = bytes; }

void* kqr_malloc(size_t size) { return refused(size) ? nullptr : std::malloc(size); }

void* kqr_calloc(size_t count, size_t size)
{
    size_t bytes;
    if (!productFits(count, size, &bytes) || refused(bytes))
        return nullptr;
    return std::calloc(1, bytes);
}

// A refused resize leaves the old block allocated and owned by the caller, just as a failed
// realloc does.
void* kqr_realloc(void* block, size_t size) { return refused(size) ? nullptr : std::realloc(block, size); }

void kqr_free(void* block) { std::free(block); }

int growArray(size_t count, void** array, size_t elementSize)
{
    size_t bytes;
    if (!productFits(count, elementSize, &bytes))
        return -1;
    // A zero-byte realloc may free the block; keep one byte so the array stays owned.
    void* grown = kqr_realloc(*array, bytes ? bytes : 1);
    if (!grown)
        return -1;
    *array = grown;
    return 0;
}

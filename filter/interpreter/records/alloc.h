// The one allocation family of the filter library, so allocation can be
// replaced in one place.
#pragma once
#include <cstddef>

void* kqr_malloc(size_t size);
// Fails (returns null) when count x size does not fit in a size_t.
void* kqr_calloc(size_t count, size_t size);
void* kqr_realloc(void* block, size_t size);
void kqr_free(void* block);

// Tests: every request of more than this many bytes fails (0: none).
void kqrFailAbove(size_t bytes);

// Resizes *array to count x elementSize bytes; 0, or -1 with *array unchanged.
int growArray(size_t count, void** array, size_t elementSize);

template <class T>
int growArray(size_t count, T** array)
{
    void* block = *array;
    if (growArray(count, &block, sizeof(T)) != 0)
        return -1;
    *array = static_cast<T*>(block);
    return 0;
}

// Reading n values whose count comes from the file: memory follows the
// values that actually arrive, never the count alone.
#pragma once
#include <cstddef>
#include <cstdint>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"

// Values read and allocated at a time.
constexpr int ReadRun = 1024;

// Up to n values through read (which fills up to k values and answers a
// count) into an array that grows with the values present. 0 with *array
// (null for n <= 0), or -68, -35 or the read error.
template <class T, class Read>
int readGrowing(int64_t n, T** array, Read read)
{
    *array = nullptr;
    if (n <= 0)
        return 0;
    T* values = nullptr;
    int64_t capacity = 0;
    int64_t done = 0;
    while (done < n) {
        if (done == capacity) {
            int64_t grown = capacity ? capacity * 2 : ReadRun;
            if (grown > n)
                grown = n;
            if (growArray(size_t(grown), &values) != 0) {
                kqr_free(values);
                return ErrOutOfMemory;
            }
            capacity = grown;
        }
        const int64_t room = capacity - done;
        const int want = int(room < ReadRun ? room : ReadRun);
        const int r = read(want, values + done);
        if (r < 0 || r < want) {
            kqr_free(values);
            return r < 0 ? r : ErrInsufficientData;
        }
        done += r;
    }
    *array = values;
    return 0;
}

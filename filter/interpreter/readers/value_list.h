// n values of one kind through one value reader, as every encoding reads its
// lists: it stops at the first value that does not arrive and passes an
// error on.
#pragma once

// The number of values read, or the reader's error.
template <class T, class Read>
int readValueList(int n, T* out, Read read)
{
    int done = 0;
    while (done < n) {
        const int r = read(&out[done]);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        ++done;
    }
    return done;
}

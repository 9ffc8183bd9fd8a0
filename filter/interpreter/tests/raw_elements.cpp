/*
 * Splits the bytes of a binary CGM into elements, joining partitioned parameters and stopping
 * quietly where the data runs out.
 */
#include "raw_elements.h"

#include <algorithm>

std::vector<RawElement> rawElements(const std::vector<uint8_t>& d)
{
    std::vector<RawElement> out;
    size_t i = 0;
    auto word = [&](size_t at) { return at + 1 < d.size() ? (int(d[at]) << 8) | d[at + 1] : 0; };
    while (i + 2 <= d.size()) {
        const int w = word(i);
        i += 2;
        // For example, 0x4024 gives class 4, id 1 and a length of 4 bytes.
        RawElement e{w >> 12, (w >> 5) & 0x7F, {}};
        size_t length = size_t(w & 31);
        bool more = false;
        if (length == 31) {
            const int l = word(i);
            i += 2;
            more = (l & 0x8000) != 0;
            length = size_t(l & 0x7FFF);
        }
        for (;;) {
            const size_t end = std::min(d.size(), i + length);
            // A length word cut off by the end of the data can leave i past it, so both bounds are
            // clamped and the range is then empty.
            e.params.insert(e.params.end(), d.begin() + long(std::min(i, d.size())), d.begin() + long(end));
            i = end;
            if (!more || i + 2 > d.size())
                break;
            const int l = word(i);
            i += 2;
            more = (l & 0x8000) != 0;
            length = size_t(l & 0x7FFF);
        }
        // Odd-length parameters are followed by a pad byte.
        if (i & 1)
            ++i;
        const bool last = e.cls == 0 && e.id == 2;
        out.push_back(std::move(e));
        if (last)
            break;
    }
    return out;
}

// Writes character-encoded metafiles for tests: opcodes from the encoding's
// table, basic format numbers, strings and six-bit streams.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "element_names.h"
#include "interpreter/readers/character_opcodes.h"

struct CharacterCgm {
    std::string data;

    CharacterCgm& raw(const std::string& bytes)
    {
        data += bytes;
        return *this;
    }
    // The opcode of (cls, id), searched in the reader's own table.
    CharacterCgm& op(int cls, int id)
    {
        int c = 0, i = 0;
        for (int b = 0x20; b <= 0x2A; ++b)
            if (singleByteOpcode(b, &c, &i) && c == cls && i == id)
                return raw(std::string(1, char(b)));
        for (int first = 0x30; first <= 0x39; ++first)
            for (int second = 0x20; second <= 0x3F; ++second)
                if (twoByteOpcode(first, second, &c, &i) && c == cls && i == id)
                    return raw(std::string{char(first), char(second)});
        return *this;
    }
    CharacterCgm& op(ElementId e) { return op(e.cls, e.id); }
    // Basic format: 4 data bits in the first byte, 5 in each further one.
    static std::string basic(int64_t value, int firstBits = 4, int flags = 0)
    {
        const bool negative = value < 0;
        uint64_t m = uint64_t(negative ? -value : value);
        int more = 0;
        while ((m >> (firstBits + 5 * more)) != 0)
            ++more;
        std::string out;
        int shift = 5 * more;
        out += char(0x40 | (more ? 0x20 : 0) | (negative ? 0x10 : 0) | flags | int((m >> shift) & ((1u << firstBits) - 1)));
        for (int k = more - 1; k >= 0; --k)
            out += char(0x40 | (k ? 0x20 : 0) | int((m >> (5 * k)) & 0x1F));
        return out;
    }
    CharacterCgm& integer(int64_t v) { return raw(basic(v)); }
    // A real at the default exponent -10, exponents not allowed.
    CharacterCgm& real(double v) { return raw(basic(int64_t(std::lround(v * 1024.0)))); }
    CharacterCgm& string(const std::string& s) { return raw("\x1bX" + s + "\x1b\\"); }
    CharacterCgm& points(const std::vector<int>& xy)
    {
        for (size_t i = 0; i < xy.size(); i += 2) {
            integer(i == 0 ? xy[0] : xy[i] - xy[i - 2]);
            integer(i == 0 ? xy[1] : xy[i + 1] - xy[i - 1]);
        }
        return *this;
    }
    // The bits of incremental-mode codes: "00" 0, "01" -1, "10" +1, then
    // "11", a run of 1 bits (0 to 4) ended by a 0 below four, the extra
    // bits over the class's base (2, 3, 5, 9, 17) and the sign.
    static std::string incremental(const std::vector<int>& codes)
    {
        std::string bits;
        for (int v : codes) {
            const int m = v < 0 ? -v : v;
            if (m <= 1) {
                bits += v == 0 ? "00" : (v < 0 ? "01" : "10");
                continue;
            }
            const int run = m == 2 ? 0 : m <= 4 ? 1 : m <= 8 ? 2 : m <= 16 ? 3 : 4;
            static const int base[] = {2, 3, 5, 9, 17};
            static const int extraBits[] = {0, 1, 2, 3, 3};
            bits += "11" + std::string(size_t(run), '1') + (run < 4 ? "0" : "");
            for (int b = extraBits[run] - 1; b >= 0; --b)
                bits += ((m - base[run]) >> b) & 1 ? '1' : '0';
            bits += v < 0 ? '1' : '0';
        }
        return bits;
    }
    // Six-bit stream bytes of a bit string ("0101...").
    static std::string stream(std::string bits)
    {
        while (bits.size() % 6)
            bits += '0';
        std::string out;
        for (size_t i = 0; i < bits.size(); i += 6)
            out += char(0x40 | std::stoi(bits.substr(i, 6), nullptr, 2));
        return out;
    }
};

// Byte builders for OutlineFontFile and CompoundFontFile fixtures, written
// straight from the format tables (not by the font compiler), and the files
// they land in.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fonts/files/olf_format.h"

namespace fonttest {

// Appends the low 16 bits, high byte first. The wide parameter takes signed and unsigned words
// alike: -200 is written as FF 38.
inline void put16(std::vector<uint8_t>& b, int32_t v)
{
    b.push_back(uint8_t(uint32_t(v) >> 8));
    b.push_back(uint8_t(v));
}

inline void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(uint8_t(v >> s));
}

// A font file in parts, in the order in which bytes() writes them. Nothing checks the parts
// against each other, so a test can build a file whose header contradicts its tables.
struct FontBytes {
    int16_t header[olf::HeaderWords] = {};
    struct Entry {
        int16_t code, advance, start;
    };
    std::vector<Entry> directory;
    std::vector<uint16_t> pool;            // plain words; scrambled on writing
    std::vector<std::pair<uint16_t, int16_t>> kerning;
    bool hinted = false;
    int16_t hintIndex[olf::HintIndexWords] = {};
    int16_t zoneWords[8] = {};             // threshold, target, 3 lows, 3 highs
    int32_t limit = 0;
    std::vector<int16_t> hintWords;

    // Counts taken from the tables unless set explicitly after this call.
    void count()
    {
        // A count changed afterwards stays as set, because bytes() writes the header as it finds
        // it.
        header[olf::PoolWords] = int16_t(pool.size());
        header[olf::DirectoryEntries] = int16_t(directory.size());
        header[olf::KerningEntries] = int16_t(kerning.size());
        header[olf::HintWords] = int16_t(hinted ? hintWords.size() : 0);
    }

    std::vector<uint8_t> bytes() const
    {
        std::vector<uint8_t> b(olf::Signature, olf::Signature + olf::SignatureSize);
        for (int16_t w : header)
            put16(b, w);
        // Four words, so 8 bytes for each entry; the third word is written as 0.
        for (const Entry& e : directory) {
            put16(b, e.code);
            put16(b, e.advance);
            put16(b, 0);
            put16(b, e.start);
        }
        // The state starts from the seed on each call and moves on before each word, so the first
        // word is already combined with the second state. Only the pool is scrambled.
        int32_t s = olf::Seed;
        for (uint16_t w : pool) {
            s = olf::nextState(s);
            put16(b, w ^ uint16_t(s & 0xFFFF));
        }
        for (auto& k : kerning) {
            put16(b, k.first);
            put16(b, k.second);
        }
        if (hinted) {
            for (int16_t n : hintIndex)
                put16(b, n);
            for (int16_t w : zoneWords)
                put16(b, w);
            // The limit is the one 32-bit value of the hint block, and 8 zero bytes separate it
            // from the hint words.
            put32(b, uint32_t(limit));
            b.insert(b.end(), 8, 0);
            for (int16_t w : hintWords)
                put16(b, w);
        }
        return b;
    }
};

// Two glyphs (0: a line, 'A': a triangle), one kerning pair, a hint block.
inline FontBytes sampleFont()
{
    FontBytes f;
    f.header[olf::BottomLine] = -200;
    f.header[olf::TopLine] = 800;
    f.header[olf::CapHeight] = 1000;
    f.header[olf::StrokeFlag] = 0;
    f.pool = {'m', 0, 0, 'd', 10, 0, 'm', 0, 0, 'd', 100, 0, 'd', 50, 100};
    // start counts pool words: the line of glyph 0 takes words 0 to 5, so the triangle of 'A'
    // begins at word 6.
    f.directory = {{0, 500, 0}, {65, 1000, 6}};
    // The key packs two character codes into one word: 65 << 8 | 65 is 16705, the pair "AA".
    f.kerning = {{uint16_t(65 << 8 | 65), -50}};
    f.hinted = true;
    f.hintIndex[65] = 1;
    // Threshold -20, and a first zone from 0 to 10: its low is word 2, its high is word 5.
    f.zoneWords[0] = -20;
    f.zoneWords[2] = 0;
    f.zoneWords[5] = 10;
    f.limit = 1000000;
    f.hintWords = {1, 0, 0, 100};
    f.count();
    return f;
}

// Replaces a file of the same name. A plain name lands in the working directory, where tests start
// the managers with "." or "./".
inline std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return name;
}

struct Member {
    std::string name;          // up to 30 bytes, written unterminated when 30
    std::vector<uint8_t> bytes;
};

// Writes header, entries and then the member data without gaps. Passing another magic builds a
// container with a wrong signature.
inline std::vector<uint8_t> compoundBytes(const std::vector<Member>& members, const char magic[4] = "DffD")
{
    std::vector<uint8_t> b(magic, magic + 4);
    put32(b, 0);
    put32(b, uint32_t(members.size()));
    // Offsets count from the start of the file, so the first member follows the last entry. With
    // members of 120 and 300 bytes, the second offset is the first plus 120.
    uint32_t offset = uint32_t(olf::compound::HeaderSize + olf::compound::EntrySize * members.size());
    for (const Member& m : members) {
        put32(b, offset);
        put32(b, uint32_t(m.bytes.size()));
        std::string n = m.name;
        // Shorter names are padded with zero bytes to the fixed field size.
        n.resize(olf::compound::NameSize, '\0');
        b.insert(b.end(), n.begin(), n.end());
        offset += uint32_t(m.bytes.size());
    }
    for (const Member& m : members)
        b.insert(b.end(), m.bytes.begin(), m.bytes.end());
    return b;
}

}  // namespace fonttest

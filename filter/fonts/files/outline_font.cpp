/*
 * Reads one outline font into memory and refuses it when a count, a start index or a hint record
 * would lead outside its table. load works strictly in file order, because the source is read
 * forward without seeking. Table sizes come from header counts that soundHeader has already
 * passed, and the composite check runs last since it walks the unmasked programs through
 * olf_find_Glyph and olf_glyph_Program. Tables are hung on the font as soon as they are allocated,
 * so olf_free_Font can undo a load broken off at any step.
 */
#include "fonts/files/outline_font.h"

#include <cstring>

#include "fonts/files/compound_file.h"
#include "interpreter/records/alloc.h"

namespace {
// Shared by the whole process, so each load has to restart it before unmasking a pool.
int32_t maskState = olf::Seed;

// Hides which of the two sources is in use; a null file selects the compound member. A read counts
// as good only when all n bytes arrive.
struct Reader {
    FontSource source;

    bool read(void* buffer, int32_t n)
    {
        if (n == 0)
            return true;
        if (source.file)
            return std::fread(buffer, 1, size_t(n), source.file) == size_t(n);
        return cfread(source.member, buffer, n) == n;
    }

    void close()
    {
        if (source.file)
            std::fclose(source.file);
        else
            cfclose(source.member);
    }
};

// The counts of the header as the tables' sizes: each part is one 16-bit
// size, so a count is refused before its byte size could wrap.
bool soundHeader(const int16_t* h)
{
    // Pool and hint words need no upper test: a signed 16-bit count is at most 32767, which is
    // 65534 bytes and fits the limit of a part.
    return h[olf::PoolWords] >= 0 && h[olf::DirectoryEntries] >= 1 &&
           h[olf::DirectoryEntries] <= olf::MaxDirectoryEntries && h[olf::KerningEntries] >= 0 &&
           h[olf::KerningEntries] <= olf::MaxKerningEntries && h[olf::HintWords] >= 0 &&
           h[olf::CapHeight] != 0 && h[olf::TopLine] > h[olf::BottomLine];
}

// Programs run from each start to the next; all inside the pool.
bool soundDirectory(const GlyphDirectoryEntry* d, int32_t entries, int32_t poolWords)
{
    // Starts may repeat but not fall, so no program length is negative. Starts 0, 10, 10 in a pool
    // of 24 words give lengths 10, 0 and 14.
    int32_t previous = 0;
    for (int32_t i = 0; i < entries; ++i) {
        if (d[i].start < previous || d[i].start > poolWords)
            return false;
        previous = d[i].start;
    }
    return true;
}

bool soundHintRecords(const int16_t* index, const int16_t* words, int32_t count)
{
    for (int i = 0; i < olf::HintIndexWords; ++i) {
        int32_t n = index[i];
        if (n == 0)
            continue;
        // The stored index is one too high so that 0 can mean no record. n = 5 puts the two stem
        // counts at words 4 and 5; counts 2 and 1 add 2 x 3 words, so the record needs count >=
        // 12.
        int32_t at = n - 1;
        if (at < 0 || at + 2 > count)
            return false;
        int32_t nx = words[at], ny = words[at + 1];
        if (nx < 0 || ny < 0 || nx > olf::MaxStemsPerAxis || ny > olf::MaxStemsPerAxis)
            return false;
        if (at + 2 + 2 * (nx + ny) > count)
            return false;
    }
    return true;
}

// Composites ('a') nested deeper than the renderer follows, or leading back to
// themselves; programs walked as the renderer walks them (an unknown opcode
// skips one word). The recursion is bounded by the nesting limit.
enum : uint8_t { Unvisited, OnPath, Done };

// Depth-first walk with three marks. A component found OnPath closes a loop; a Done one is not
// walked again, so shared components cost one walk.
bool acyclicFrom(const OutlineFont* font, int32_t glyph, uint8_t* mark, int32_t level)
{
    if (mark[glyph] == Done)
        return true;
    if (mark[glyph] == OnPath || level > olf::MaxCompositeDepth)
        return false;
    mark[glyph] = OnPath;
    int32_t length;
    const uint16_t* program = olf_glyph_Program(font, glyph, &length);
    for (int32_t p = 0; p < length;) {
        // The opcode is the low byte; the high byte carries other fields and must be masked off.
        switch (program[p] & 0xFF) {
        case olf::OpAccent:
            // Operands are looked up only if both lie inside the program. Codes are signed in the
            // directory, hence the cast. A code without an entry resolves to glyph 0 and is
            // followed there.
            if (p + 2 < length && (!acyclicFrom(font, olf_find_Glyph(font, int16_t(program[p + 1])), mark, level + 1) ||
                                   !acyclicFrom(font, olf_find_Glyph(font, int16_t(program[p + 2])), mark, level + 1)))
                return false;
            p += 5;
            break;
        case olf::OpBezier:
            p += 7;
            break;
        case olf::OpDraw:
        case olf::OpContour:
        case olf::OpMove:
            p += 3;
            break;
        default:
            p += 1;
        }
    }
    mark[glyph] = Done;
    return true;
}

template <class T>
T* allocate(size_t count)
{
    // Callers take null for lack of memory, so an empty table still asks for one element. The
    // visit marks and olf_free_Font also rely on the block being zeroed.
    return static_cast<T*>(kqr_calloc(count ? count : 1, sizeof(T)));
}

bool loadHints(Reader& in, OutlineFont* font)
{
    uint8_t raw[olf::HintBlockSize];
    if (!in.read(raw, olf::HintBlockSize))
        return false;
    // Taken from the raw bytes, as the 16-bit swap below stops short of this 32-bit value.
    const uint8_t* l = raw + olf::HintLimitOffset;
    int32_t limit = int32_t(uint32_t(l[0]) << 24 | uint32_t(l[1]) << 16 | uint32_t(l[2]) << 8 | l[3]);
    olf_swap_Words(raw, olf::HintLimitOffset, 2);
    HintBlock* block = allocate<HintBlock>(1);
    if (!block)
        return false;
    // Attached before the next step that can fail, so that olf_free_Font releases the block and
    // its words.
    font->hints = block;
    std::memcpy(block->index, raw, sizeof block->index);
    std::memcpy(&block->negativeThreshold, raw + 512, 2);
    std::memcpy(&block->negativeTarget, raw + 514, 2);
    std::memcpy(block->zoneLow, raw + 516, 6);
    std::memcpy(block->zoneHigh, raw + 522, 6);
    // A stored 12500000 becomes 12.5.
    block->sizeLimit = float(double(limit) * 1e-6);
    const int32_t count = font->header[olf::HintWords];
    block->words = allocate<int16_t>(size_t(count));
    if (!block->words || !in.read(block->words, 2 * count))
        return false;
    olf_swap_Words(block->words, 2 * count, 2);
    return soundHintRecords(block->index, block->words, count);
}

bool load(Reader& in, OutlineFont* font, bool compound)
{
    char signature[olf::SignatureSize];
    if (!in.read(signature, olf::SignatureSize))
        return false;
    for (int i = 0; i < olf::SignatureSize; ++i)
        if (signature[i] != olf::Signature[i] && (compound || i != olf::SignatureLooseByte))
            return false;
    if (!in.read(font->header, 2 * olf::HeaderWords))
        return false;
    // The swap is unconditional, so the loader counts on a little-endian host.
    olf_swap_Words(font->header, 2 * olf::HeaderWords, 2);
    const int16_t* h = font->header;
    if (!soundHeader(h))
        return false;
    const int32_t entries = h[olf::DirectoryEntries];
    const int32_t poolWords = h[olf::PoolWords];
    font->directory = allocate<GlyphDirectoryEntry>(size_t(entries));
    if (!font->directory || !in.read(font->directory, entries * olf::DirectoryEntrySize))
        return false;
    olf_swap_Words(font->directory, entries * olf::DirectoryEntrySize, 2);
    if (!soundDirectory(font->directory, entries, poolWords))
        return false;
    font->pool = allocate<uint16_t>(size_t(poolWords));
    if (!font->pool || !in.read(font->pool, 2 * poolWords))
        return false;
    olf_swap_Words(font->pool, 2 * poolWords, 2);
    // The masks were applied to the words in host order from the first pool word on, so the swap
    // comes first and the generator starts over for every font.
    olf_reset_Mask(olf::Seed);
    for (int32_t i = 0; i < poolWords; ++i)
        font->pool[i] ^= olf_next_Mask();
    const int32_t kerning = h[olf::KerningEntries];
    if (kerning != 0) {
        font->kerning = allocate<KerningEntry>(size_t(kerning));
        if (!font->kerning || !in.read(font->kerning, kerning * olf::KerningEntrySize))
            return false;
        olf_swap_Words(font->kerning, kerning * olf::KerningEntrySize, 2);
    }
    if (h[olf::HintWords] != 0 && !loadHints(in, font))
        return false;
    auto* mark = allocate<uint8_t>(size_t(entries));
    if (!mark)
        return false;
    // The marks are kept across all starting glyphs, and the first failure ends the loop.
    bool acyclic = true;
    for (int32_t g = 0; acyclic && g < entries; ++g)
        acyclic = acyclicFrom(font, g, mark, 0);
    kqr_free(mark);
    return acyclic;
}
}

void olf_swap_Words(void* buffer, int32_t length, int32_t width)
{
    if (width != 2 && width != 4)
        return;
    auto* b = static_cast<uint8_t*>(buffer);
    // An incomplete value at the end of the buffer is left as it is.
    for (int32_t i = 0; i + width <= length; i += width)
        for (int32_t a = i, z = i + width - 1; a < z; ++a, --z) {
            uint8_t t = b[a];
            b[a] = b[z];
            b[z] = t;
        }
}

uint16_t olf_next_Mask()
{
    // The state advances before it is used, so the starting state itself is not a mask: from state
    // 1 the first mask is 16807.
    maskState = olf::nextState(maskState);
    return uint16_t(maskState & 0xFFFF);
}

void olf_reset_Mask(int32_t state) { maskState = state; }

OutlineFont* olf_load_Font(FontSource source)
{
    Reader in{source};
    OutlineFont* font = allocate<OutlineFont>(1);
    if (font && load(in, font, source.file == nullptr)) {
        in.close();
        return font;
    }
    // Also takes a null font or one with some tables still missing.
    olf_free_Font(font);
    in.close();
    return nullptr;
}

void olf_free_Font(OutlineFont* font)
{
    if (!font)
        return;
    kqr_free(font->pool);
    kqr_free(font->directory);
    kqr_free(font->kerning);
    if (font->hints)
        kqr_free(font->hints->words);
    kqr_free(font->hints);
    kqr_free(font);
}

int32_t olf_find_Glyph(const OutlineFont* font, int32_t code)
{
    const GlyphDirectoryEntry* d = font->directory;
    // Needs the codes in ascending order. hi lies one past the last candidate, and a midpoint that
    // no longer moves ends the search. With codes 32, 65, 66, 97, code 97 is met at index 2, then
    // 3; code 40 goes 2, 1, 0 and stops there without a match.
    int32_t lo = 0, hi = font->header[olf::DirectoryEntries];
    int32_t mid = hi / 2;
    while (d[mid].code != code) {
        if (d[mid].code < code)
            lo = mid;
        else
            hi = mid;
        int32_t next = (lo + hi) / 2;
        if (next == mid)
            break;
        mid = next;
    }
    return d[mid].code == code ? mid : 0;
}

uint16_t* olf_glyph_Program(const OutlineFont* font, int32_t index, int32_t* length)
{
    // The last entry has no successor, so its program runs to the end of the pool. The returned
    // pointer lies inside the font's pool and is not freed by the caller.
    const int32_t start = font->directory[index].start;
    const int32_t end = index + 1 < font->header[olf::DirectoryEntries] ? font->directory[index + 1].start
                                                                          : font->header[olf::PoolWords];
    *length = end - start;
    return font->pool + start;
}

/*
 * Turns a FontDescription into the bytes of an outline font. writeOutlineFont works on its own
 * copy, which it sorts by glyph code and kerning pair; it checks the limits of the format and has
 * checkPrograms examine the commands and composites. Bytes are produced only after the last check,
 * in the order signature, header, directory, masked glyph programs, kerning and, for a hinted
 * font, the hint block. On failure the error text is set and the result is empty.
 */
#include <algorithm>
#include <map>
#include <set>

#include "font_description.h"
#include "olf_format.h"

namespace {
// High byte first: -2 becomes FF FE. Bits above the low 16 are dropped without an error, so ranges
// have to be checked beforehand.
void put16(std::vector<uint8_t>& out, int32_t v)
{
    out.push_back(uint8_t(uint32_t(v) >> 8));
    out.push_back(uint8_t(v));
}

bool fits16(int32_t v) { return v >= -32768 && v <= 32767; }

// Length of a command with its opcode: a Bezier is 1 + 6 words. Zero marks an unknown opcode,
// which checkPrograms must refuse, since stepping by zero would never end.
int32_t commandWords(int32_t op)
{
    switch (op) {
    case olf::OpAccent: return 5;
    case olf::OpBezier: return 7;
    case olf::OpDraw: case olf::OpContour: case olf::OpMove: return 3;
    default: return 0;
    }
}

// Returns false so that checkPrograms can return the call itself; writeOutlineFont puts a comma
// and its empty vector after it.
bool fail(std::string* error, const std::string& text)
{
    *error = text;
    return false;
}

// First walks each program command by command and notes which codes its composites use, then
// measures how deep those uses nest. The second step relies on the first having proved that each
// part exists.
bool checkPrograms(const FontDescription& f, std::string* error)
{
    std::map<int32_t, const GlyphSource*> byCode;
    for (const GlyphSource& g : f.glyphs)
        byCode[g.code] = &g;
    std::map<int32_t, std::vector<int32_t>> uses;
    for (const GlyphSource& g : f.glyphs) {
        const auto& p = g.program;
        for (size_t i = 0; i < p.size();) {
            int32_t n = commandWords(p[i]);
            // Also catches a last command cut short: a Bezier with five operands has 6 words where
            // 7 are needed.
            if (n == 0 || i + n > p.size())
                return fail(error, "glyph " + std::to_string(g.code) + ": bad command at word " + std::to_string(i));
            for (int32_t k = 1; k < n; ++k)
                if (!fits16(p[i + k]))
                    return fail(error, "glyph " + std::to_string(g.code) + ": operand out of 16 bits");
            // Operands 1 and 2 are glyph codes; the two offsets after them need only the 16-bit
            // check above.
            if (p[i] == olf::OpAccent) {
                for (int k = 1; k <= 2; ++k) {
                    if (!byCode.count(p[i + k]))
                        return fail(error, "glyph " + std::to_string(g.code) + ": composite of missing code " +
                                               std::to_string(p[i + k]));
                    uses[g.code].push_back(p[i + k]);
                }
            }
            i += n;
        }
    }
    // Nesting depth by memoised walk; a cycle never settles.
    std::map<int32_t, int32_t> depth;
    // Codes whose walk has begun but not finished; meeting one again means that the glyph contains
    // itself.
    std::set<int32_t> open;
    std::string cycle;
    // A glyph without parts has depth 0: if A uses B and B uses the plain C, then C is 0, B 1 and
    // A 2. The lambda takes itself as a parameter because it cannot call itself by name.
    auto walk = [&](auto& self, int32_t code) -> int32_t {
        if (depth.count(code))
            return depth[code];
        // A depth far beyond real nesting, which carries the cycle up to the comparison with
        // MaxCompositeDepth.
        if (open.count(code))
            return 1 << 20;
        open.insert(code);
        int32_t d = 0;
        // The cap keeps the sum from growing along a chain above a cycle. uses[code] may add empty
        // lists during the recursion, but a std::map keeps the reference to this list valid.
        for (int32_t u : uses[code])
            d = std::max(d, 1 + std::min(self(self, u), 1 << 20));
        open.erase(code);
        return depth[code] = d;
    };
    for (const GlyphSource& g : f.glyphs)
        if (walk(walk, g.code) > olf::MaxCompositeDepth)
            return fail(error, "glyph " + std::to_string(g.code) + ": composites refer to themselves or nest deeper than " +
                                   std::to_string(olf::MaxCompositeDepth));
    return true;
}
}

std::vector<uint8_t> writeOutlineFont(FontDescription f, std::string* error)
{
    std::vector<uint8_t> none;
    // Puts equal codes side by side for the next check, glyph 0 in front, and fixes the order
    // shared by directory and pool.
    std::sort(f.glyphs.begin(), f.glyphs.end(), [](auto& a, auto& b) { return a.code < b.code; });
    for (size_t i = 1; i < f.glyphs.size(); ++i)
        if (f.glyphs[i].code == f.glyphs[i - 1].code)
            return fail(error, "two glyphs of code " + std::to_string(f.glyphs[i].code)), none;
    // A negative code would sort ahead of 0, so it is refused here too.
    if (f.glyphs.empty() || f.glyphs[0].code != 0)
        return fail(error, "no glyph 0: unknown characters are drawn with the first glyph, give one for code 0"), none;
    if (f.glyphs.size() > size_t(olf::MaxDirectoryEntries))
        return fail(error, "more than " + std::to_string(olf::MaxDirectoryEntries) + " glyphs"), none;
    if (f.cap <= 0 || f.top <= f.bottom || !fits16(f.cap) || !fits16(f.top) || !fits16(f.bottom))
        return fail(error, "metrics: need cap > 0 and top > bottom within 16 bits"), none;
    size_t pool = 0;
    for (const GlyphSource& g : f.glyphs) {
        if (g.code < -32768 || g.code > 32767 || !fits16(g.advance))
            return fail(error, "glyph " + std::to_string(g.code) + ": code or advance out of 16 bits"), none;
        pool += g.program.size();
    }
    if (pool > size_t(olf::MaxPoolWords))
        return fail(error, "glyph programs hold " + std::to_string(pool) + " words, more than " +
                               std::to_string(olf::MaxPoolWords)), none;
    if (!checkPrograms(f, error))
        return none;
    // Sorted by pair key first, so two entries for one pair end up next to each other.
    std::sort(f.kerning.begin(), f.kerning.end());
    for (size_t i = 1; i < f.kerning.size(); ++i)
        if (f.kerning[i].first == f.kerning[i - 1].first)
            return fail(error, "two kerning entries for one pair"), none;
    if (f.kerning.size() > size_t(olf::MaxKerningEntries))
        return fail(error, "too many kerning entries"), none;
    std::vector<int32_t> hintWords;
    std::vector<int32_t> hintIndex(olf::HintIndexWords, 0);
    // Without the flag any hints are ignored, and the header's hint word count stays 0.
    if (f.hinted) {
        for (const GlyphHints& h : f.hints) {
            if (h.code < 0 || h.code >= olf::HintIndexWords)
                return fail(error, "hints for code " + std::to_string(h.code) + ": only codes 0-255 have hints"), none;
            if (h.x.size() > size_t(olf::MaxStemsPerAxis) || h.y.size() > size_t(olf::MaxStemsPerAxis))
                return fail(error, "hints for code " + std::to_string(h.code) + ": more than " +
                                       std::to_string(olf::MaxStemsPerAxis) + " stems on an axis"), none;
            // Positions count from 1 because 0 in the index means no hints. A record with 2 x
            // stems and 1 y stem takes 2 + 4 + 2 = 8 words, so if it is the first it gets 1 and
            // the next gets 9.
            hintIndex[h.code] = int32_t(hintWords.size()) + 1;
            hintWords.push_back(int32_t(h.x.size()));
            hintWords.push_back(int32_t(h.y.size()));
            for (const Stem& s : h.x) hintWords.insert(hintWords.end(), {s.p, s.q});
            for (const Stem& s : h.y) hintWords.insert(hintWords.end(), {s.p, s.q});
        }
        // The block exists only with hint words: an empty record keeps the zones.
        if (hintWords.empty())
            hintWords = {0, 0};
        if (hintWords.size() > size_t(olf::MaxHintWords))
            return fail(error, "too many hint words"), none;
    }
    std::vector<uint8_t> out(olf::Signature, olf::Signature + olf::SignatureSize);
    int32_t header[olf::HeaderWords] = {};
    header[olf::PoolWords] = int32_t(pool);
    header[olf::DirectoryEntries] = int32_t(f.glyphs.size());
    header[olf::KerningEntries] = int32_t(f.kerning.size());
    header[olf::HintWords] = int32_t(hintWords.size());
    header[olf::StrokeFlag] = f.strokeFlag;
    header[olf::BottomLine] = f.bottom;
    header[olf::TopLine] = f.top;
    header[olf::CapHeight] = f.cap;
    for (int32_t w : header)
        put16(out, w);
    // Offset in words, not bytes: programs of 0, 9 and 12 words start at 0, 0 and 9. The pool
    // below must follow the same glyph order.
    int32_t start = 0;
    for (const GlyphSource& g : f.glyphs) {
        put16(out, g.code);
        put16(out, g.advance);
        put16(out, 0);
        put16(out, start);
        start += int32_t(g.program.size());
    }
    // The state runs on through all programs without a restart, so the mask of a word depends on
    // its position in the whole pool. It steps before each word, the first included; a reader has
    // to step the same way.
    int32_t state = olf::Seed;
    for (const GlyphSource& g : f.glyphs)
        for (int32_t w : g.program) {
            state = olf::nextState(state);
            put16(out, (w & 0xFFFF) ^ (state & 0xFFFF));
        }
    for (auto& k : f.kerning) {
        put16(out, k.first);
        put16(out, k.second);
    }
    if (f.hinted) {
        // One entry for each code, then the thresholds, all three low zone edges before the high
        // ones, the limit, eight zero bytes and the stem records.
        for (int32_t n : hintIndex) put16(out, n);
        put16(out, f.negativeThreshold);
        put16(out, f.negativeTarget);
        for (int32_t v : f.zoneLow) put16(out, v);
        for (int32_t v : f.zoneHigh) put16(out, v);
        const uint32_t l = uint32_t(f.sizeLimitMillionths);
        // This value takes 32 bits, high byte first like the 16-bit words.
        out.insert(out.end(), {uint8_t(l >> 24), uint8_t(l >> 16), uint8_t(l >> 8), uint8_t(l)});
        out.insert(out.end(), 8, 0);
        for (int32_t w : hintWords) put16(out, w);
    }
    return out;
}

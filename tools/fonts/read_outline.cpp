// Outline fonts through FreeType in font units: every curve maps one to one
// onto a glyph program command (cubic as 'b', quadratic raised exactly to a
// cubic), the first contour of a glyph starts with 'm', the others with 'l',
// and each contour is closed with a line back to its start. Type 1 fonts also
// give their alignment zones (BlueValues, BlueScale) and each glyph's stems
// (edge, width) to the hint block: the far edge of a stem is the hinted
// coordinate.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TYPE1_TABLES_H

#include <cmath>
#include <algorithm>
#include <map>

#include "font_description.h"
#include "olf_format.h"

namespace {
// The stems of a Type 1 charstring (FreeType hands them out decrypted):
// hstem, vstem, hstem3 and vstem3, also inside subroutines (hint
// replacement), vstems relative to the side bearing of hsbw or sbw.
struct StemReader {
    // Lets callsubr fetch a subroutine by number, so it must be set before run.
    FT_Face face = nullptr;
    std::vector<Stem> x, y;
    // Added to each vstem edge, which puts the stems in the same x coordinates as the outline.
    int32_t sbx = 0;
    // stack collects operands until an operator takes them; psStack holds what callothersubr hands
    // back to pop.
    std::vector<int32_t> stack, psStack;

    // Hint replacement may state a stem again, so an equal pair is stored once. The order of first
    // appearance is kept, and it decides which stems survive the cut in glyphStems.
    static void add(std::vector<Stem>& to, int32_t edge, int32_t width)
    {
        if (width <= 0)
            return;   // ghost and edge hints
        for (const Stem& s : to)
            if (s.p == edge && s.q == width)
                return;
        to.push_back({edge, width});
    }

    // Interprets one charstring and calls itself for subroutines. The operand stack is shared
    // between levels, so numbers pushed before a call reach the subroutine and its results come
    // back. False means truncated data, a failed subroutine or too deep a nesting; glyphStems then
    // drops all stems of the glyph.
    bool run(const uint8_t* c, size_t n, int depth)
    {
        // The glyph's own charstring runs at depth 0; the limit also ends a subroutine that calls
        // itself.
        if (depth > 10)
            return false;
        for (size_t i = 0; i < n;) {
            const int v = c[i++];
            // Bytes from 32 up begin a number, lower ones are operators.
            if (v >= 32) {
                int32_t value;
                if (v <= 246) {
                    // One byte covers -107 to 107: 32 gives -107, 139 gives 0, 246 gives 107.
                    value = v - 139;
                } else if (v <= 250) {
                    if (i >= n) return false;
                    // Two bytes, 108 to 1131: 247 0 gives 108, and 250 255 gives 3 * 256 + 255 +
                    // 108 = 1131.
                    value = (v - 247) * 256 + c[i++] + 108;
                } else if (v <= 254) {
                    if (i >= n) return false;
                    // The negative mirror, -108 to -1131: 251 0 gives -108.
                    value = -(v - 251) * 256 - c[i++] - 108;
                } else {
                    if (i + 4 > n) return false;
                    // Big-endian 32 bits; the casts keep a set top bit from being shifted into the
                    // sign of an int.
                    value = int32_t(uint32_t(c[i]) << 24 | uint32_t(c[i + 1]) << 16 | uint32_t(c[i + 2]) << 8 | c[i + 3]);
                    i += 4;
                }
                stack.push_back(value);
                continue;
            }
            int op = v;
            if (op == 12) {
                if (i >= n) return false;
                // Two-byte operators move to 100 and up, clear of the one-byte ones below 32: 12 7
                // becomes 107.
                op = 100 + c[i++];
            }
            // Operands are addressed from the top of the stack, so k has to be taken before
            // anything is popped.
            const size_t k = stack.size();
            switch (op) {
            case 13:   // hsbw
                if (k >= 2) sbx = stack[k - 2];
                stack.clear();
                break;
            case 107:  // sbw
                if (k >= 4) sbx = stack[k - 4];
                stack.clear();
                break;
            case 1:
                if (k >= 2) add(y, stack[k - 2], stack[k - 1]);
                stack.clear();
                break;
            case 3:
                if (k >= 2) add(x, sbx + stack[k - 2], stack[k - 1]);
                stack.clear();
                break;
            case 102:  // hstem3
                for (size_t j = 0; j + 1 < k && k >= 6; j += 2) add(y, stack[k - 6 + j], stack[k - 5 + j]);
                stack.clear();
                break;
            case 101:  // vstem3
                for (size_t j = 0; j + 1 < k && k >= 6; j += 2) add(x, sbx + stack[k - 6 + j], stack[k - 5 + j]);
                stack.clear();
                break;
            case 10: { // callsubr
                if (k < 1) return false;
                // Only the subroutine number is popped; what lies below it stays for the
                // subroutine.
                const int32_t index = stack.back();
                stack.pop_back();
                std::vector<uint8_t> subr(65536);
                const FT_Long got = FT_Get_PS_Font_Value(face, PS_DICT_SUBR, FT_UInt(index), subr.data(), FT_Long(subr.size()));
                // FreeType returns the size the entry needs, which may exceed the buffer; such an
                // entry is refused, not read in part.
                if (got <= 0 || got > FT_Long(subr.size()) || !run(subr.data(), size_t(got), depth + 1))
                    return false;
                break;
            }
            case 11:   // return
                return true;
            case 116: { // callothersubr: its arguments come back through pop
                // The top two operands are the argument count and the routine number, and the
                // number is not looked at. In "5 1 3 callothersubr pop callsubr" the 1 and 3 are
                // dropped, 5 moves to psStack, pop brings it back and callsubr runs subroutine 5.
                // That is how stems given by hint replacement are reached.
                if (k < 2) return false;
                const int32_t count = stack[k - 2];
                stack.resize(k - 2);
                psStack.clear();
                for (int32_t j = 0; j < count && !stack.empty(); ++j) {
                    psStack.push_back(stack.back());
                    stack.pop_back();
                }
                break;
            }
            case 117:  // pop
                if (!psStack.empty()) {
                    stack.push_back(psStack.front());
                    psStack.erase(psStack.begin());
                }
                break;
            case 14:   // endchar
                return true;
            default:
                stack.clear();
            }
        }
        return true;
    }
};

// Stems of a glyph, at most 15 on each axis; none when the font is not Type 1.
void glyphStems(FT_Face face, FT_UInt index, int32_t code, FontDescription* font)
{
    std::vector<uint8_t> charstring(65536);
    const FT_Long n = FT_Get_PS_Font_Value(face, PS_DICT_CHAR_STRING, index, charstring.data(), FT_Long(charstring.size()));
    if (n <= 0 || n > FT_Long(charstring.size()))
        return;
    StemReader r;
    r.face = face;
    // A charstring that fails halfway gives no hints at all, not a partial set.
    if (!r.run(charstring.data(), size_t(n), 0))
        return;
    // The minimum means resize can only shorten: the stems found first are kept.
    r.x.resize(std::min<size_t>(r.x.size(), olf::MaxStemsPerAxis));
    r.y.resize(std::min<size_t>(r.y.size(), olf::MaxStemsPerAxis));
    // A glyph without stems gets no record, so a non-empty hint list means that some glyph has
    // stems.
    if (!r.x.empty() || !r.y.empty())
        font->hints.push_back({code, r.x, r.y});
}

// Windows-1252 codes 0x80-0x9F in Unicode; 0 where the code page has none.
constexpr uint16_t Cp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// State shared by the FreeType callbacks while one glyph is decomposed: start serves closing,
// current serves closing and the quadratic conversion. One Walk serves one glyph, since first must
// be true at its first contour.
struct Walk {
    std::vector<int32_t>* program;
    bool first = true;
    FT_Vector start{}, current{};
};

int32_t r(FT_Pos v) { return int32_t(v); }

// FreeType has no callback for the end of a contour, so moveTo calls this before the next contour
// and readOutlineFont once after the last. It adds nothing before the first contour or when the
// pen is already back at the start.
void closeContour(Walk& w)
{
    if (!w.first && (w.current.x != w.start.x || w.current.y != w.start.y))
        w.program->insert(w.program->end(), {olf::OpDraw, r(w.start.x), r(w.start.y)});
}

int moveTo(const FT_Vector* to, void* user)
{
    Walk& w = *static_cast<Walk*>(user);
    // Must come before first, start and current change, as it still needs those of the previous
    // contour.
    closeContour(w);
    w.program->insert(w.program->end(), {w.first ? olf::OpMove : olf::OpContour, r(to->x), r(to->y)});
    w.first = false;
    w.start = w.current = *to;
    // Zero lets FreeType go on; another value would stop the decomposition.
    return 0;
}

int lineTo(const FT_Vector* to, void* user)
{
    Walk& w = *static_cast<Walk*>(user);
    w.program->insert(w.program->end(), {olf::OpDraw, r(to->x), r(to->y)});
    w.current = *to;
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    Walk& w = *static_cast<Walk*>(user);
    w.program->insert(w.program->end(),
                      {olf::OpBezier, r(c1->x), r(c1->y), r(c2->x), r(c2->y), r(to->x), r(to->y)});
    w.current = *to;
    return 0;
}

int conicTo(const FT_Vector* c, const FT_Vector* to, void* user)
{
    Walk& w = *static_cast<Walk*>(user);
    // Each cubic control point lies two thirds of the way from an end point to the quadratic one.
    // From (0,0) with control (30,60) to (90,0) they are (20,40) and (50,40), giving b 20 40 50 40
    // 90 0. The factor 2.0 keeps the division from truncating before lround.
    const FT_Vector p0 = w.current;
    // Degree elevation, rounded to font units.
    FT_Vector c1{FT_Pos(std::lround(p0.x + 2.0 * (c->x - p0.x) / 3)), FT_Pos(std::lround(p0.y + 2.0 * (c->y - p0.y) / 3))};
    FT_Vector c2{FT_Pos(std::lround(to->x + 2.0 * (c->x - to->x) / 3)), FT_Pos(std::lround(to->y + 2.0 * (c->y - to->y) / 3))};
    return cubicTo(&c1, &c2, to, user);
}
}

// Works in two passes over the codes: the first maps them to glyph indexes, the second turns each
// glyph into a program. Codes without a glyph are left out.
bool readOutlineFont(const std::string& path, bool symbolEncoding, FontDescription* font, std::string* error)
{
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) != 0)
        return *error = "FreeType does not start", false;
    if (FT_New_Face(library, path.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return *error = "FreeType cannot read " + path, false;
    }
    // The charmap chosen here decides what FT_Get_Char_Index takes below: the font's own codes for
    // a symbol font, Unicode otherwise.
    if (symbolEncoding) {
        if (FT_Select_Charmap(face, FT_ENCODING_ADOBE_CUSTOM) != 0 &&
            FT_Select_Charmap(face, FT_ENCODING_ADOBE_STANDARD) != 0)
            return *error = path + ": no font-specific encoding", false;
    } else if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        return *error = path + ": no Unicode charmap", false;
    }
    // Zeroed shift and delta make FreeType pass the coordinates on unchanged.
    FT_Outline_Funcs funcs{};
    funcs.move_to = moveTo;
    funcs.line_to = lineTo;
    funcs.conic_to = conicTo;
    funcs.cubic_to = cubicTo;
    int32_t spaceAdvance = 0;
    // Composites name their parts by code, but FreeType reports glyph indexes, so this maps back.
    // It must be complete before the second pass, as a part may have a higher code than the
    // composite.
    std::map<FT_UInt, int32_t> codeOfIndex;
    FT_UInt indexOfCode[256] = {};
    for (int32_t code = 32; code < 256; ++code) {
        FT_ULong ch = FT_ULong(code);
        // Code 0x80 looks up 0x20AC; 0x81 has no character and keeps index 0. From 0xA0 on,
        // Windows-1252 and Unicode agree.
        if (!symbolEncoding && code >= 0x80 && code < 0xA0)
            ch = Cp1252High[code - 0x80];
        indexOfCode[code] = ch ? FT_Get_Char_Index(face, ch) : 0;
        // When several codes share a glyph, the lowest one stands for it: if 32 and 160 both give
        // index 3, the entry stays 32.
        if (indexOfCode[code] && !codeOfIndex.count(indexOfCode[code]))
            codeOfIndex[indexOfCode[code]] = code;
    }
    for (int32_t code = 32; code < 256; ++code) {
        const FT_UInt index = indexOfCode[code];
        // NO_RECURSE makes FreeType report a composite as a list of parts instead of one merged
        // outline. Index 0 is the font's missing glyph and is skipped.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_RECURSE) != 0)
            continue;
        GlyphSource g{code, int32_t(face->glyph->metrics.horiAdvance), {}};
        // A Type 1 accented character (seac) becomes a composite when both
        // its parts are encoded; otherwise its full outline.
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format == FT_GLYPH_FORMAT_COMPOSITE && slot->num_subglyphs == 2) {
            FT_Int part[2], dx = 0, dy = 0, a1, a2;
            FT_UInt flags;
            FT_Matrix m;
            bool known = true;
            for (FT_UInt k = 0; k < 2; ++k) {
                if (FT_Get_SubGlyph_Info(slot, k, &part[k], &flags, &a1, &a2, &m) != 0 ||
                    !codeOfIndex.count(FT_UInt(part[k]))) {
                    known = false;
                    break;
                }
                // The first part is the base; only the second part's offset is kept.
                if (k == 1) {
                    dx = a1;
                    dy = a2;
                }
            }
            if (known) {
                g.program = {olf::OpAccent, codeOfIndex[FT_UInt(part[0])], codeOfIndex[FT_UInt(part[1])], dx, dy};
                font->glyphs.push_back(g);
                continue;
            }
        }
        // A composite that could not be named by codes is loaded again without NO_RECURSE, so that
        // FreeType merges its parts into an outline.
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE &&
            FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            continue;
        Walk w{&g.program};
        FT_Outline_Decompose(&face->glyph->outline, &funcs, &w);
        // Closes the last contour, which no further moveTo follows. An empty glyph such as a space
        // gets no words.
        closeContour(w);
        glyphStems(face, index, code, font);
        if (code == 32)
            spaceAdvance = g.advance;
        font->glyphs.push_back(g);
    }
    // Unknown characters draw as the space: a deliberate empty glyph 0.
    font->glyphs.push_back({0, spaceAdvance, {}});
    font->bottom = int32_t(face->bbox.yMin);
    font->top = int32_t(face->bbox.yMax);
    const FT_UInt capIndex = FT_Get_Char_Index(face, symbolEncoding ? 'A' : 'H');
    font->cap = 0;
    if (capIndex && FT_Load_Glyph(face, capIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0) {
        FT_BBox box;
        FT_Outline_Get_CBox(&face->glyph->outline, &box);
        font->cap = int32_t(box.yMax);
    }
    // The writer refuses a cap height of zero or less, so a font without a usable letter gets 7/10
    // of the em: 700 for 1000 units.
    if (font->cap <= 0)
        font->cap = int32_t(face->units_per_EM) * 7 / 10;
    PS_PrivateRec priv;
    // Fails for fonts without a Type 1 private dictionary, whose zones stay untouched.
    // num_blue_values counts single values, not pairs.
    if (FT_Get_PS_Font_Private(face, &priv) == 0 && priv.num_blue_values >= 2) {
        font->hinted = true;
        // The first pair is the baseline overshoot: below it nothing snaps.
        font->negativeThreshold = priv.blue_values[0];
        font->negativeTarget = priv.blue_values[1];
        for (int z = 0; z < 3; ++z) {
            const int i = 2 + 2 * z;
            // Zone z takes values 2 + 2z and 3 + 2z. With four values only zone 0 is filled; the
            // others get 0 to -1, an empty range.
            font->zoneLow[z] = i + 1 < priv.num_blue_values ? priv.blue_values[i] : 0;
            font->zoneHigh[z] = i + 1 < priv.num_blue_values ? priv.blue_values[i + 1] : -1;
        }
        // FreeType keeps BlueScale x 1000 in 16.16.
        font->sizeLimitMillionths = int32_t(std::lround(double(priv.blue_scale) / 65536.0 * 1000.0));
    }
    // Stems count even without alignment zones: the writer emits hints only when this flag is set.
    if (!font->hints.empty())
        font->hinted = true;
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

/*
 * Sets up a GDI font for the font manager's current row and writes text into the metafile with it,
 * as filled glyph outlines or, for upright unstretched text, through TextOutA. The font manager
 * reaches these functions through the table that trueTypePath returns. Set-up has to run before
 * text output, because the font and the plain flag it leaves in tt decide how the text is drawn.
 * An outline travels from GetGlyphOutlineA through flatten into a shared point buffer and leaves
 * as one PolyPolygon per glyph.
 */
#include "fonts/truetype/truetype_glyphs.h"

#include <cmath>
#include <cstring>

#include "fonts/files/font_messages.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "interpreter/records/alloc.h"
#include "fonts/truetype/truetype_faces.h"

namespace {
constexpr const char* ErrorCaption = "CGM IMPORT FILTER  --  error";
constexpr int FlattenDepth = 6;
// Tenths of a unit, so 8 means 0.8.
constexpr int32_t FlatTenths = 8;

struct FontKey {
    int32_t row = -1;   // matches no row at first
    int32_t height;
    float expansion, baseX, baseY, upX, upY;
    // The floats are compared exactly, so the smallest change of a setting makes a new font.
    bool operator==(const FontKey& o) const
    {
        return row == o.row && height == o.height && expansion == o.expansion && baseX == o.baseX &&
               baseY == o.baseY && upX == o.upX && upY == o.upY;
    }
};

struct TrueTypeState {
    HFONT font = nullptr;
    FontKey key;
    int32_t scaledHeight = 0;
    bool plain = false;
    POINT* points = nullptr;   // TrueTypeOutlinePoints, kept for the process
};
// One global state without a lock: set-up, text output and glyph drawing belong on the same
// thread.
TrueTypeState tt;

// Null both for a row outside the table and for a row without a face, so callers need a single
// test.
const TrueTypeFace* faceOf(int row)
{
    return row >= 0 && row < TrueTypeFaceRows && TrueTypeFaceTable[row].face ? &TrueTypeFaceTable[row] : nullptr;
}

// On false the four outputs are left untouched.
bool metrics(int row, int16_t* bottom, int16_t* top, int16_t* cap, const int32_t** widths)
{
    const TrueTypeFace* f = faceOf(row);
    if (!f)
        return false;
    *bottom = f->bottom;
    *top = f->top;
    *cap = f->cap;
    *widths = f->widths;
    return true;
}

// The minus sign makes GDI read the height as the em height instead of the cell height.
HFONT createFace(const TrueTypeFace& f, int32_t height)
{
    return CreateFontA(-height, 0, 0, 0, f.weight, DWORD(f.italic), 0, 0, DEFAULT_CHARSET, OUT_TT_PRECIS,
                       CLIP_CHARACTER_PRECIS, PROOF_QUALITY, 0, f.face);
}

// An information context answers font queries but takes no drawing. The caller ends it with
// DeleteDC.
HDC displayContext() { return CreateICA("DISPLAY", nullptr, nullptr, nullptr); }

// FIXED keeps the fraction in its low word and the integer in its high word, the layout of a
// little-endian 16.16 number: 1.5 becomes 98304, or 0x18000, giving value 1 and fract 0x8000.
FIXED toFixed(double v)
{
    const int32_t f = int32_t(v * 65536.0);
    FIXED out;
    std::memcpy(&out, &f, sizeof out);
    return out;
}

int32_t fixedValue(const FIXED& f)
{
    int32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// 16.16 to the nearest integer, halves up.
int32_t roundFixed(int32_t v) { return int32_t(std::floor((double(v) + 32768.0) / 65536.0)); }
// 16.16 to tenths, rounded the same way.
int32_t tenths(int32_t v) { return int32_t(std::floor(double(v) * 10.0 / 65536.0 + 0.5)); }

// Collects the contours of one glyph. The points are borrowed from tt, and counts holds valid
// entries only below contours.
struct Outline {
    POINT* points;
    int32_t count = 0;
    INT counts[TrueTypeOutlineContours];
    int32_t contours = 0;
    bool full = false;

    void add(int32_t x, int32_t y)
    {
        // Once the buffer is full, points are dropped while parsing goes on; the flag later stops
        // the drawing, so no cut-off glyph appears.
        if (count >= TrueTypeOutlinePoints) {
            full = true;
            return;
        }
        points[count++] = {x, y};
    }
};

struct T {
    int32_t x, y;
};

// Halves a cubic until its points lie close together or depth runs out, which gives at most 64
// points from depth 6. The test measures size, not straightness, so a long straight piece is split
// as well. Coordinates are tenths of a unit.
void flatten(Outline& o, T p0, T p1, T p2, T p3, int depth)
{
    auto l1 = [](T a, T b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); };
    if (depth == 0 || (l1(p1, p0) < FlatTenths && l1(p2, p1) < FlatTenths && l1(p3, p2) < FlatTenths &&
                       l1(p3, p0) < FlatTenths)) {
        // Only the end point is stored; the start is the end of the piece before it.
        o.add((p3.x + 5) / 10, (p3.y + 5) / 10);
        return;
    }
    auto mid = [](T a, T b) { return T{(a.x + b.x) / 2, (a.y + b.y) / 2}; };
    const T a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3), ab = mid(a, b), bc = mid(b, c), m = mid(ab, bc);
    // The first half must go first to keep the points in path order.
    flatten(o, p0, a, ab, m, depth - 1);
    flatten(o, m, bc, c, p3, depth - 1);
}
}

const TrueTypePath* trueTypePath()
{
    static const TrueTypePath path{metrics, kqr_create_TrueTypeFont, kqr_output_TrueTypeText};
    return &path;
}

// Resetting the key together with the font makes the next set-up build a new one; until then text
// output returns 0 without drawing.
void kqrForgetTrueTypeFont()
{
    if (tt.font)
        DeleteObject(tt.font);
    tt.font = nullptr;
    tt.key = FontKey{};
}

void kqr_create_TrueTypeFont()
{
    const FontManagerState& s = *kqrManagerState();
    // Plain means base (1, 0), up (0, 1) and expansion 1 on a row other than the faceless row 4.
    // It is worked out before the early returns, so it follows the current settings even when the
    // cached font is kept.
    tt.plain = s.baseX == 1 && s.baseY == 0 && s.upX == 0 && s.upY == 1 && s.expansion == 1 && s.currentRow <= 16 &&
               s.currentRow != 4;
    const TrueTypeFace* face = faceOf(s.currentRow);
    if (!face)
        return;
    const FontKey key{s.currentRow, s.characterHeight, s.expansion, s.baseX, s.baseY, s.upX, s.upY};
    // Testing the font as well as the key lets a failed creation be tried again with the same
    // settings.
    if (key == tt.key && tt.font)
        return;
    HDC ic = displayContext();
    if (!ic)
        return;
    // The key changes only after a display context was obtained; a failure above leaves the old
    // font and its key matching.
    tt.key = key;
    if (tt.font)
        DeleteObject(tt.font);
    // A trial font with an em of 1000 supplies the face's proportions.
    HFONT em = createFace(*face, 1000);
    HGDIOBJ previous = SelectObject(ic, em);
    TEXTMETRICA m{};
    GetTextMetricsA(ic, &m);
    // GDI does not delete a font that is still selected, so the old one goes back first.
    SelectObject(ic, previous);
    DeleteObject(em);
    const int32_t capUnits = m.tmHeight - m.tmInternalLeading - m.tmDescent;
    // Scales the cell height so that the part above the baseline, without internal leading,
    // matches the character height. With tmHeight 1100, leading 100 and descent 200, capUnits is
    // 800, and a character height of 40 gives 1100 * 40 / 800 = 55.
    tt.scaledHeight = capUnits > 0 ? m.tmHeight * s.characterHeight / capUnits : s.characterHeight;
    tt.font = createFace(*face, tt.scaledHeight);
    DeleteDC(ic);
}

int kqr_output_TrueTypeText(int32_t x, int32_t y, const char* text)
{
    const FontManagerState& s = *kqrManagerState();
    const TrueTypeFace* face = faceOf(s.currentRow);
    if (!face || !tt.font)
        return 0;
    HDC ic = displayContext();
    TEXTMETRICA m{};
    if (ic) {
        HGDIOBJ previous = SelectObject(ic, tt.font);
        GetTextMetricsA(ic, &m);
        SelectObject(ic, previous);
        DeleteDC(ic);
    }
    GenTextFillBrush();
    // Ratio of the face's cap height to the character height: 718 over 359 gives 2.
    const double c = double(face->cap) / s.characterHeight;
    const GlyphTransform& t = s.transform;
    MAT2 mat;
    // m21 goes to eM12 and m12 to eM21, so the glyph matrix is the transpose of the transform,
    // scaled by c.
    mat.eM11 = toFixed(t.m11 * c);
    mat.eM12 = toFixed(t.m21 * c);
    mat.eM21 = toFixed(t.m12 * c);
    mat.eM22 = toFixed(t.m22 * c);
    // Plain text: the path's own face and a transparent background, set once
    // for the whole text rather than around every character.
    int mode = 0;
    HGDIOBJ previous = nullptr;
    if (tt.plain) {
        mode = SetBkMode(GslMetafileDc, TRANSPARENT);
        previous = SelectObject(GslMetafileDc, tt.font);
    }
    float px = 0, py = 0;
    int32_t width = 0, i = 0, result = 0;
    for (; text[i] && result == 0; ++i) {
        // Through unsigned char, a byte such as 0xE9 indexes entry 233 and not a negative one.
        const unsigned char ch = static_cast<unsigned char>(text[i]);
        width = face->widths[ch];
        kqr_advance_Pen(i, width, &px, &py);
        result = kqr_draw_TrueTypeGlyph(int32_t(x + px), int32_t(y + py), ch, m.tmAscent, &mat);
    }
    // One more advance, with the index past the last character and the last width again. Empty
    // text and a failed glyph skip it.
    if (i > 0 && result == 0)
        kqr_advance_Pen(i, width, &px, &py);
    if (tt.plain) {
        // Takes tt.font out of the metafile context, so that a later set-up can delete it.
        SelectObject(GslMetafileDc, previous);
        SetBkMode(GslMetafileDc, mode);
    }
    return result;
}

int kqr_draw_TrueTypeGlyph(int32_t x, int32_t y, unsigned char character, int32_t ascent, const MAT2* transform)
{
    // A one-character string for TextOutA, which gets the length 1 and needs no terminator.
    const char c = char(character);
    if (tt.plain) {
        // In the path's own face (selected by the text output), not whatever
        // font the device context held.
        TextOutA(GslMetafileDc, x, y - ascent, &c, 1);
        return 0;
    }
    HDC ic = displayContext();
    if (!ic)
        return 0;
    HGDIOBJ previous = SelectObject(ic, tt.font);
    GLYPHMETRICS gm{};
    int result = 0;
    // The call without a buffer only asks for the size. A glyph without an outline, such as a
    // space, gives 0 and draws nothing.
    const DWORD size = GetGlyphOutlineA(ic, UINT(character), GGO_NATIVE, &gm, 0, nullptr, transform);
    // GDI_ERROR is the largest DWORD, so it must be caught before the size > 0 test. The error is
    // reported, but the result stays 0 and the text goes on.
    if (size == GDI_ERROR) {
        fontMessage(ErrorCaption, "GetGlyphOutline: GDI error");
    } else if (size > 0) {
        auto* buffer = static_cast<uint8_t*>(kqr_malloc(size));
        if (buffer) {
            // A second answer of another size means an incomplete outline; result 1 ends the text
            // loop.
            if (GetGlyphOutlineA(ic, UINT(character), GGO_NATIVE, &gm, size, buffer, transform) != size)
                result = 1;
            else
                DrawT2Outline(buffer, size, x, y);
            kqr_free(buffer);
        }
    }
    SelectObject(ic, previous);
    DeleteDC(ic);
    return result;
}

void DrawT2Outline(const uint8_t* outline, uint32_t size, int32_t x, int32_t y)
{
    // Allocated at the first outline and reused for later glyphs, so each call overwrites the
    // points of the one before.
    if (!tt.points)
        tt.points = static_cast<POINT*>(kqr_calloc(TrueTypeOutlinePoints, sizeof(POINT)));
    if (!tt.points)
        return;
    Outline o;
    o.points = tt.points;
    const uint8_t* p = outline;
    const uint8_t* end = outline + size;
    // The buffer is a run of polygons, each a header followed by curve records. Headers and points
    // are copied out with memcpy, so their alignment in the buffer does not matter.
    while (p + sizeof(TTPOLYGONHEADER) <= end) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, p, sizeof h);
        if (h.dwType != TT_POLYGON_TYPE) {
            fontMessage(ErrorCaption, "DrawT2Outline: error 2");
            return;
        }
        // cb covers the header and its curves. A value below the header size would stall the loop,
        // and one past the end would read outside the buffer.
        if (h.cb < sizeof h || h.cb > size_t(end - p))
            return;
        if (o.contours == TrueTypeOutlineContours) {
            o.full = true;
            break;
        }
        const int32_t first = o.count;
        const uint8_t* q = p + sizeof h;
        const uint8_t* polygonEnd = p + h.cb;
        int32_t prevX = fixedValue(h.pfxStart.x), prevY = fixedValue(h.pfxStart.y);
        while (q + 4 <= polygonEnd) {
            WORD type, points;
            std::memcpy(&type, q, 2);
            std::memcpy(&points, q + 2, 2);
            const uint8_t* pts = q + 4;
            // Leaves before anything is drawn, since the only drawing call comes after all
            // contours are read.
            if (pts + size_t(points) * sizeof(POINTFX) > polygonEnd)
                return;
            auto at = [&](int k, int32_t* px, int32_t* py) {
                POINTFX f;
                std::memcpy(&f, pts + size_t(k) * sizeof(POINTFX), sizeof f);
                *px = fixedValue(f.x);
                *py = fixedValue(f.y);
            };
            if (type == TT_PRIM_LINE) {
                for (int k = 0; k < points; ++k) {
                    // Writing into prevX and prevY makes the last point of the line the start of
                    // the next record.
                    at(k, &prevX, &prevY);
                    o.add(roundFixed(prevX), roundFixed(prevY));
                }
            } else if (type == TT_PRIM_QSPLINE) {
                // Each point but the last is a control point. Between two of them the curve passes
                // through their midpoint: points 0, 1, 2 give one piece with control 0 ending
                // midway between 0 and 1, and one with control 1 ending at 2.
                for (int k = 0; k + 1 < points; ++k) {
                    int32_t cx, cy, ex, ey;
                    at(k, &cx, &cy);
                    if (k == points - 2) {
                        at(k + 1, &ex, &ey);
                    } else {
                        int32_t nx, ny;
                        at(k + 1, &nx, &ny);
                        // The sum is taken in 64 bits because two 16.16 values can overflow 32.
                        ex = int32_t((int64_t(cx) + nx) / 2);
                        ey = int32_t((int64_t(cy) + ny) / 2);
                    }
                    const T c{tenths(cx), tenths(cy)};
                    flatten(o, T{tenths(prevX), tenths(prevY)}, c, c, T{tenths(ex), tenths(ey)}, FlattenDepth);
                    prevX = ex;
                    prevY = ey;
                }
            } else {
                fontMessage(ErrorCaption, "DrawT2Outline: error 1");
                return;
            }
            q = pts + size_t(points) * sizeof(POINTFX);
        }
        // The start point was not stored at the beginning, so it is added here, followed by the
        // first stored point. A start S with lines to A and B is stored as A, B, S, A.
        o.add(fixedValue(h.pfxStart.x) >> 16, fixedValue(h.pfxStart.y) >> 16);
        if (o.count > first)
            o.add(o.points[first].x, o.points[first].y);
        o.counts[o.contours++] = INT(o.count - first);
        p = polygonEnd;
    }
    if (o.full) {
        fontMessage(ErrorCaption, "DrawT2Outline: outline too large, glyph not drawn");
        return;
    }
    // The points were built around the glyph's own origin and move to the text position only now.
    for (int32_t i = 0; i < o.count; ++i) {
        o.points[i].x += x;
        o.points[i].y += y;
    }
    // All contours go in one call, so that an inner contour can cut a hole in an outer one.
    if (o.contours > 0 && !PolyPolygon(GslMetafileDc, o.points, o.counts, o.contours))
        fontMessage(ErrorCaption, "PolyPolygon: GDI error");
}

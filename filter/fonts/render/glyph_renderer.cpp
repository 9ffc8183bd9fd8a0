/*
 * Turns strings into lists of device points and hands them, contour by contour, to the sink. A
 * font is selected first; then run() walks the string, makes each glyph current, lets the advance
 * callback move the pen and has renderGlyph interpret the glyph's command words. Measuring takes
 * the same walk without drawing. Text blocks are cut into lines, measured and then drawn line by
 * line through the same path. The current glyph, its hint record, the angle and the point buffer
 * all live in the renderer, so one renderer can serve one drawing call at a time.
 */
#include "fonts/render/glyph_renderer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "fonts/files/font_messages.h"
#include "interpreter/records/alloc.h"

namespace {
// Curve points are held in tenths of a font unit, so this limit equals 25.6 font units.
constexpr int32_t FlatnessTenths = 256;

void message(const GlyphRenderer* r, const char* text)
{
    char box[200];
    std::snprintf(box, sizeof box, "%skqr_fprintf(%s)", r->messagePrefix, text);
    fontMessage("debug", box);
}

void message3(const GlyphRenderer* r, const char* text, int number, int character)
{
    char box[200];
    std::snprintf(box, sizeof box, "%skqr_fprintf(%s: %d,%c)", r->messagePrefix, text, number, character);
    fontMessage("debug", box);
}

// Conversion toward zero that saturates instead of leaving the int range.
int32_t trunc32(double v)
{
    // The negated comparison lets NaN in here as well, where it gives 0. Casting NaN or an
    // out-of-range double to int32_t would be undefined behaviour.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    if (v >= 2147483647.0)
        return INT32_MAX;
    return int32_t(v);
}

int32_t roundHalfUp(double v) { return trunc32(v + 0.5); }

// Symmetric about zero, unlike roundHalfUp: -2.5 gives -3 here and -2 there.
int32_t roundAway(double v) { return trunc32(v < 0 ? v - 0.5 : v + 0.5); }

// A grid-fitted stem spans a whole number of device units, and at least one:
// truncated to none, a thin stroke of small text would vanish.
int32_t stemWidth(double width)
{
    // A width of 2.9 gives 2, 0.4 gives 1 and -0.4 gives -1; exactly 0 stays 0.
    const int32_t whole = trunc32(width);
    if (whole != 0 || width == 0)
        return whole;
    return width < 0 ? -1 : 1;
}

// X and Y turn a font-unit vector into a device offset. The transform holds no translation, so
// callers add the glyph origin themselves.
double X(const GlyphRenderer* r, double x, double y) { return r->transform->m11 * x + r->transform->m12 * y; }
double Y(const GlyphRenderer* r, double x, double y) { return r->transform->m21 * x + r->transform->m22 * y; }
// The inverse pair carries a grid-fitted device offset back to font units, so that later commands
// continue from the fitted position.
double Xinv(const GlyphRenderer* r, double x, double y) { return r->transform->i11 * x + r->transform->i12 * y; }
double Yinv(const GlyphRenderer* r, double x, double y) { return r->transform->i21 * x + r->transform->i22 * y; }

// Appends a point unless it equals the last one in the buffer; the comparison is made after
// narrowing to 16 bits. The count is in int16_t values, two to a point.
void addPoint(GlyphRenderer* r, int32_t x, int32_t y)
{
    const int16_t px = int16_t(x), py = int16_t(y);
    if (r->count >= 2 && r->points[r->count - 2] == px && r->points[r->count - 1] == py)
        return;
    // Room is added when the count reaches a multiple of 256 above the last growth mark, so a
    // buffer that was emptied and refills is not reallocated again. At 256 values the request is
    // 2048 bytes; at 16128 values it would be 65536, which olf_realloc refuses. After a refusal
    // the point is dropped and the old buffer stays in use.
    if (r->count % 256 == 0 && r->count > r->grownAt) {
        void* block = r->points;
        if (olf_realloc(r, &block, r->count * 4 + 1024) != 0)
            return;
        r->points = static_cast<int16_t*>(block);
        r->grownAt = r->count;
    }
    r->points[r->count++] = px;
    r->points[r->count++] = py;
}

void callSink(GlyphRenderer* r, int opcode)
{
    // The sink answers how many values to keep at the front of the buffer, and later points are
    // appended behind them. An answer outside 0 to count empties it.
    int32_t keep = r->sink(opcode, r->count, r->points, r->kind, r->header[olf::StrokeFlag], r->depth);
    r->count = keep >= 0 && keep <= r->count ? keep : 0;
}

// Pulls a height onto a shared alignment line. Negative heights from the threshold upward collapse
// to one target, and others take the lower bound of the first zone that contains them. With all
// limits zero, as for a font without hints, v comes back unchanged.
int32_t zone(const GlyphRenderer* r, int32_t v)
{
    if (v < 0)
        return v < r->negativeThreshold ? v : r->negativeTarget;
    for (int i = 0; i < 3; ++i)
        if (r->zoneLow[i] <= v && v <= r->zoneHigh[i])
            return r->zoneLow[i];
    return v;
}

// Commands of every opcode this renderer knows, in words.
int32_t commandWords(int opcode)
{
    // The counts include the opcode word itself. An unknown opcode counts as one word, so the
    // interpreter can still move on.
    switch (opcode) {
    case olf::OpAccent:
        return 5;
    case olf::OpBezier:
        return 7;
    case olf::OpDraw:
    case olf::OpContour:
    case olf::OpMove:
        return 3;
    default:
        return 1;
    }
}

// Marks each point command whose point lies on a stem with the stem's index:
// x stems in bits 12-15, y stems in bits 8-11.
void hintSetup(GlyphRenderer* r)
{
    const int16_t* rec = r->hintRecord;
    // The record holds both stem counts, then a pair of position and width for each x stem, then
    // the pairs for the y stems. A point belongs to a stem when its coordinate equals position
    // plus width.
    const int32_t nx = rec[0], ny = rec[1];
    uint16_t* program = r->program;
    for (int32_t p = 0; p < r->programLength;) {
        // Clears the high byte first, since the marks are or-ed in and those of an earlier
        // selection would mix with the new ones.
        program[p] &= 0xFF;
        const int op = program[p];
        int32_t at;
        // A curve is matched by its end point, words 5 and 6, and not by its control points.
        if (op == olf::OpBezier)
            at = p + 5;
        else if (op == olf::OpDraw || op == olf::OpContour || op == olf::OpMove)
            at = p + 1;
        else {
            message(r, "lost in hintSetup\n");
            return;
        }
        if (at + 1 >= r->programLength)
            return;
        const int32_t x = int16_t(program[at]), y = int16_t(program[at + 1]);
        for (int32_t k = 0; k < nx; ++k)
            if (x == rec[2 + 2 * k] + rec[3 + 2 * k]) {
                // The index is stored from 1 so that 0 can mean no stem; four bits leave room for
                // 15 stems on an axis. A match on the second x stem sets 0x2000.
                program[p] |= uint16_t((k + 1) << 12);
                break;
            }
        for (int32_t k = 0; k < ny; ++k)
            if (y == rec[2 + 2 * nx + 2 * k] + rec[3 + 2 * nx + 2 * k]) {
                program[p] |= uint16_t((k + 1) << 8);
                break;
            }
        p = at + 2;
    }
}

// Makes a glyph current by loading its program, its length and its hint record. The glyph index
// must be valid for the font's directory.
void selectGlyph(GlyphRenderer* r, int32_t glyph)
{
    r->glyph = glyph;
    r->program = olf_glyph_Program(r->font, glyph, &r->programLength);
    r->hintRecord = nullptr;
    const int32_t code = r->font->directory[glyph].code;
    const HintBlock* hints = r->font->hints;
    // Index entries are word offsets counted from 1, with 0 for a character without hints; hence
    // the subtraction below.
    if (hints && code >= 0 && code < olf::HintIndexWords && hints->index[code] != 0) {
        r->hintRecord = hints->words + (hints->index[code] - 1);
        hintSetup(r);
    }
}

struct Hinting {
    bool grid;    // G
    bool hints;   // H
    bool zones;   // Z
    // Number of x stems, which is also where the y stems begin in the renderer's stem array.
    int32_t nx;
};

struct DevicePoint16 {
    int32_t x, y;
};

// Maps a font point to the device and replaces a coordinate that lies on a stem by the stem's
// fitted position. At a quarter turn the axes swap: at 90 degrees a y stem decides the device x.
// At other angles the plain transformed point is kept.
DevicePoint16 hintedPoint(const GlyphRenderer* r, const Hinting& h, int32_t angle, int32_t x, int32_t y, int xi,
                          int yi, int32_t ox, int32_t oy)
{
    double dx = ox + X(r, x, y), dy = oy + Y(r, x, y);
    if ((xi || yi) && angle % 90 == 0) {
        const float* hx = r->stems;
        const float* hy = r->stems + h.nx;
        switch (angle) {
        case 0:
            if (xi) dx = ox + hx[xi - 1];
            if (yi) dy = oy + hy[yi - 1];
            break;
        case 90:
            if (yi) dx = ox + hy[yi - 1];
            if (xi) dy = oy - hx[xi - 1];
            break;
        case 180:
            if (xi) dx = ox - hx[xi - 1];
            if (yi) dy = oy - hy[yi - 1];
            break;
        case 270:
            if (yi) dx = ox - hy[yi - 1];
            if (xi) dy = oy + hx[xi - 1];
            break;
        }
    }
    return {roundHalfUp(dx), roundHalfUp(dy)};
}

// Font units times ten, which gives the integer halving of curves one extra decimal digit.
struct Tenths {
    int32_t x, y;
};

Tenths mid(Tenths a, Tenths b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

int32_t l1(Tenths a, Tenths b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }

// Halves the curve until its control polygon is short enough or the depth is used up, recursing
// into the first half and looping on the second, so points come out in order. Just end points are
// added, because the start is already in the buffer. Depth d yields at most 2 to the power d
// points, 64 for depth 6.
void flatten(GlyphRenderer* r, Tenths p0, Tenths p1, Tenths p2, Tenths p3, int depth, int32_t ox, int32_t oy)
{
    while (depth > 0 && (l1(p1, p0) >= FlatnessTenths || l1(p2, p1) >= FlatnessTenths ||
                         l1(p3, p2) >= FlatnessTenths || l1(p3, p0) >= FlatnessTenths)) {
        const Tenths a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
        const Tenths ab = mid(a, b), bc = mid(b, c);
        const Tenths m = mid(ab, bc);
        flatten(r, p0, a, ab, m, depth - 1, ox, oy);
        p0 = m;
        p1 = bc;
        p2 = c;
        --depth;
    }
    // Back from tenths to whole font units, rounded: 127 becomes 13.
    const int32_t xe = (p3.x + 5) / 10, ye = (p3.y + 5) / 10;
    addPoint(r, roundHalfUp(ox + X(r, xe, ye)), roundHalfUp(oy + Y(r, xe, ye)));
}

// Small text gets coarser curves: height 12 allows depth 2, at most four segments, while heights
// above 30 allow 64.
int flatteningDepth(int32_t h)
{
    return h <= 10 ? 1 : h <= 14 ? 2 : h <= 16 ? 3 : h <= 20 ? 4 : h <= 30 ? 5 : 6;
}

// Strictly beyond both neighbours on one axis while strictly monotonic on the
// other.
bool extremeX(int32_t ax, int32_t ay, int32_t cx, int32_t cy, int32_t ex, int32_t ey)
{
    // The points (0,0), (10,5), (0,10) qualify: x turns back at 10 while y keeps rising.
    return ((ax < cx && cx > ex) || (ax > cx && cx < ex)) && ((ay < cy && cy < ey) || (ay > cy && cy > ey));
}

bool extremeY(int32_t ax, int32_t ay, int32_t cx, int32_t cy, int32_t ex, int32_t ey)
{
    return extremeX(ay, ax, cy, cx, ey, ex);
}

void renderGlyph(GlyphRenderer* r, int32_t ox, int32_t oy, int32_t height, int letter, int level);

// Draws a base glyph and then an accent, shifted by an offset in font units. Both are found by
// character code. The level guard ends composites that refer to each other in a circle.
void renderComposite(GlyphRenderer* r, const uint16_t* w, int32_t ox, int32_t oy, int32_t height, int level)
{
    const int32_t outer = r->glyph;
    if (level >= olf::MaxCompositeDepth)
        return;
    const int32_t base = olf_find_Glyph(r->font, int16_t(w[1]));
    const int32_t accent = olf_find_Glyph(r->font, int16_t(w[2]));
    const int32_t dx = int16_t(w[3]), dy = int16_t(w[4]);
    selectGlyph(r, base);
    renderGlyph(r, ox, oy, height, r->font->directory[base].code & 0xFF, level + 1);
    selectGlyph(r, accent);
    renderGlyph(r, roundHalfUp(ox + X(r, dx, dy)), roundHalfUp(oy + Y(r, dx, dy)), height,
                r->font->directory[accent].code & 0xFF, level + 1);
    // The caller's loop goes on reading the renderer's current program, so the outer glyph must be
    // restored before returning.
    selectGlyph(r, outer);
}

void renderGlyph(GlyphRenderer* r, int32_t ox, int32_t oy, int32_t height, int letter, int level)
{
    Hinting h{};
    // Grid fitting needs outlines parallel to the device axes, so it is off at angles that are not
    // multiples of 90.
    h.grid = *r->fontHinting && r->angle % 90 == 0;
    h.hints = h.grid && r->font->hints && r->hintRecord;
    // Without a hint block the size limit is 0, which keeps zones off for any height from 0 up.
    h.zones = height < r->sizeLimit * 1052;
    if (h.hints) {
        const int16_t* rec = r->hintRecord;
        h.nx = rec[0];
        const int32_t ny = rec[1];
        for (int32_t k = 0; k < h.nx; ++k) {
            const int32_t p = rec[2 + 2 * k], q = rec[3 + 2 * k];
            // The fitted edge is the unrounded device position plus a whole stem width. A position
            // at 2.0 with a width of 0.6 gives 3.0.
            r->stems[k] = float(stemWidth(X(r, q, 0)) + X(r, p, 0));
        }
        for (int32_t k = 0; k < ny; ++k) {
            const int32_t p = rec[2 + 2 * h.nx + 2 * k], q = rec[3 + 2 * h.nx + 2 * k];
            // Just the position passes through the zones; the width is relative and must stay as
            // it is.
            const int32_t pz = h.zones ? zone(r, p) : p;
            r->stems[h.nx + k] = float(stemWidth(Y(r, 0, q)) + Y(r, 0, pz));
        }
    }
    // Current point in font units, followed by the stem marks of the last end point, the shift
    // that fitting gave it, and a snapped tangent coordinate, in tenths, waiting for the next
    // curve. A zero px or py means none is waiting.
    int32_t cx = 0, cy = 0;
    int prevXi = 0, prevYi = 0;
    int32_t dx = 0, dy = 0;
    int32_t px = 0, py = 0;
    const int32_t length = r->programLength;
    for (int32_t p = 0; p < length;) {
        const uint16_t* w = r->program + p;
        const int op = w[0] & 0xFF;
        const int xi = h.hints ? (w[0] >> 12) & 0xF : 0;
        const int yi = h.hints ? (w[0] >> 8) & 0xF : 0;
        const int32_t words = commandWords(op);
        // A command cut off by the end of the program stops the glyph, but the points collected so
        // far still reach the sink.
        if (words > 1 && p + words > length) {
            message3(r, "error for letter = %c (%d)\n", letter, letter);
            break;
        }
        switch (op) {
        case olf::OpAccent:
            renderComposite(r, w, ox, oy, height, level);
            break;
        case olf::OpContour:
        case olf::OpMove:
            // Hands over the finished contour first; the fall-through then adds this command's
            // point as the start of the next one.
            callSink(r, op);
            [[fallthrough]];
        case olf::OpDraw: {
            const int32_t x0 = int16_t(w[1]), y0 = int16_t(w[2]);
            int32_t x = x0, y = h.zones ? zone(r, y0) : y0;
            const DevicePoint16 d = hintedPoint(r, h, r->angle, x, y, xi, yi, ox, oy);
            addPoint(r, d.x, d.y);
            // The fitted point is converted back so that a following curve starts where the device
            // point really is. The shift is used just when prevXi is set, so an older value left
            // in dx has no effect.
            if (xi) {
                x = trunc32(Xinv(r, d.x - ox, d.y - oy));
                dx = x - x0;
            }
            if (yi) {
                y = trunc32(Yinv(r, d.x - ox, d.y - oy));
                dy = y - y0;
            }
            cx = x;
            cy = y;
            px = py = 0;
            prevXi = xi;
            prevYi = yi;
            break;
        }
        case olf::OpBezier: {
            int32_t x1 = int16_t(w[1]), y1 = int16_t(w[2]);
            int32_t x2 = int16_t(w[3]), y2 = int16_t(w[4]);
            int32_t x3 = int16_t(w[5]), y3 = int16_t(w[6]);
            // When the first control point is level with the start, both take the zoned height,
            // which keeps the tangent horizontal. The same is done below for the second control
            // point and the end.
            int32_t sy = cy;
            if (h.zones) {
                if (y1 == cy) {
                    y1 = zone(r, y1);
                    sy = y1;
                } else {
                    y1 = zone(r, y1);
                }
                if (y3 == y2) {
                    y3 = zone(r, y3);
                    y2 = y3;
                } else {
                    y3 = zone(r, y3);
                }
            }
            // The first control point follows the shift of the start point, or the curve would
            // leave a fitted stem at a changed slope.
            if (prevXi)
                x1 += dx;
            if (prevYi)
                y1 += dy;
            Tenths s{cx * 10, sy * 10}, p1{x1 * 10, y1 * 10}, p2{x2 * 10, y2 * 10}, p3{x3 * 10, y3 * 10};
            // The previous curve ended in a snapped extreme; taking over its coordinate keeps the
            // tangent straight across the join.
            if (px) {
                p1.x = px;
                px = 0;
            }
            if (py) {
                p1.y = py;
                py = 0;
            }
            const DevicePoint16 e = hintedPoint(r, h, 0, x3, y3, xi, yi, ox, oy);
            // Cleared after the start shift has been used, because from here on these hold the
            // shift of this curve's end.
            dx = dy = 0;
            if (xi) {
                const int32_t nx3 = trunc32(Xinv(r, e.x - ox, e.y - oy));
                dx = nx3 - x3;
                p3.x = nx3 * 10;
            }
            if (yi) {
                const int32_t ny3 = trunc32(Yinv(r, e.x - ox, e.y - oy));
                dy = ny3 - y3;
                p3.y = ny3 * 10;
            }
            // The second control point moves along with the end point, preserving the tangent
            // there.
            p2.x += dx * 10;
            p2.y += dy * 10;
            // When another curve follows, words 12 and 13 are its end point: the seven words of
            // this command plus words 5 and 6 of the next.
            if (h.grid && p + 13 < length) {
                const int32_t ex = int16_t(w[12]), ey = int16_t(w[13]);
                const int32_t ax = s.x / 10, ay = s.y / 10, ccx = p3.x / 10, ccy = p3.y / 10;
                const int32_t devX = roundHalfUp(ox + X(r, p3.x / 10.0, p3.y / 10.0));
                const int32_t devY = roundHalfUp(oy + Y(r, p3.x / 10.0, p3.y / 10.0));
                // An end point with a vertical tangent where x turns back is snapped to a whole
                // device unit. Unrotated, from origin 0 and at 0.05 device units per font unit, x
                // = 333 lies at 16.65, rounds to 17 and returns as 3400 tenths.
                if (p2.x == p3.x && extremeX(ax, ay, ccx, ccy, ex, ey)) {
                    const int32_t xg = trunc32(10 * Xinv(r, devX - ox, devY - oy));
                    if (xg != p3.x)
                        p3.x = p2.x = px = xg;
                }
                if (p2.y == p3.y && extremeY(ax, ay, ccx, ccy, ex, ey)) {
                    const int32_t yg = trunc32(10 * Yinv(r, devX - ox, devY - oy));
                    if (yg != p3.y)
                        p3.y = p2.y = py = yg;
                }
            }
            flatten(r, s, p1, p2, p3, flatteningDepth(height), ox, oy);
            cx = p3.x / 10;
            cy = p3.y / 10;
            prevXi = xi;
            prevYi = yi;
            break;
        }
        default:
            message3(r, "error for letter = %c (%d)\n", letter, letter);
        }
        p += words;
    }
    // Flushes the last contour, so that no points are left waiting when the next glyph starts.
    callSink(r, olf::OpMove);
}

int32_t kerningOffset(const GlyphRenderer* r, int32_t previous, int32_t glyph, int32_t* kx, int32_t* ky)
{
    *kx = *ky = 0;
    const KerningEntry* k = r->font->kerning;
    const int32_t n = r->header[olf::KerningEntries];
    if (!k || n <= 0)
        return 0;
    // The previous code forms the high byte and the current one the low byte: 0x41 followed by
    // 0x56 gives 0x4156. The search below needs the table sorted by this key in ascending order.
    const uint16_t key = uint16_t((r->font->directory[previous].code & 0xFF) << 8 |
                                  uint16_t(r->font->directory[glyph].code));
    int32_t lo = 0, hi = n, mid = n / 2;
    while (k[mid].key != key) {
        if (k[mid].key < key)
            lo = mid;
        else
            hi = mid;
        const int32_t next = (lo + hi) / 2;
        // The midpoint no longer moves, so the range is exhausted. The midpoint stays below hi
        // until then, so the entry at index n is not read.
        if (next == mid)
            break;
        mid = next;
    }
    if (k[mid].key != key)
        return 0;
    *kx = roundAway(X(r, k[mid].value, 0));
    *ky = roundAway(Y(r, k[mid].value, 0));
    return 1;
}

// Walks the string once, for drawing or for measuring. Kerning shifts just the drawn glyph and not
// the pen, so it neither accumulates along the line nor changes the measured width.
int32_t run(GlyphRenderer* r, bool draw, int32_t x, int32_t y, const char* text, int32_t height, int32_t angle,
            int kerning)
{
    // Brings the angle into 0 to 359, so -90 becomes 270 and hintedPoint's cases can match it.
    r->angle = ((angle % 360) + 360) % 360;
    float penX = 0, penY = 0;
    int32_t previous = -1, width = 0, i = 0;
    for (; text[i]; ++i) {
        // Goes through unsigned char so that bytes above 127 do not become negative codes.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const int32_t glyph = olf_find_Glyph(r->font, c);
        int32_t kx = 0, ky = 0;
        if (kerning && previous >= 0)
            kerningOffset(r, previous, glyph, &kx, &ky);
        selectGlyph(r, glyph);
        width = r->font->directory[glyph].advance;
        r->advance(i, width, &penX, &penY);
        if (draw)
            renderGlyph(r, kx + trunc32(x + penX), ky + trunc32(y + penY), height,
                        r->font->directory[glyph].code & 0xFF, 0);
        previous = glyph;
    }
    // One more step after the last character lets the advance callback see the end of the text. An
    // empty string skips it and measures 0.
    if (i > 0)
        r->advance(i, width, &penX, &penY);
    r->angle = 0;
    return draw ? 0 : trunc32(penX);
}

// Cuts text into the block's line records; the number of lines or -1.
int32_t cutLines(GlyphRenderer* r, const char* text)
{
    int32_t n = 0;
    // An empty text gives one empty line, and a newline at the end gives an empty last line.
    for (const char* start = text;; ++n) {
        const char* end = std::strchr(start, '\n');
        const int32_t length = end ? int32_t(end - start) : int32_t(std::strlen(start));
        if (n == r->lineCapacity) {
            void* block = r->lines;
            if (olf_realloc(r, &block, int32_t((r->lineCapacity + 5) * sizeof(BlockLine))) != 0)
                return -1;
            r->lines = static_cast<BlockLine*>(block);
            // New records must start with a null text and capacity 0, since the code below
            // reallocates from them. Line buffers are kept for later calls and grow when a longer
            // line arrives.
            std::memset(r->lines + r->lineCapacity, 0, 5 * sizeof(BlockLine));
            r->lineCapacity += 5;
        }
        BlockLine& line = r->lines[n];
        if (line.capacity < length + 1) {
            void* block = line.text;
            if (olf_realloc(r, &block, length + 1) != 0)
                return -1;
            line.text = static_cast<char*>(block);
            line.capacity = length + 1;
        }
        std::memcpy(line.text, start, size_t(length));
        line.text[length] = '\0';
        if (!end)
            return n + 1;
        start = end + 1;
    }
}

struct BlockMetrics {
    int32_t lines, gap, advance, height, baseline, widest;
};

int blockMetrics(GlyphRenderer* r, const char* text, int32_t height, int kerning, float lineGap, BlockMetrics* m)
{
    m->lines = cutLines(r, text);
    if (m->lines < 0)
        return -1;
    const int32_t w7 = r->header[olf::BottomLine], w9 = r->header[olf::TopLine], w10 = r->header[olf::CapHeight];
    m->gap = trunc32(double(height) * lineGap);
    // The letter height is scaled by the cap height, which must not be zero. Height 100 with cap
    // 700, top 900 and bottom -200 gives 157; a line gap of 0.5 adds 50, making 207.
    m->advance = m->gap + (w10 / 2 + height * (w9 - w7)) / w10;
    // The gap lies between lines and not after the last: three lines of 207 less 50 make 571.
    m->height = m->lines * m->advance - m->gap;
    m->baseline = (w10 + height * w7) / w10;
    m->widest = 0;
    for (int32_t j = 0; j < m->lines; ++j) {
        r->lines[j].width = olf_measure_Text(r, r->lines[j].text, height, kerning);
        if (r->lines[j].width > m->widest)
            m->widest = r->lines[j].width;
    }
    return 0;
}
}

// Must run before text is drawn or measured. It copies the header and the zone limits into the
// renderer, with zeros when the font has no hints.
void olf_select_Font(GlyphRenderer* r, OutlineFont* font)
{
    r->font = font;
    std::memcpy(r->header, font->header, sizeof r->header);
    const HintBlock* b = font->hints;
    r->negativeThreshold = b ? b->negativeThreshold : 0;
    r->negativeTarget = b ? b->negativeTarget : 0;
    for (int i = 0; i < 3; ++i) {
        r->zoneLow[i] = b ? b->zoneLow[i] : 0;
        r->zoneHigh[i] = b ? b->zoneHigh[i] : 0;
    }
    r->sizeLimit = b ? b->sizeLimit : 0.0f;
    // Replaces the current program, which would otherwise still belong to the font selected
    // before.
    selectGlyph(r, 0);
}

void olf_set_FontKind(GlyphRenderer* r, int kind) { r->kind = kind; }

int olf_draw_Text(GlyphRenderer* r, int32_t x, int32_t y, const char* text, int32_t height, int32_t angle,
                  int kerning)
{
    if (!r->font || !text)
        return 0;
    return run(r, true, x, y, text, height, angle, kerning);
}

int32_t olf_measure_Text(GlyphRenderer* r, const char* text, int32_t height, int kerning)
{
    // Without a font the width is 0, the same answer as for an empty text.
    if (!r->font || !text)
        return 0;
    return run(r, false, 0, 0, text, height, 0, kerning);
}

// On failure, -1, the two outputs are left untouched.
int olf_measure_Block(GlyphRenderer* r, const char* text, int32_t height, int32_t, int kerning, float lineGap,
                      float, float, int32_t* width, int32_t* blockHeight)
{
    BlockMetrics m{};
    if (!r->font || !text || blockMetrics(r, text, height, kerning, lineGap, &m) != 0)
        return -1;
    *width = m.widest;
    *blockHeight = m.height;
    return 0;
}

int olf_draw_Block(GlyphRenderer* r, int32_t x, int32_t y, const char* text, int32_t height, int32_t angle,
                   int kerning, float lineGap, float hAlign, float vAlign)
{
    BlockMetrics m{};
    if (!r->font || !text || blockMetrics(r, text, height, kerning, lineGap, &m) != 0)
        return -1;
    const int32_t a = ((angle % 360) + 360) % 360;
    // Degrees to radians, negated to match the turn in hintedPoint: at 90 degrees the offset (bx,
    // by) becomes about (by, -bx).
    const double radians = -a * 0.01745328888888889;
    for (int32_t j = 0; j < m.lines; ++j) {
        const int32_t bx = -trunc32(r->lines[j].width * double(hAlign));
        // With advance 207, gap 50, height 571 and baseline -27, the first line lies at 130 for a
        // vAlign of 0 and at -441 for 1.
        const int32_t by = trunc32(double(m.advance) * (j + 1) - m.height * double(vAlign) - m.gap + m.baseline);
        int32_t rx = bx, ry = by;
        if (a != 0) {
            rx = trunc32(bx * std::cos(radians) - by * std::sin(radians));
            ry = trunc32(bx * std::sin(radians) + by * std::cos(radians));
        }
        olf_draw_Text(r, x + rx, y + ry, r->lines[j].text, height, a, kerning);
    }
    return 0;
}

void olf_push_Contour(GlyphRenderer* r, int32_t value)
{
    // A full stack drops the value silently; the message comes once, as the last slot is filled.
    if (r->depth >= ContourStackSize)
        return;
    r->contours[r->depth++] = int16_t(value);
    if (r->depth == ContourStackSize)
        message(r, "small stack overflow in font rendering\n");
}

int32_t olf_pop_Contour(GlyphRenderer* r)
{
    if (r->depth <= 0) {
        message(r, "small stack underflow in font rendering\n");
        // An empty stack yields 0, which the caller cannot tell from a stored 0.
        return 0;
    }
    return r->contours[--r->depth];
}

// Accepts sizes from 1 to 65535 bytes. On failure it returns -1 and leaves the caller's pointer as
// it was.
int olf_realloc(GlyphRenderer* r, void** block, int32_t bytes)
{
    void* grown = bytes > 0 && bytes < 65536 ? kqr_realloc(*block, size_t(bytes)) : nullptr;
    if (!grown) {
        char text[40];
        std::snprintf(text, sizeof text, "%solf_realloc failed\n", r->messagePrefix);
        message(r, text);
        return -1;
    }
    *block = grown;
    return 0;
}

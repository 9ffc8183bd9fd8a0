/*
 * Lays out, measures and draws text with outline fonts for two process-wide libraries, one reading
 * single font files and one a compound font file. The public entries pass their library to shared
 * helpers. A text call takes the metrics of the selected font, builds the transform, walks the pen
 * over the characters to get a box and, for output, turns the alignment into an origin for the
 * TrueType path or the glyph renderer. Start a library and set a font before measuring or drawing.
 * The attribute setters only store values for later text calls, and a start puts height, vectors,
 * spacing and path back to defaults.
 */
#include "fonts/manager/font_manager.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "fonts/files/compound_file.h"
#include "fonts/manager/stroke_font_table.h"
#include "interpreter/records/alloc.h"

namespace {
// Working set of one library. A null font means the row is not loaded; loaded fonts belong to this
// array and are released by the close or forget functions.
struct FontLibrary {
    bool compound;
    FontManagerState s;
    OutlineFont* fonts[StrokeFontRows];
    GlyphRenderer renderer;
    char normalised[NormalisedNameLimit + 1];
};

// Default sink, so that clearing a sink still leaves the renderer a function to call.
int noSink(int, int32_t, int16_t*, int, int, int) { return 0; }

FontLibrary makeLibrary(bool compound)
{
    FontLibrary l{};
    l.compound = compound;
    l.s.currentRow = -1;
    l.renderer.messagePrefix = compound ? "" : "kqrOlf";
    l.renderer.sink = noSink;
    l.renderer.grownAt = -1;
    return l;
}

FontLibrary olfLib = makeLibrary(false);
FontLibrary cfLib = makeLibrary(true);
const TrueTypePath* trueType = nullptr;

// The libraries are copies: their inner pointers are set at their own
// addresses.
struct Wiring {
    // Runs after both libraries exist, because objects of one source file are initialised in order
    // of definition. The renderer gets the same pen function that the box code uses, so measuring
    // and drawing share one rule for positions.
    Wiring()
    {
        olfLib.renderer.transform = &olfLib.s.transform;
        olfLib.renderer.advance = kqrOlf_advance_Pen;
        olfLib.renderer.fontHinting = &olfLib.s.fontHinting;
        cfLib.renderer.transform = &cfLib.s.transform;
        cfLib.renderer.advance = kqr_advance_Pen;
        cfLib.renderer.fontHinting = &cfLib.s.fontHinting;
    }
} wiring;

const StrokeFontDefinition& row(const FontLibrary& l, int r) { return l.compound ? compoundFileRow(r) : singleFileRow(r); }

bool started(const FontLibrary& l) { return l.s.currentRow != -1; }

// Longest directory with separator that still fits the compound-file path.
constexpr size_t DirectoryLimit =
    FontDirectoryCapacity - 1 - std::char_traits<char>::length(CompoundFontFileName);

// Keeps the directory, appending '/' (single-file) or '\' unless it already
// ends with one of the accepted separators.
int keepDirectory(FontManagerState* s, const char* directory, const char* accepted, char appended)
{
    if (!directory)
        return FontLibNotStarted;
    size_t length = std::strlen(directory);
    // The length test comes first because an empty directory has no last character; such a
    // directory becomes the separator alone.
    bool ends = length > 0 && std::strchr(accepted, directory[length - 1]);
    // The separator counts too: 300 - 1 - 12 leaves 287 characters. Refusal comes before the copy,
    // so the stored directory is then unchanged.
    if (length + (ends ? 0 : 1) > DirectoryLimit)
        return FontLibNotStarted;
    std::memcpy(s->directory, directory, length);
    if (!ends)
        s->directory[length++] = appended;
    s->directory[length] = '\0';
    return FontLibOk;
}

void setStartDefaults(FontManagerState* s)
{
    // Row 0 means started, so this must run only after the directory was kept. It does not select
    // a font.
    s->currentRow = 0;
    s->characterHeight = 10;
    s->baseX = 1.0f;
    s->baseY = 0.0f;
    s->upX = 0.0f;
    s->upY = 1.0f;
    s->expansion = 1.0f;
    s->spacing = 0.0f;
    s->textPath = PathRight;
    s->horizontalAlignment = 0;
    s->verticalAlignment = 0;
}

// TrueType mode applies to the rows that have a TrueType face; the others
// keep drawing with their font files.
bool trueTypeRow(const FontLibrary& l, int r)
{
    int16_t b, t, c;
    const int32_t* w;
    // The metrics call is only a test here and its results are dropped. The pointer check must
    // stay in front of it.
    return l.compound && l.s.trueTypeMode && trueType && trueType->metrics(r, &b, &t, &c, &w);
}

struct Metrics {
    int32_t bottom, top, cap;
    const int32_t* widths;   // TrueType widths by code, or null: the font's directory
};

bool metrics(const FontLibrary& l, Metrics* m)
{
    const int r = l.s.currentRow;
    if (trueTypeRow(l, r)) {
        int16_t b, t, c;
        trueType->metrics(r, &b, &t, &c, &m->widths);
        m->bottom = b;
        m->top = t;
        m->cap = c;
        return true;
    }
    const OutlineFont* f = l.fonts[r];
    // Being loaded is not enough: the font must also be the one selected in the renderer. Setting
    // a TrueType row leaves the renderer on its former font, so this test keeps that font's
    // figures from being used for another row.
    if (!f || l.renderer.font != f)
        return false;
    m->bottom = f->header[olf::BottomLine];
    m->top = f->header[olf::TopLine];
    m->cap = f->header[olf::CapHeight];
    m->widths = nullptr;
    return true;
}

// The width is in font units, before the transform. The code is unsigned so that characters above
// 127 do not become negative indexes.
int32_t advanceWidth(const FontLibrary& l, const Metrics& m, unsigned char c)
{
    if (m.widths)
        return m.widths[c];
    const OutlineFont* f = l.renderer.font;
    return f->directory[olf_find_Glyph(f, c)].advance;
}

// Brings a name to the form used for table look-up: upper case, without blanks and the characters
// - / : _, cut at NormalisedNameLimit. "Times-Roman" gives "TIMESROMAN"; null or empty gives
// HELVETICA. The result lives in the library's buffer until the next call, but before a start the
// argument itself comes back.
const char* normalize(FontLibrary& l, const char* name)
{
    if (!started(l))
        return name;
    if (!name || !*name)
        name = "HELVETICA";
    size_t n = 0;
    for (const char* p = name; *p && n < NormalisedNameLimit; ++p) {
        if (std::strchr(" -/:_", *p))
            continue;
        l.normalised[n++] = char(std::toupper(static_cast<unsigned char>(*p)));
    }
    l.normalised[n] = '\0';
    return l.normalised;
}

// Fills the row's font slot. On failure the slot stays null, so the next search for that font
// tries the load again.
int loadRow(FontLibrary& l, int r)
{
    const StrokeFontDefinition& d = row(l, r);
    FontSource source{};
    if (l.compound) {
        source.member = cfopen(d.compoundFile);
        if (source.member < 0)
            return FontLibFontMissing;
    } else {
        std::string path(l.s.directory);
        // The stored directory ends in '/', the one separator accepted for single files, so the
        // cut keeps it whole.
        path.erase(path.find_last_of('/') + 1);
        source.file = std::fopen((path + d.singleFile).c_str(), "rb");
        if (!source.file)
            return FontLibFontMissing;
    }
    l.fonts[r] = olf_load_Font(source);
    return l.fonts[r] ? FontLibOk : FontLibLoadFailure;
}

// Answers a row number, or a negative result. The font is loaded on first use, but the current row
// is not changed.
int findFont(FontLibrary& l, const char* name)
{
    if (!started(l))
        return FontLibNotStarted;
    const char* wanted = normalize(l, name);
    int found = -1;
    for (int r = 0; r < StrokeFontRows && found < 0; ++r)
        if (std::strcmp(row(l, r).name, wanted) == 0)
            found = r;
    // Only single files get this second chance: the first row whose name begins the wanted name
    // wins, so a row HELVETICA would also serve HELVETICAX. It runs after the exact search so that
    // a full match is preferred.
    for (int r = 0; !l.compound && r < StrokeFontRows && found < 0; ++r) {
        const char* rowName = row(l, r).name;
        if (std::strncmp(rowName, wanted, std::strlen(rowName)) == 0)
            found = r;
    }
    if (found < 0)
        return FontLibUnknownFont;
    // TrueType rows need no font file, and a loaded font is reused.
    if (trueTypeRow(l, found) || l.fonts[found])
        return found;
    int loaded = loadRow(l, found);
    return loaded == FontLibOk ? found : loaded;
}

int setFont(FontLibrary& l, const char* name)
{
    int r = findFont(l, name);
    if (r < 0)
        return r;
    // Reached only once the font is available, so a failed call keeps the previous font current.
    l.s.currentRow = r;
    if (trueTypeRow(l, r))
        return FontLibOk;
    olf_set_FontKind(&l.renderer, row(l, r).kind);
    olf_select_Font(&l.renderer, l.fonts[r]);
    return FontLibOk;
}

// Builds the matrix from font units to device units and its inverse, then the pen steps for the
// text path. It fills the caller's metrics as well, so the box code works with the same figures.
int setupTransform(FontLibrary& l, Metrics* m)
{
    if (!metrics(l, m))
        return FontLibFontMissing;
    FontManagerState& s = l.s;
    const double h = s.characterHeight;
    // The cap height is what becomes the character height: height 10 and cap 20 give 0.5. With the
    // default vectors m11 and m22 are then 0.5, the determinant is 0.25 and i11 and i22 are 2.
    const double scale = h / m->cap;
    GlyphTransform& t = s.transform;
    t.m11 = float(s.baseX * s.expansion * scale);
    t.m12 = float(s.upX * scale);
    t.m21 = float(s.baseY * s.expansion * scale);
    t.m22 = float(s.upY * scale);
    // Zero means the characters collapse to a line or a point, for instance with expansion 0, and
    // no inverse exists. The forward matrix has already been replaced at this point.
    const double det = double(t.m11) * t.m22 - double(t.m21) * t.m12;
    if (det == 0)
        return FontLibSingular;
    t.i11 = float(t.m22 / det);
    t.i12 = float(-t.m12 / det);
    t.i21 = float(-t.m21 / det);
    t.i22 = float(t.m11 / det);
    // Along a horizontal path the advance scales each glyph's width, while the spacing is a fixed
    // step along the base vector.
    if (s.textPath == PathRight || s.textPath == PathLeft) {
        s.advanceX = t.m11;
        s.advanceY = t.m21;
        s.spacingX = float(s.baseX * h * s.spacing);
        s.spacingY = float(s.baseY * h * s.spacing);
    } else {
        s.advanceX = s.advanceY = 0;
        // On vertical paths widths do not move the pen. One step is the full font height plus
        // spacing, taken against the up vector; height 10, scale 0.5, top 25, bottom -5 and
        // spacing 0.1 give 15 + 1 = 16.
        const double along = scale * (m->top - m->bottom) + h * s.spacing;
        s.spacingX = float(-s.upX * along);
        s.spacingY = float(-s.upY * along);
    }
    // Comes last, when matrix and steps are stored and known to be usable.
    if (trueTypeRow(l, s.currentRow) && trueType->createFont)
        trueType->createFont();
    return FontLibOk;
}

// Moves the pen to character i, whose width is w. The horizontal paths build on the previous
// position, so they must be called for i = 0, 1, 2 and so on, with the pen starting at 0.
void advancePen(FontLibrary& l, int32_t i, int32_t w, float* px, float* py)
{
    FontManagerState& s = l.s;
    const float h = float(s.characterHeight);
    switch (s.textPath) {
    case PathRight:
        if (i > 0) {
            *px += s.spacingX + s.advanceX * s.previousWidth;
            *py += s.spacingY + s.advanceY * s.previousWidth;
        }
        // Kept for the next call, since a rightward step needs the width of the character before.
        // Widths 20 and 30 with advanceX 0.5 and no spacing put the pens at 0 and 10.
        s.previousWidth = int16_t(w);
        break;
    // The pen is a glyph's left edge, so on this path a character's own width is subtracted before
    // it is drawn, including the first.
    case PathLeft:
        *px -= s.advanceX * w + s.spacingX;
        *py -= s.advanceY * w + s.spacingY;
        break;
    // Computed from i alone, not accumulated. The step points down, so the minus sign climbs; half
    // the glyph's width is taken off to centre it on the column.
    case PathUp:
        *px = -float(i) * (s.spacingX + s.advanceX * h) - w * s.transform.m11 / 2;
        *py = -float(i) * (s.spacingY + s.advanceY * h) - w * s.transform.m21 / 2;
        break;
    // Uses i + 1 because the pen is on the baseline: the first character must already hang one
    // step below the start.
    default:
        *px = float(i + 1) * (s.spacingX + s.advanceX * h) - w * s.transform.m11 / 2;
        *py = float(i + 1) * (s.spacingY + s.advanceY * h) - w * s.transform.m21 / 2;
    }
}

struct Point {
    int32_t x, y;
};

// Truncates towards zero and saturates at the 32-bit limits.
int32_t trunc32(double v)
{
    // The negated test also catches NaN, which fails every ordered comparison; converting it or an
    // out-of-range value to an integer would be undefined.
    if (!(v > -2147483648.0))
        return v != v ? 0 : INT32_MIN;
    return v >= 2147483647.0 ? INT32_MAX : int32_t(v);
}

// P0..P3 of the text: P0->P1 along the text, P0->P3 baseline to cap line.
void textBox(FontLibrary& l, const Metrics& m, const char* text, int32_t n, Point p[4])
{
    FontManagerState& s = l.s;
    const bool vertical = s.textPath == PathUp || s.textPath == PathDown;
    // A column is as wide as its widest glyph. Using that width for every character keeps the
    // sides of the box straight. The text must hold at least one character, as the first and last
    // widths are read below.
    int32_t widest = 0;
    for (int32_t i = 0; vertical && i < n; ++i) {
        int32_t w = advanceWidth(l, m, static_cast<unsigned char>(text[i]));
        if (w > widest)
            widest = w;
    }
    auto width = [&](int32_t i) {
        return vertical ? widest : advanceWidth(l, m, static_cast<unsigned char>(text[i]));
    };
    // Only the first and last pen positions matter for the corners, yet the loop visits each
    // character because horizontal positions accumulate.
    float px = 0, py = 0, fx = 0, fy = 0;
    for (int32_t i = 0; i < n; ++i) {
        advancePen(l, i, width(i), &px, &py);
        if (i == 0) {
            fx = px;
            fy = py;
        }
    }
    const GlyphTransform& t = s.transform;
    // Corners of one glyph cell: origin, baseline end, and the same two at cap height. The fourth
    // is derived from the truncated other three, so rounding cannot skew the parallelogram.
    auto corners = [&](float x, float y, int32_t w, Point* o, Point* e, Point* top, Point* topEnd) {
        *o = {trunc32(x), trunc32(y)};
        *e = {trunc32(x + t.m11 * w), trunc32(y + t.m21 * w)};
        *top = {trunc32(x + t.m12 * m.cap), trunc32(y + t.m22 * m.cap)};
        *topEnd = {trunc32(double(top->x) + e->x - o->x), trunc32(double(top->y) + e->y - o->y)};
    };
    Point oF, eF, tF, tF2, oL, eL, tL, tL2;
    corners(fx, fy, width(0), &oF, &eF, &tF, &tF2);
    corners(px, py, width(n - 1), &oL, &eL, &tL, &tL2);
    switch (s.textPath) {
    case PathRight:
        p[0] = oF, p[1] = eL, p[2] = tL2, p[3] = tF;
        break;
    // The first character is the rightmost, so P0 is its right end and P0->P1 runs leftwards.
    case PathLeft:
        p[0] = eF, p[1] = oL, p[2] = tL, p[3] = tF2;
        break;
    // On vertical paths P0->P1 spans the column's width and P0->P3 runs from the first character
    // to the last, here from first baseline to last cap line.
    case PathUp:
        p[0] = oF, p[1] = eF, p[2] = tL2, p[3] = tL;
        break;
    // Downwards, P0->P3 goes from the first cap line to the last baseline.
    default:
        p[0] = tF, p[1] = tF2, p[2] = eL, p[3] = oL;
    }
}

int boxOf(FontLibrary& l, const char* text, int32_t length, Point p[4], Metrics* m)
{
    int rc = setupTransform(l, m);
    if (rc != FontLibOk)
        return rc;
    textBox(l, *m, text, length, p);
    return FontLibOk;
}

// Answers P0 to P3 as x, y pairs. Empty text gives a zero box and success; an unstarted library
// leaves the caller's box untouched.
int textBoxEntry(FontLibrary& l, const char* text, int32_t length, int32_t box[8])
{
    if (!started(l))
        return FontLibNotStarted;
    std::memset(box, 0, 8 * sizeof(int32_t));
    if (!text || !*text || length <= 0)
        return FontLibOk;
    Point p[4];
    Metrics m;
    // Stops at a terminator or at length, whichever is first, so unterminated text is accepted.
    int rc = boxOf(l, text, int32_t(strnlen(text, size_t(length))), p, &m);
    if (rc != FontLibOk)
        return rc;
    for (int i = 0; i < 4; ++i) {
        box[2 * i] = p[i].x;
        box[2 * i + 1] = p[i].y;
    }
    return FontLibOk;
}

// Takes the lengths of the sides P0->P1 and P0->P3, which makes the extent independent of
// rotation. Both results are zeroed before any check, so they are defined on failure too.
int extentEntry(FontLibrary& l, const char* text, int32_t length, float* width, float* height)
{
    *width = *height = 0;
    if (!started(l))
        return FontLibNotStarted;
    if (!text || !*text || length <= 0)
        return FontLibOk;
    Point p[4];
    Metrics m;
    int rc = boxOf(l, text, int32_t(strnlen(text, size_t(length))), p, &m);
    if (rc != FontLibOk)
        return rc;
    *width = float(std::hypot(double(p[1].x) - p[0].x, double(p[1].y) - p[0].y));
    *height = float(std::hypot(double(p[0].x) - p[3].x, double(p[0].y) - p[3].y));
    return FontLibOk;
}

// Alignment fractions along P0->P1 (fh) and P0->P3 (fv); continuous vertical
// alignment first widens the box to the font box.
void alignment(const FontLibrary& l, const Metrics& m, int32_t n, Point p[4], double* fh, double* fv)
{
    const FontManagerState& s = l.s;
    const bool right = s.textPath == PathRight, up = s.textPath == PathUp;
    const double w7 = m.bottom, w9 = m.top, w10 = m.cap;
    auto widen = [&](double k, double t) {
        // Each new corner is computed from its opposite as well, so the old four are needed after
        // the first is overwritten.
        const Point o[4] = {p[0], p[1], p[2], p[3]};
        p[0] = {trunc32(o[3].x + k * (double(o[0].x) - o[3].x)), trunc32(o[3].y + k * (double(o[0].y) - o[3].y))};
        p[1] = {trunc32(o[2].x + k * (double(o[1].x) - o[2].x)), trunc32(o[2].y + k * (double(o[1].y) - o[2].y))};
        p[2] = {trunc32(o[1].x + t * (double(o[2].x) - o[1].x)), trunc32(o[1].y + t * (double(o[2].y) - o[1].y))};
        p[3] = {trunc32(o[0].x + t * (double(o[3].x) - o[0].x)), trunc32(o[0].y + t * (double(o[3].y) - o[0].y))};
    };
    if (s.textPath == PathRight || s.textPath == PathLeft) {
        switch (s.horizontalAlignment) {
        // The left path has P0 at the right end, so the fractions are mirrored to keep the same
        // side of the text.
        case 1: *fh = right ? 0 : 1; break;
        case 2: *fh = 0.5; break;
        case 3: *fh = right ? 1 : 0; break;
        case 4: *fh = right ? s.continuousHorizontal : 1 - s.continuousHorizontal; break;
        default: *fh = 0;
        }
        switch (s.verticalAlignment) {
        // Font top measured in cap heights: top 25 and cap 20 give 1.25, a point above the box.
        case 1: *fv = w9 / w10; break;
        case 2: *fv = 1; break;
        case 3: *fv = 0.5; break;
        case 5: *fv = w7 / trunc32(w9 - w7); break;
        case 6:
            widen(1 - w7 / w10, w9 / w10);
            *fv = s.continuousVertical;
            break;
        default: *fv = 0;
        }
        return;
    }
    // Without extra spacing this is the column's length in font units, first baseline to last cap
    // line. Three characters with bottom -5, top 25 and cap 20 give 2 * 30 + 20 = 80.
    const double H = (n - 1) * (w9 - w7) + w10;
    switch (s.horizontalAlignment) {
    case 1: *fh = 0; break;
    case 3: *fh = 1; break;
    case 4: *fh = s.continuousHorizontal; break;
    default: *fh = 0.5;
    }
    // The font top lies beyond the cap line, past P3 going up and before P0 going down: with the
    // same numbers 1.0625 and -0.0625.
    const double top = up ? 1 + (w9 - w10) / H : -(w9 - w10) / H;
    switch (s.verticalAlignment) {
    case 0: *fv = up ? 0 : top; break;
    case 1: *fv = top; break;
    case 2: *fv = up ? 1 : 0; break;
    case 3: *fv = 0.5; break;
    case 4: *fv = up ? 0 : 1; break;
    // The font bottom of the lowest character: -5 / 80 = -0.0625 going up, 1.0625 going down.
    case 5: *fv = up ? w7 / H : 1 - w7 / H; break;
    case 6:
        widen(1 - w7 / H, 1 + (w9 - w10) / H);
        *fv = up ? s.continuousVertical : 1 - s.continuousVertical;
        break;
    default: *fv = 0;
    }
}

// Rotated text of the compound library is drawn without grid fitting, whatever the hinting
// setting.
bool gridFitting(const FontLibrary& l) { return l.s.fontHinting && !(l.compound && l.s.rotated); }

int outputEntry(FontLibrary& l, const char* text, int32_t length, const int32_t reference[2])
{
    if (!started(l))
        return FontLibNotStarted;
    if (!text || !*text || length <= 0)
        return FontLibOk;
    // A copy: the caller's buffer is neither terminated nor changed.
    char* copy = static_cast<char*>(kqr_malloc(size_t(length) + 1));
    if (!copy)
        return FontLibLoadFailure;
    // Reads the full length, so the caller's buffer must hold that many bytes. A zero byte inside
    // still ends the text below.
    std::memcpy(copy, text, size_t(length));
    copy[length] = '\0';
    // Done before measuring, so that the box and the drawn glyphs come from the same characters.
    if (l.s.currentRow == CartographicGreekRow || l.s.currentRow == CartographicRomanRow)
        for (char* c = copy; *c; ++c)
            *c = char(std::toupper(static_cast<unsigned char>(*c)));
    const int32_t n = int32_t(std::strlen(copy));
    Point p[4];
    Metrics m;
    // Also stores the transform that the drawing below relies on; no separate setup call is
    // needed.
    int rc = boxOf(l, copy, n, p, &m);
    if (rc == FontLibOk) {
        double fh, fv;
        // Must precede the origin, because continuous vertical alignment moves the corners that
        // the origin is computed from.
        alignment(l, m, n, p, &fh, &fv);
        // Far boxes saturate instead of wrapping.
        const int32_t x = trunc32(double(reference[0]) - p[0].x - trunc32(fv * (double(p[3].x) - p[0].x)) -
                                  trunc32(fh * (double(p[1].x) - p[0].x)));
        // The aligned point of the box lands on the reference. With P0 (0,0), P1 (100,0), fh 0.5,
        // fv 0 and reference (500,300), the origin is (450,300).
        const int32_t y = trunc32(double(reference[1]) - p[0].y - trunc32(fv * (double(p[3].y) - p[0].y)) -
                                  trunc32(fh * (double(p[1].y) - p[0].y)));
        if (trueTypeRow(l, l.s.currentRow))
            trueType->outputText(x, y, copy);
        else
            olf_draw_Text(&l.renderer, x, y, copy, l.s.characterHeight, gridFitting(l) ? 0 : 1, 0);
    }
    kqr_free(copy);
    return rc;
}

// Both vectors are divided by the up vector's length, so up becomes unit length and base keeps the
// aspect ratio: base (200,0) with up (0,100) gives (2,0) and (0,1), characters twice as wide.
int setVectors(FontLibrary& l, float bx, float by, float ux, float uy)
{
    const double up = std::hypot(double(ux), double(uy));
    if (up == 0)
        return FontLibZeroVector;
    l.s.upX = float(ux / up);
    l.s.upY = float(uy / up);
    // Only slanted axes count as rotated; upside-down or mirrored text still has ux and by at 0.
    if (l.compound)
        l.s.rotated = !(ux == 0 && by == 0);
    if (bx == 0 && by == 0)
        return FontLibZeroVector;
    l.s.baseX = float(bx / up);
    l.s.baseY = float(by / up);
    return FontLibOk;
}

// The continuous values are taken only with the codes that use them, 4 and 6; otherwise the
// earlier ones stay.
int setAlignment(FontLibrary& l, int32_t h, int32_t v, float ch, float cv)
{
    l.s.horizontalAlignment = h;
    l.s.verticalAlignment = v;
    if (h == 4)
        l.s.continuousHorizontal = ch;
    if (v == 6)
        l.s.continuousVertical = cv;
    return FontLibOk;
}
}

const FontManagerState* kqrOlfManagerState() { return &olfLib.s; }
const FontManagerState* kqrManagerState() { return &cfLib.s; }
GlyphRenderer* kqrOlfRenderer() { return &olfLib.renderer; }
GlyphRenderer* kqrRenderer() { return &cfLib.renderer; }
void kqrOlfSetGlyphSink(GlyphSink sink) { olfLib.renderer.sink = sink ? sink : noSink; }
void kqrSetGlyphSink(GlyphSink sink) { cfLib.renderer.sink = sink ? sink : noSink; }
// Keeps the pointer, not a copy, so the object must outlive its use. Null turns all rows back to
// font files.
void kqrSetTrueTypePath(const TrueTypePath* path) { trueType = path; }

int kqrOlf_font_Init(const char* directory)
{
    if (started(olfLib))
        return FontLibAlreadyStarted;
    int rc = keepDirectory(&olfLib.s, directory, "/", '/');
    if (rc != FontLibOk)
        return rc;
    setStartDefaults(&olfLib.s);
    return FontLibOk;
}

int kqrOlf_font_Close()
{
    if (!started(olfLib))
        return FontLibStopNotStarted;
    for (OutlineFont*& f : olfLib.fonts) {
        // The renderer must let go of the font before it is freed, or it would keep a dangling
        // pointer.
        if (olfLib.renderer.font == f)
            olfLib.renderer.font = nullptr;
        olf_free_Font(f);
        f = nullptr;
    }
    olfLib.s.currentRow = -1;
    return FontLibOk;
}

int kqr_font_Init(const char* directory)
{
    if (started(cfLib))
        return FontLibAlreadyStarted;
    int rc = keepDirectory(&cfLib.s, directory, "\\/", '\\');
    if (rc != FontLibOk)
        return rc;
    cfLib.s.fontHinting = 1;
    cfLib.s.rotated = 0;
    // The directory carries its separator, so the file name can be appended directly. The defaults
    // follow, as they mark the library started.
    kqr_cfInit((std::string(cfLib.s.directory) + CompoundFontFileName).c_str(), nullptr);
    setStartDefaults(&cfLib.s);
    return FontLibOk;
}

int kqr_font_Close()
{
    // Runs even when the library was not started. Loaded fonts are kept and are found again after
    // a restart; kqrForgetFonts releases them.
    kqr_cfExit();
    if (!started(cfLib))
        return FontLibStopNotStarted;
    cfLib.s.currentRow = -1;
    return FontLibOk;
}

// May be called while the library is started. Rows drawn from font files then answer
// FontLibFontMissing until a font is set again, which reloads it.
void kqrForgetFonts()
{
    for (OutlineFont*& f : cfLib.fonts) {
        if (cfLib.renderer.font == f)
            cfLib.renderer.font = nullptr;
        olf_free_Font(f);
        f = nullptr;
    }
}

int kqrOlf_set_CharacterHeight(int32_t height)
{
    // Stored as given: height 0 makes the matrix singular and the next text call answers
    // FontLibSingular.
    olfLib.s.characterHeight = height;
    return FontLibOk;
}

int kqr_set_CharacterHeight(int32_t height)
{
    // Raised to at least 1, which keeps the scale from becoming zero.
    cfLib.s.characterHeight = height < 1 ? 1 : height;
    return FontLibOk;
}

int kqrOlf_set_CharacterVectors(float bx, float by, float ux, float uy) { return setVectors(olfLib, bx, by, ux, uy); }
int kqr_set_CharacterVectors(float bx, float by, float ux, float uy) { return setVectors(cfLib, bx, by, ux, uy); }

int kqrOlf_set_ExpansionFactor(float factor)
{
    olfLib.s.expansion = factor;
    return FontLibOk;
}

int kqr_set_ExpansionFactor(float factor)
{
    cfLib.s.expansion = factor;
    return FontLibOk;
}

int kqrOlf_set_CharacterSpacing(float spacing)
{
    olfLib.s.spacing = spacing;
    return FontLibOk;
}

int kqr_set_CharacterSpacing(float spacing)
{
    cfLib.s.spacing = spacing;
    return FontLibOk;
}

int kqrOlf_set_TextPath(int32_t path)
{
    olfLib.s.textPath = path;
    return FontLibOk;
}

int kqr_set_TextPath(int32_t path)
{
    cfLib.s.textPath = path;
    return FontLibOk;
}

int kqrOlf_set_TextAlignment(int32_t h, int32_t v, float ch, float cv) { return setAlignment(olfLib, h, v, ch, cv); }
int kqr_set_TextAlignment(int32_t h, int32_t v, float ch, float cv) { return setAlignment(cfLib, h, v, ch, cv); }

const char* kqrOlf_normalize_Name(const char* name) { return normalize(olfLib, name); }
const char* kqr_normalize_Name(const char* name) { return normalize(cfLib, name); }

int kqrOlf_find_Font(const char* name) { return findFont(olfLib, name); }
int kqr_find_Font(const char* name) { return findFont(cfLib, name); }

int kqrOlf_set_Font(const char* name)
{
    // Null is refused here, whereas kqr_set_Font takes it as HELVETICA; an empty name means
    // HELVETICA in both.
    if (!name)
        return FontLibNotStarted;
    return setFont(olfLib, name);
}

int kqr_set_Font(const char* name) { return setFont(cfLib, name); }

// Needs a started library, because the current row is used directly as an index.
int kqrOlf_setup_Transform()
{
    Metrics m;
    return setupTransform(olfLib, &m);
}

int kqr_setup_Transform()
{
    Metrics m;
    return setupTransform(cfLib, &m);
}

void kqrOlf_advance_Pen(int32_t i, int32_t w, float* px, float* py) { advancePen(olfLib, i, w, px, py); }
void kqr_advance_Pen(int32_t i, int32_t w, float* px, float* py) { advancePen(cfLib, i, w, px, py); }

int kqrOlf_TextBox(const char* text, int32_t length, int32_t box[8]) { return textBoxEntry(olfLib, text, length, box); }
int kqr_TextBox(const char* text, int32_t length, int32_t box[8]) { return textBoxEntry(cfLib, text, length, box); }

int kqrOlf_InquireTextExtent(const char* text, int32_t length, float* width, float* height)
{
    return extentEntry(olfLib, text, length, width, height);
}

int kqr_InquireTextExtent(const char* text, int32_t length, float* width, float* height)
{
    return extentEntry(cfLib, text, length, width, height);
}

int kqrOlf_output_Text(const char* text, int32_t length, const int32_t reference[2])
{
    return outputEntry(olfLib, text, length, reference);
}

int kqr_output_Text(const char* text, int32_t length, const int32_t reference[2])
{
    return outputEntry(cfLib, text, length, reference);
}

int kqr_set_FontHinting(int16_t on)
{
    cfLib.s.fontHinting = on;
    return FontLibOk;
}

// Looked up afresh on each call. After a change set the font again, since a row used through
// TrueType may have no font loaded or selected.
int kqr_set_TrueTypeMode(int16_t on)
{
    cfLib.s.trueTypeMode = on;
    return FontLibOk;
}

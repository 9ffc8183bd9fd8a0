/*
 * Turns line, fill and text attributes into GDI pens, brushes and fonts, selects them, and
 * converts device points into GDI points. The pen and brush caches remember the last selection and
 * the font cache keeps the fonts made, so repeated attributes usually create nothing new.
 * ResetGdiObjectCaches forces fresh pen and brush selections without deleting anything, while
 * FreeGdiObjects deletes what the caches own. GenFont sets the flag that GenTextColour reads, so
 * the font has to be chosen before the text colour.
 */
#include "output/gdi/gdi_objects.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/front/front.h"
#include "output/gdi/aps_entries.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_services.h"
#include "output/gdi/guard_band.h"
#include "output/gdi/held_fonts.h"
#include "output/gdi/gdi_conversions.h"
#include "fonts/manager/font_manager.h"
#include "interpreter/records/output_state.h"

// The force flag starts at 1 because the starting width of -1 would otherwise pass for a null pen
// already selected, and the first GenLinePen(-1) would return without selecting one.
PenCacheState PenCache = {nullptr, -1.0f, {0, 0, 0, 0}, 1, 1};
BrushCacheState BrushCache = {nullptr, {0, 0, 0, 0}, -1, 0, -1, 0, 1, 1, -1};
FontCacheState FontCache = {nullptr, 0, 0};
// Set to 1 by GenFont when kqr_set_Font accepts one of the record's names, and cleared at the
// start of each GenFont call. While it is 1, GenTextColour leaves the DC alone.
int32_t SimulatedTextFlag = 0;
const TextAttributeRecord* CurrentTextRecord = nullptr;

// GslFontSlots entries refer to these rows by position, and row 0 is the fallback, so reordering
// the rows changes the fonts chosen. The last column multiplies the character height: a height of
// 100 in row 0 asks for 100 x 2.5 = 250.
FontSubstitutionRow FontSubstitutionTable[FontSubstitutionRows] = {
    {"Courier New", 400, 0, 0x30, 0, 2.5f},
    {"Courier New", 700, 0, 0x30, 0, 2.0f},
    {"Courier New", 400, 1, 0x30, 0, 1.8f},
    {"Courier New", 700, 1, 0x30, 0, 2.0f},
    {"Arial", 400, 0, 0x20, 0, 1.63f},
    {"Arial", 700, 0, 0x20, 0, 1.7f},
    {"Arial", 400, 1, 0x20, 0, 1.7f},
    {"Arial", 700, 1, 0x20, 0, 1.6f},
    {"Times New Roman", 400, 0, 0x10, 0, 1.7f},
    {"Times New Roman", 700, 0, 0x10, 0, 1.7f},
    {"Times New Roman", 400, 1, 0x10, 0, 1.7f},
    {"Times New Roman", 700, 1, 0x10, 0, 1.7f},
    {"Symbol", 400, 0, 0x10, 1, 1.7f},
    {"Wingdings", 400, 0, 0x00, 1, 1.5f},
    {"Script", 400, 0, 0x40, 0, 1.7f},
    {"Ocr2", 400, 0, 0x30, 0, 1.88f},
    {"Ocrb", 400, 0, 0x30, 0, 1.95f},
    {"OcrbATA", 400, 0, 0x30, 0, 1.95f},
};

namespace {

const ImportOptions& options() { return GslHost().options(); }

// A cache hit returns before traceLeaving, so an Entering line without its Leaving line is normal
// in the trace.
void traceEntering(const char* name)
{
    if (options().ImpTraceLevel > 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Entering %s\n", name);
        GslHost().trace(line);
    }
}

void traceLeaving(const char* name)
{
    if (options().ImpTraceLevel > 0) {
        char line[64];
        std::snprintf(line, sizeof line, "Leaving %s\n", name);
        GslHost().trace(line);
    }
}

// While a structure with a non-empty id is captured, every body records its
// own selections.
bool apsBypassesCache()
{
    OutputState* os = currentOutputState();
    if (!os || !os->apsCapture)
        return false;
    // An id that is empty or holds just zero bytes does not count, so the caches stay in use for
    // it.
    CountedText top{0, nullptr};
    apsIdTop(&top);
    for (int32_t i = 0; i < top.length; ++i)
        if (top.bytes[i] != 0)
            return true;
    return false;
}

// Compares exactly and ignores a fourth component. A NaN component is unequal even to itself, so
// such a colour misses the cache.
bool sameRgb(const float* a, const float* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }



}  // namespace

// The kept pen and brush are left in place, since they may still be selected; the next selection
// replaces and deletes them. The hatch style goes back to the one a negative index yields at the
// start, and -1 matches neither background flag 0 nor 1, so the next such GenBkMode call sets the
// mode.
void ResetGdiObjectCaches()
{
    PenCache.forceNewPen = 1;
    BrushCache.forceNewBrush = 1;
    BrushCache.lastHatchStyle = HS_VERTICAL;
    BrushCache.lastBackgroundMode = -1;
}

// The negated test sends NaN to 0 along with zero and negative values. Between the limits the
// product is truncated, not rounded: 0.5 gives 127.5 and so 127.
uint8_t ColourComponentToByte(float component)
{
    if (!(component > 0.0f))
        return 0;
    if (component >= 1.0f)
        return 255;
    return uint8_t(component * 255.0f);
}

COLORREF RgbToColorref(const float* colour)
{
    COLORREF c = RGB(ColourComponentToByte(colour[0]), ColourComponentToByte(colour[1]),
                     ColourComponentToByte(colour[2]));
    // The high byte 2 is the PALETTERGB form of a COLORREF, which GDI matches against the logical
    // palette selected in the DC.
    if (options().UsePaletteColors)
        c |= 0x02000000u;
    return c;
}

// Answers 1 when the dashes must be drawn piece by piece with a solid pen. Line type 1 never needs
// that, mode 0 switches it off and mode 1 switches it on for the other types. Any other mode keeps
// the styled pen just where GDI can show it, at a width of 1, and for types below 6: type 2 at
// width 1.4 rounds to 1 and gives 0, at width 1.5 it rounds to 2 and gives 1.
int LineSimulationNeeded(int32_t lineType, float width, int32_t lineFlag)
{
    if (lineType == 1)
        return 0;
    const int mode = lineFlag ? options().LineMode : options().EdgeMode;
    if (mode == 0)
        return 0;
    if (mode == 1)
        return 1;
    return roundedLong(width) != 1 || lineType >= 6 ? 1 : 0;
}

int PenStyleForLineType(int32_t lineType)
{
    switch (lineType) {
    case 2:
    case 9:
        return PS_DASH;
    case 3:
    case 12:
        return PS_DOT;
    case 4:
    case 10:
    case 11:
        return PS_DASHDOT;
    case 5:
    case 13:
        return PS_DASHDOTDOT;
    // Type 1 ends up here, as do types without a GDI style, such as 6, 7 and 8.
    default:
        return PS_SOLID;
    }
}

// A width of exactly -1 asks for no line at all. A null colour reuses the last one given, but then
// the second cache test cannot match, so a new pen is made unless the width is -1. A colour that
// is given must hold as many floats as lastColour, because the whole array is copied below.
void GenLinePen(int32_t lineType, float width, const float* colour, int32_t lineFlag)
{
    traceEntering("GenLinePen");
    if (!PenCache.forceNewPen && !apsBypassesCache()) {
        // Between two null pens neither colour nor line type matters.
        if (width == -1.0f && PenCache.lastWidth == -1.0f)
            return;
        if (colour && sameRgb(colour, PenCache.lastColour) && width == PenCache.lastWidth &&
            lineType == PenCache.lastLineType)
            return;
    }
    HPEN made = nullptr;
    if (width == -1.0f) {
        SelectObject(GslMetafileDc, GetStockObject(NULL_PEN));
    } else {
        LOGPEN pen{};
        pen.lopnStyle = LineSimulationNeeded(lineType, width, lineFlag) ? PS_SOLID : PenStyleForLineType(lineType);
        // Widths round to whole units and negative results become 0: 2.5 gives 3, and 0.3 gives 0,
        // which GDI still draws one pixel wide.
        LONG w = roundedLong(width);
        pen.lopnWidth.x = w < 0 ? 0 : w;
        pen.lopnColor = RgbToColorref(colour ? colour : PenCache.lastColour);
        made = CreatePenIndirect(&pen);
        SelectObject(GslMetafileDc, made);
    }
    // The old pen goes only after its successor is selected, because GDI does not delete an object
    // that is still in a DC. For the stock null pen made is null, so a stock object never becomes
    // the kept pen.
    if (PenCache.keptPen)
        DeleteObject(PenCache.keptPen);
    PenCache.keptPen = made;
    PenCache.lastWidth = width;
    if (colour)
        std::memcpy(PenCache.lastColour, colour, sizeof PenCache.lastColour);
    PenCache.lastLineType = lineType;
    PenCache.forceNewPen = 0;
    traceLeaving("GenLinePen");
}

// A negative index repeats the style of the previous call, and the result is stored for that
// purpose: index 5 followed by -1 gives HS_CROSS twice. Indices above 6, and 0, fall back to
// HS_BDIAGONAL and are stored too.
int HatchStyleForIndex(int32_t hatchIndex)
{
    if (hatchIndex < 0)
        return BrushCache.lastHatchStyle;
    int style;
    switch (hatchIndex) {
    case 1:
        style = HS_HORIZONTAL;
        break;
    case 2:
        style = HS_VERTICAL;
        break;
    case 3:
        style = HS_BDIAGONAL;
        break;
    case 4:
        style = HS_FDIAGONAL;
        break;
    case 5:
        style = HS_CROSS;
        break;
    case 6:
        style = HS_DIAGCROSS;
        break;
    default:
        style = HS_BDIAGONAL;
        break;
    }
    BrushCache.lastHatchStyle = style;
    return style;
}

// Style 0 is an outline with no interior, 1 solid, 2 pattern, 3 hatch and 4 empty. For a pattern
// the answer of PatternWinCompat decides: 1 gives a GDI brush from the entry's packed DIB, 0 and 4
// a black brush, and other answers leave the current brush. The colour is read for every style, so
// it must be filled in even for 4.
void GenFillBrush(const FillAttributeRecord* fill)
{
    traceEntering("GenFillBrush");
    int32_t entry = -1;
    const int patternClass = PatternWinCompat(fill, &entry);
    const int32_t style = fill->interiorStyle;
    const float* colour = fill->colour;
    const PatternTableEntry* pattern =
        entry >= 0 && entry < GslState.patternCount ? &GslState.patterns[entry] : nullptr;

    if (!BrushCache.forceNewBrush && !apsBypassesCache()) {
        const int32_t last = BrushCache.lastInteriorStyle;
        if (style == 4 && last == 4)
            return;
        // The version is compared as well as the entry, so a table entry whose version has changed
        // gets a new brush although its position is the same.
        if (style == 2 && last == 2 && patternClass == 1 && pattern && entry == BrushCache.lastPatternEntry &&
            pattern->version == BrushCache.lastPatternVersion)
            return;
        if (style == 3 && last == 3 && sameRgb(colour, BrushCache.lastColour) &&
            fill->hatchIndex == BrushCache.lastHatchIndex)
            return;
        if (style == 1 && last == 1 && sameRgb(colour, BrushCache.lastColour))
            return;
        // The null brush is still selected, but the outline colour may have changed or another
        // call may have replaced the pen. GenLinePen does its own cache check, so an unchanged pen
        // costs nothing.
        if (style == 0 && last == 0) {
            GenLinePen(1, 1.0f, colour, 1);
            return;
        }
    }

    HBRUSH made = nullptr;
    bool selected = true;
    switch (style) {
    case 0:
        GenLinePen(1, 1.0f, colour, 1);
        SelectObject(GslMetafileDc, GetStockObject(NULL_BRUSH));
        break;
    case 1: {
        LOGBRUSH brush{BS_SOLID, RgbToColorref(colour), 0};
        made = CreateBrushIndirect(&brush);
        SelectObject(GslMetafileDc, made);
        break;
    }
    case 2:
        if (patternClass == 1 && pattern) {
            // DIB_RGB_COLORS says that the packed DIB's colour table holds RGB values, not palette
            // indices.
            made = CreateDIBPatternBrush(pattern->packedDib, DIB_RGB_COLORS);
            SelectObject(GslMetafileDc, made);
            BrushCache.lastPatternEntry = entry;
            BrushCache.lastPatternVersion = pattern->version;
        } else if (patternClass == 0 || patternClass == 4) {
            // The XOR fill needs a black interior.
            LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
            if (options().UsePaletteColors)
                brush.lbColor |= 0x02000000u;
            made = CreateBrushIndirect(&brush);
            SelectObject(GslMetafileDc, made);
        } else {
            // Nothing was selected, so the kept brush may still be in the DC and must not be
            // deleted or forgotten below.
            selected = false;
        }
        break;
    case 3: {
        LOGBRUSH brush{BS_HATCHED, RgbToColorref(colour), ULONG_PTR(HatchStyleForIndex(fill->hatchIndex))};
        made = CreateBrushIndirect(&brush);
        SelectObject(GslMetafileDc, made);
        break;
    }
    case 4:
        SelectObject(GslMetafileDc, GetStockObject(NULL_BRUSH));
        break;
    default:
        selected = false;
        break;
    }
    // A brush still selected is not deleted: it stays kept until replaced.
    if (selected) {
        if (BrushCache.keptBrush)
            DeleteObject(BrushCache.keptBrush);
        BrushCache.keptBrush = made;
    }
    std::memcpy(BrushCache.lastColour, colour, sizeof BrushCache.lastColour);
    BrushCache.lastInteriorStyle = style;
    BrushCache.lastHatchIndex = fill->hatchIndex;
    BrushCache.forceNewBrush = 0;
    traceLeaving("GenFillBrush");
}

// Returns the position of the colour in the list, appending it when new. A null list starts again
// at count 0. On failure the whole list is freed and -1 returned, so indices handed out earlier
// are void too; StorePattern gives up on that answer.
int32_t FindOrAddColour(const float* colour, uint32_t** list, int32_t* count)
{
    const uint32_t reserved = options().UsePaletteColors ? 2u : 0u;
    // Packs blue lowest, then green, then red, the byte order of an RGBQUAD and the reverse of a
    // COLORREF. The colour {1, 0.5, 0} becomes 0x00FF7F00.
    const uint32_t word = uint32_t(ColourComponentToByte(colour[2])) |
                          uint32_t(ColourComponentToByte(colour[1])) << 8 |
                          uint32_t(ColourComponentToByte(colour[0])) << 16 | reserved << 24;
    if (*list) {
        // The top byte is masked out, so a colour stored while UsePaletteColors was off still
        // matches after it is turned on.
        for (int32_t i = 0; i < *count; ++i)
            if (((*list)[i] & 0x00FFFFFFu) == (word & 0x00FFFFFFu))
                return i;
    } else {
        *count = 0;
    }
    // Keeps the byte size within int32: the largest count let through is 536870910, and one more
    // entry makes 2147483644 bytes.
    if (*count >= INT32_MAX / 4) {
        kqr_free(*list);
        *list = nullptr;
        *count = 0;
        return -1;
    }
    auto* grown = static_cast<uint32_t*>(kqr_realloc(*list, size_t(*count + 1) * sizeof(uint32_t)));
    if (!grown) {
        kqr_free(*list);
        *list = nullptr;
        *count = 0;
        return -1;
    }
    grown[*count] = word;
    *list = grown;
    return (*count)++;
}

// ---- Text objects --------------------------------------------------------------

int32_t FontRowOfRecord(const TextAttributeRecord* text)
{
    // A slot or row out of range leads to row 0, so the result can index FontSubstitutionTable
    // without a further check.
    const int32_t slot = text->fontIndex;
    if (slot < 0 || slot >= GslFontSlotCount)
        return 0;
    const int32_t row = GslFontSlots[slot].row;
    return row >= 0 && row < FontSubstitutionRows ? row : 0;
}

namespace {

// Degrees counter-clockwise on the page of a device vector (y downward).
double deviceAngle(double x, double y)
{
    // The axes are handled first, which also keeps y = 0 out of the division; the vector (0, 0)
    // gives 0. Elsewhere atan covers half a turn and the sign of y picks the half: (1, -1) points
    // up and right and gives -45 + 90 = 45, while (1, 1) gives 45 - 90 = -45.
    if (y == 0.0)
        return x < 0.0 ? 180.0 : 0.0;
    if (x == 0.0)
        return y > 0.0 ? 270.0 : 90.0;
    double a = std::atan(x / y) * 57.29577951471995;
    return y < 0.0 ? a + 90.0 : a - 90.0;
}

// Opposite signs of the two vertical extents mean that y is flipped between logical and device
// units. If a query fails its extent stays 1, which counts as not flipped.
bool logicalYRunsUp()
{
    SIZE window{1, 1}, viewport{1, 1};
    GetWindowExtEx(GslMetafileDc, &window);
    GetViewportExtEx(GslMetafileDc, &viewport);
    return (window.cy < 0) != (viewport.cy < 0);
}

int16_t tenthsOf(double v)
{
    LONG t = truncatedLong(v);
    if (t > SHRT_MAX)
        return SHRT_MAX;
    if (t < SHRT_MIN)
        return SHRT_MIN;
    return int16_t(t);
}

}  // namespace

// Angles are in tenths of a degree, as LOGFONT takes them. Path 0 follows the base vector; paths 1
// to 3 turn the up vector by 90 degrees, so an up vector of (0, -1) gives 900 - 900 = 0 where y
// runs down. For another path the escapement keeps the caller's value unless the world transform
// clears it, so the caller should set it beforehand. The orientation always comes back as 0.
void GenTextOrientation(const TextAttributeRecord* text, int16_t* escapement, int16_t* orientation)
{
    traceEntering("GenTextOrientation");
    switch (text->textPath) {
    case 0:
        *escapement = tenthsOf(deviceAngle(text->baseX, text->baseY) * 10.0);
        break;
    case 1:
    case 2:
    case 3:
        // The base direction is a quarter turn clockwise from up on the page;
        // where the window makes logical y run up, that turn is the other way
        // in logical terms.
        *escapement = tenthsOf(deviceAngle(text->upX, text->upY) * 10.0 + (logicalYRunsUp() ? 900.0 : -900.0));
        break;
    default:
        break;
    }
    // Only in the advanced mode does a world transform carry the rotation;
    // GetWorldTransform alone succeeds on every DC of the NT family.
    XFORM transform;
    if (GetGraphicsMode(GslMetafileDc) == GM_ADVANCED && GetWorldTransform(GslMetafileDc, &transform))
        *escapement = 0;
    *orientation = 0;
    traceLeaving("GenTextOrientation");
}

// Weight, italics and face name are not compared because GenFont takes them from the row, which is
// part of the key. The cache owns the fonts it returns, so callers must not delete them. While a
// non-empty structure id is captured, the search is skipped and a duplicate is added, which
// FreeGdiObjects later deletes with the rest.
HFONT FindOrCreateFont(int32_t row, const LOGFONTA* font)
{
    if (!apsBypassesCache() && FontCache.entries) {
        for (int32_t i = 0; i < FontCache.count; ++i) {
            const FontCacheEntry& e = FontCache.entries[i];
            if (e.row == row && (e.characterSet & 0xFF) == font->lfCharSet && e.height == font->lfHeight &&
                e.width == font->lfWidth && e.escapement == font->lfEscapement &&
                e.orientation == font->lfOrientation)
                return e.font;
        }
    }
    // Room is made before the font is created, so every font made has an entry to be deleted
    // through.
    if (!FontCache.entries || FontCache.count >= FontCache.capacity) {
        const int32_t capacity = FontCache.entries ? FontCache.capacity + FontCacheStep : FontCacheStep;
        auto* grown = static_cast<FontCacheEntry*>(
            kqr_realloc(FontCache.entries, size_t(capacity) * sizeof(FontCacheEntry)));
        if (!grown) {
            // Without room to keep it, a created font could never be deleted.
            return static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
        }
        if (!FontCache.entries)
            FontCache.count = 0;
        FontCache.entries = grown;
        FontCache.capacity = capacity;
    }
    HFONT made = CreateFontIndirectA(font);
    HoldFontRealisation(font);
    FontCache.entries[FontCache.count++] = {made,         row,          font->lfCharSet,     font->lfHeight,
                                            font->lfWidth, font->lfEscapement, font->lfOrientation};
    return made;
}

// Created on the first call and shared by all later ones, so whoever selects a font into it has to
// put the old one back. It can be null, in which case GenFont goes on with zero metrics.
HDC MeasuringDc()
{
    static HDC dc = CreateCompatibleDC(nullptr);
    return dc;
}

// Works in two passes. The first font has width 0, so GDI picks its natural width, and its average
// character width is measured; the second has that width scaled to the text's proportions and is
// the one left selected in the target.
void GenFont(const TextAttributeRecord* text, int16_t escapement, int16_t orientation, HDC target)
{
    traceEntering("GenFont");
    SimulatedTextFlag = 0;
    if (options().SimulateText) {
        // An answer of 0 means that the name was accepted. The list name is tried only when the
        // record gives one, and after a hit no GDI font is selected at all.
        if (kqr_set_Font(text->fontName) == 0 ||
            (text->fontListNameGiven && kqr_set_Font(text->fontListName) == 0)) {
            SimulatedTextFlag = 1;
            return;
        }
    }
    const int32_t row = FontRowOfRecord(text);
    const FontSubstitutionRow& r = FontSubstitutionTable[row];
    LOGFONTA font{};
    font.lfEscapement = escapement;
    font.lfOrientation = orientation;
    font.lfWeight = r.weight;
    font.lfItalic = r.italic;
    font.lfPitchAndFamily = r.pitchAndFamily;
    font.lfCharSet = r.symbol ? SYMBOL_CHARSET : (options().MapCharSet ? OEM_CHARSET : ANSI_CHARSET);
    font.lfHeight = truncatedLong(double(r.heightFactor * text->characterHeight));
    std::memcpy(font.lfFaceName, r.faceName, sizeof font.lfFaceName);
    font.lfFaceName[LF_FACESIZE - 1] = '\0';

    // Selecting the trial font into the metafile DC would record it, so measuring for that target
    // goes through the shared DC.
    HDC measure = target == GslMetafileDc ? MeasuringDc() : target;
    TEXTMETRICA metrics{};
    if (measure) {
        HGDIOBJ previous = SelectObject(measure, FindOrCreateFont(row, &font));
        GetTextMetricsA(measure, &metrics);
        // Only the shared DC is restored; when the target measured itself, the final SelectObject
        // replaces the trial font.
        if (measure != target)
            SelectObject(measure, previous);
    }
    const double base = std::hypot(double(text->baseX), double(text->baseY));
    const double up = std::hypot(double(text->upX), double(text->upY));
    // The ratio of the base to the up vector stretches or narrows the characters on top of their
    // expansion. A base length of 50, an up length of 100 and an expansion of 1 give 0.5, so an
    // average width of 12 becomes 6. A zero up vector leaves the expansion alone.
    const float factor = up > 0.0 ? float(base / up) * text->characterExpansion : text->characterExpansion;
    // At a factor of 1 the width stays 0, and the second lookup normally finds the font just
    // measured.
    if (factor != 1.0f)
        font.lfWidth = truncatedLong(double(metrics.tmAveCharWidth) * factor);
    SelectObject(target, FindOrCreateFont(row, &font));
    traceLeaving("GenFont");
}

void GenTextAlign(const TextAttributeRecord* text)
{
    // Values not tested for mean left and top.
    UINT align = TA_LEFT;
    if (text->horizontalAlignment == 2)
        align = TA_CENTER;
    else if (text->horizontalAlignment == 3)
        align = TA_RIGHT;
    if (text->verticalAlignment == 4)
        align |= TA_BASELINE;
    else if (text->verticalAlignment == 5)
        align |= TA_BOTTOM;
    else
        align |= TA_TOP;
    SetTextAlign(GslMetafileDc, align);
}

void GenTextColour(const float* colour)
{
    if (SimulatedTextFlag)
        return;
    SetTextColor(GslMetafileDc, RgbToColorref(colour));
}

void GenTextFillBrush()
{
    // The solid fill passes through the brush cache, so the next GenFillBrush compares against the
    // text colour. Without a current text record the zeroed fill gives black.
    FillAttributeRecord fill{};
    fill.interiorStyle = InteriorSolid;
    if (CurrentTextRecord)
        std::memcpy(fill.colour, CurrentTextRecord->colour, sizeof fill.colour);
    GenFillBrush(&fill);
}

void GenBkMode(uint8_t transparency)
{
    // Any value other than 0 is transparent. The cache keeps the value itself, not the mode, so 1
    // followed by 2 sets the same mode again.
    const int32_t flag = int8_t(transparency);
    if (flag == BrushCache.lastBackgroundMode)
        return;
    SetBkMode(GslMetafileDc, flag ? TRANSPARENT : OPAQUE);
    BrushCache.lastBackgroundMode = flag;
}

// ---- Points ----------------------------------------------------------------------

POINT* GenPoints(const DevicePoint* points, int32_t count)
{
    if (count < 0)
        count = 0;
    // The extra element keeps the request above zero bytes when count is 0, so a null result means
    // a failed allocation and not an empty list. The caller releases the array with kqr_free.
    auto* out = static_cast<POINT*>(kqr_calloc(size_t(count) + 1, sizeof(POINT)));
    if (!out)
        return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        // Halves go up: 2.5 becomes 3 and -2.5 becomes -2.
        out[i].x = roundedLong(points[i].x);
        out[i].y = roundedLong(points[i].y);
    }
    return out;
}

// Splits a point list into rings for a PolyPolygon call; an edge flag of 2 or more ends a ring.
// Two open squares, with such flags at points 3 and 7, give counts {5, 5} and 10 points, as each
// ring gets its first point again at the end. Returns 0, or 1 on failure with all outputs null or
// 0. Success can also leave no polygons and null arrays, and the caller frees what it receives.
int GenPPPoints(const DevicePoint* points, const int32_t* edgeFlags, int32_t count, POINT** outPoints,
                INT** outCounts, int32_t* outPolygons)
{
    traceEntering("GenPPPoints");
    *outPoints = nullptr;
    *outCounts = nullptr;
    *outPolygons = 0;
    if (count <= 0) {
        traceLeaving("GenPPPoints");
        return 0;
    }
    const GuardBand band = CurrentGuardBand(0.0f);
    POINT* pts = nullptr;
    INT* counts = nullptr;
    int32_t used = 0;
    int32_t polygons = 0;
    int32_t start = 0;
    // The outputs are not assigned until the loop has finished, so after this the caller has
    // nothing to free.
    auto fail = [&](POINT* cut) {
        kqr_free(cut);
        kqr_free(pts);
        kqr_free(counts);
        return 1;
    };
    for (int32_t j = 0; j < count; ++j) {
        // The last sub-polygon is always closed.
        if (edgeFlags[j] < 2 && j != count - 1)
            continue;
        // A ring of one point has no area and is dropped.
        if (j == start) {
            start = j + 1;
            continue;
        }
        // A ring reaching beyond the guard band is cut to it.
        int32_t ring = j - start + 1;
        POINT* cut = nullptr;
        if (!InsideGuardBand(band, points + start, ring)) {
            // Updates ring to the number of points after cutting. Null means failure, while a
            // count of 0 means that nothing of the ring is left, though the array still has to be
            // freed.
            cut = GuardPolygon(band, points + start, ring, &ring);
            if (!cut)
                return fail(nullptr);
            if (ring == 0) {
                kqr_free(cut);
                start = j + 1;
                continue;
            }
        }
        // An uncut ring is compared before conversion: ends at 10.2 and 10.4 count as open, and
        // the closing point then repeats 10. A cut ring already holds integer points.
        const bool closes = cut ? cut[0].x != cut[ring - 1].x || cut[0].y != cut[ring - 1].y
                                : points[start].x != points[j].x || points[start].y != points[j].y;
        const int32_t n = ring + (closes ? 1 : 0);
        // The sum is taken in 64 bits so that it cannot wrap before the comparison.
        if (int64_t(used) + n > int64_t(INT32_MAX / int32_t(sizeof(POINT))))
            return fail(cut);
        auto* grownPoints = static_cast<POINT*>(kqr_realloc(pts, size_t(used + n) * sizeof(POINT)));
        if (!grownPoints)
            return fail(cut);
        // Stored at once because realloc may have moved the block; if growing the counts fails
        // next, fail must free the new address.
        pts = grownPoints;
        auto* grownCounts = static_cast<INT*>(kqr_realloc(counts, size_t(polygons + 1) * sizeof(INT)));
        if (!grownCounts)
            return fail(cut);
        counts = grownCounts;
        const int32_t first = used;
        if (cut) {
            for (int32_t k = 0; k < ring; ++k)
                pts[used++] = cut[k];
            kqr_free(cut);
        } else {
            // Coordinates are truncated here where GenPoints rounds: 2.7 becomes 2, not 3.
            for (int32_t k = start; k <= j; ++k)
                pts[used++] = {truncatedLong(points[k].x), truncatedLong(points[k].y)};
        }
        if (closes)
            pts[used++] = pts[first];
        counts[polygons++] = n;
        start = j + 1;
    }
    *outPoints = pts;
    *outCounts = counts;
    *outPolygons = polygons;
    traceLeaving("GenPPPoints");
    return 0;
}

// ---- End of a translation and result codes -----------------------------------------

void FreeGdiObjects()
{
    // Objects still selected into the recording would not be deleted.
    if (GslMetafileDc) {
        SelectObject(GslMetafileDc, GetStockObject(BLACK_PEN));
        SelectObject(GslMetafileDc, GetStockObject(WHITE_BRUSH));
        SelectObject(GslMetafileDc, GetStockObject(SYSTEM_FONT));
    }
    if (FontCache.entries) {
        for (int32_t i = 0; i < FontCache.count && i < FontCache.capacity; ++i)
            if (FontCache.entries[i].font)
                DeleteObject(FontCache.entries[i].font);
    }
    if (FontCache.capacity != 0 || FontCache.entries) {
        kqr_free(FontCache.entries);
        FontCache.entries = nullptr;
    }
    FontCache.count = 0;
    FontCache.capacity = 0;
    if (PenCache.keptPen)
        DeleteObject(PenCache.keptPen);
    // The remembered width, colour and style stay as they were, and so do the brush's.
    // ResetGdiObjectCaches has to run before the next drawing, or an equal attribute would count
    // as selected although its object is gone.
    PenCache.keptPen = nullptr;
    if (BrushCache.keptBrush)
        DeleteObject(BrushCache.keptBrush);
    BrushCache.keptBrush = nullptr;
}

// Writes the absolute value with two decimals, so a caller that needs the sign adds it, and
// returns how many decimals fitted. The value -3.14159 gives "3.14" and 2 in a large buffer, but
// "3.1" and 1 when length is 4, since one place is kept for the ending zero.
int FormatReal2(double value, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return 0;
    // Large enough for the largest double, which has 309 digits before the point.
    char text[400];
    std::snprintf(text, sizeof text, "%.2f", std::fabs(value));
    const char* point = std::strchr(text, '.');
    const int integerDigits = point ? int(point - text) : int(std::strlen(text));
    int pos = 0;
    if (integerDigits == 1 && text[0] == '0') {
        if (pos < length - 1)
            buffer[pos++] = '0';
    } else {
        for (int i = 0; i < integerDigits && pos < length - 1; ++i)
            buffer[pos++] = text[i];
    }
    int fraction = 0;
    if (pos < length - 1) {
        buffer[pos++] = '.';
        for (const char* f = point ? point + 1 : ""; *f && pos < length - 1; ++f, ++fraction)
            buffer[pos++] = *f;
    }
    buffer[pos] = '\0';
    return fraction;
}

// Does nothing when there is no current output state. The status of the option call is dropped, so
// the caller does not learn of a refusal.
void setApsBodyOption(int32_t value)
{
    OutputState* os = currentOutputState();
    if (!os)
        return;
    FrontWord word = value;
    int status = 0;
    vrnSetOption(os, OptApsBodyCapture, 1, &word, &status);
}

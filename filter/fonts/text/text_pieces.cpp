/*
 * Turns the chunks of a text element into driver calls, and into queued pieces where the driver
 * cannot take them directly. A queued chunk is copied with its attributes into TextLayerState,
 * measured and added to the totals, which the element's first chunk must have set to zero. The
 * final chunk starts the layout: the first piece is realigned by the size of the whole text, the
 * others are strung after it, and each is drawn as a string, by characters or as outlines. Before
 * a piece is drawn its attributes are written back into the output layer's text record, which all
 * chunks share with the driver.
 */
#include "fonts/text/text_pieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interpreter/records/errors.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/output_state.h"
#include "fonts/charset_list.h"
#include "fonts/text/text_input.h"
#include "fonts/text/text_metrics.h"

namespace {

OutputState& out() { return *currentOutputState(); }
OutputLayerState& layer() { return *out().outputLayer; }
TextAttributeRecord& current() { return layer().text; }

constexpr uint32_t ChangeTextGroup = 0x04;

// The alignments, indexed by text path, that put a piece's reference point where its writing
// starts: left and base for path 0, right and base for 1, centre and base for 2, centre and top
// for 3. With them the end of one piece is the point of the next.
const int32_t normalHorizontal[4] = {1, 3, 2, 2};
const int32_t normalVertical[4] = {4, 4, 4, 1};

// A path outside 0 to 3 counts as 0, which agrees with txtHorizontalPath treating it as
// horizontal, and keeps the table lookups in bounds.
int32_t pathIndex(int32_t path) { return path >= 0 && path <= 3 ? path : 0; }

bool anySimulation()
{
    const OutputLayerState& L = layer();
    return L.simulatePath || L.simulateHorizontal || L.simulateVertical;
}

bool outlineForced() { return out().outlineTextOn != 0; }

// A driver call is refused when it answers nonzero or sets the status word;
// a refusal is not an error, so the word is cleared for the next way.
bool accepted(int result, int* status)
{
    if (result == 0 && *status == 0)
        return true;
    *status = 0;
    return false;
}

int offerText(const TextAttributeRecord* record, float x, float y, const char* text, int32_t final, int* status)
{
    auto draw = outputDriverEntry<Slot_text>();
    return draw(out().driverUser, record, x, y, text, uint8_t(final ? 1 : 0), status);
}

// A zero vector stays zero, so a shift or advance along it moves nothing.
void normalise(float* x, float* y)
{
    const float n = std::sqrt(*x * *x + *y * *y);
    if (n == 0.0f)
        return;
    *x /= n;
    *y /= n;
}

// The frame's base vector is divided by the length of the up vector and so need not have length
// one; it is normalised here because callers multiply it by device lengths.
void unitBase(const TextPiece& p, float* x, float* y)
{
    *x = p.frame ? p.frame->baseX : p.attributes.baseX;
    *y = p.frame ? p.frame->baseY : p.attributes.baseY;
    normalise(x, y);
}

void unitUp(const TextPiece& p, float* x, float* y)
{
    *x = p.frame ? p.frame->upX : p.attributes.upX;
    *y = p.frame ? p.frame->upY : p.attributes.upY;
    normalise(x, y);
}

bool emptyText(const TextPiece& p) { return !p.text || !p.text[0]; }

}

void txtCopyScores(TextAttributeRecord& to, const TextAttributeRecord& from)
{
    // The old pointer is dropped without being freed. That is needed after a plain record copy,
    // where it still belongs to the source; a caller whose record owns its list must free it
    // first, as syncAttributes does.
    to.scores = nullptr;
    to.scoreCount = 0;
    if (!from.scores || from.scoreCount <= 0)
        return;
    auto* list = static_cast<TextScorePair*>(kqr_calloc(size_t(from.scoreCount), sizeof(TextScorePair)));
    // When memory runs out the record is left without scores and with a count of 0, so pointer and
    // count still agree.
    if (!list)
        return;
    std::memcpy(list, from.scores, size_t(from.scoreCount) * sizeof(TextScorePair));
    to.scores = list;
    to.scoreCount = from.scoreCount;
}

namespace {

// Also takes a half-built piece from txtAddPiece, which has no frame yet.
void freePiece(TextPiece* p)
{
    if (!p)
        return;
    kqr_free(p->text);
    kqr_free(p->attributes.scores);
    txtFreeFrame(p->frame);
    kqr_free(p);
}

// ---- Alignment ------------------------------------------------------------------

void markAlignment(TextPiece& p) { p.attributes.changeBits |= TextBitAlignment; }

// Changes the alignment code and moves the reference point to match, so that the text itself stays
// in place. The factor f is the part of the length between the two alignment points: from 3
// (right) to 1 (left) with length 80 the point moves 80 back along the base vector. From 4
// (continuous) with c = 0.25 to 2 (centre) it moves 0.5 - 0.25, a quarter of the length forward.
void shiftHorizontal(TextPiece& p, int32_t to, float length)
{
    const int32_t from = p.attributes.horizontalAlignment;
    // Neither 0 nor 4 is a possible target and 0 has no known starting place, so point and code
    // both stay as they are.
    if (to == 0 || to == 4 || from == 0 || from == to)
        return;
    float f = 0.0f;
    const float c = p.attributes.continuousHorizontal;
    if (from == 1)
        f = to == 2 ? 0.5f : to == 3 ? 1.0f : 0.0f;
    else if (from == 2)
        f = to == 1 ? -0.5f : to == 3 ? 0.5f : 0.0f;
    else if (from == 3)
        f = to == 1 ? -1.0f : to == 2 ? -0.5f : 0.0f;
    else if (from == 4)
        f = to == 1 ? -c : to == 2 ? 0.5f - c : to == 3 ? 1.0f - c : 0.0f;
    float bx, by;
    unitBase(p, &bx, &by);
    p.x += f * length * bx;
    p.y += f * length * by;
    p.attributes.horizontalAlignment = to;
    markAlignment(p);
}

// Height of an alignment line above the bottom line, in the units of the font metrics. The
// continuous value is a fraction of the span from bottom to top.
float lineOf(const FontMetrics& m, int32_t alignment, float continuous)
{
    switch (alignment) {
    case 1: return m.top;
    case 2: return m.cap;
    case 3: return m.base + (m.cap - m.base) / 2.0f;
    case 4: return m.base;
    case 5: return 0.0f;
    case 6: return continuous * (m.top - m.bottom);
    default: return 0.0f;
    }
}

void moveUp(TextPiece& p, float distance, int32_t to)
{
    float ux, uy;
    unitUp(p, &ux, &uy);
    p.x += distance * ux;
    p.y += distance * uy;
    p.attributes.verticalAlignment = to;
    markAlignment(p);
}

// Vertical realignment for horizontal paths. The distance between the two lines is in metric units
// and becomes a device length through cap - base, which stands for one character height. With base
// 20, cap 80 and height 30, going from 4 (base) to 2 (cap) moves the point (80 - 20) / 60 * 30 =
// 30 along the up vector. Without a frame or with cap not above base nothing changes, not even the
// code.
void shiftVertical(TextPiece& p, int32_t to, float height)
{
    const int32_t from = p.attributes.verticalAlignment;
    if (to == from || !p.frame)
        return;
    const FontMetrics& m = *p.frame->metricsInUse;
    if (m.cap - m.base <= 0.0f)
        return;
    const float c = p.attributes.continuousVertical;
    const float d = (lineOf(m, to, c) - lineOf(m, from, c)) / (m.cap - m.base) * height;
    moveUp(p, d, to);
}

// Vertical realignment for paths 2 and 3, where the queued pieces form one column of the given
// height. Lines near the top are taken from the metrics of the topmost piece and lines near the
// bottom from the lowest, since the pieces may use different fonts.
void shiftColumn(TextPiece& p, int32_t to, float height)
{
    const int32_t from = p.attributes.verticalAlignment;
    if (to == from)
        return;
    TextLayerState& s = *textLayerState();
    // Path 2 writes upwards, so the last queued piece is on top; on path 3 the first one is. With
    // an empty queue the piece is its own top and bottom.
    const bool up = p.attributes.textPath == 2;
    TextPiece* topPiece = s.count ? s.pieces[up ? s.count - 1 : 0] : &p;
    TextPiece* bottomPiece = s.count ? s.pieces[up ? 0 : s.count - 1] : &p;
    if (!topPiece->frame || !bottomPiece->frame)
        return;
    const FontMetrics& mt = *topPiece->frame->metricsInUse;
    const FontMetrics& mb = *bottomPiece->frame->metricsInUse;
    // Device units per metric unit for each end piece, or 0 when its cap is not above its base,
    // which avoids a division by zero.
    const float st = mt.cap - mt.base > 0.0f ? topPiece->height / (mt.cap - mt.base) : 0.0f;
    const float sb = mb.cap - mb.base > 0.0f ? bottomPiece->height / (mb.cap - mb.base) : 0.0f;
    // Gives the height of an alignment line above the foot of the column. Half is the middle
    // between the half lines of the lowest and the topmost piece. The continuous case has a
    // meaning only for the old alignment, because the fraction belongs to the point the text came
    // with.
    auto line = [&](int32_t a, bool old) -> float {
        switch (a) {
        case 1: return height;
        case 2: return height - (mt.top - mt.cap) * st;
        case 3: return ((mb.half - mb.bottom) * sb + (height - (mt.top - mt.half) * st)) / 2.0f;
        case 4: return (mb.base - mb.bottom) * sb;
        case 5: return 0.0f;
        case 6: return old ? height * p.attributes.continuousVertical : 0.0f;
        default: return 0.0f;
        }
    };
    moveUp(p, line(to, false) - line(from, true), to);
}

void shiftVerticalFor(TextPiece& p, int32_t to, float height)
{
    if (txtHorizontalPath(p.attributes.textPath))
        shiftVertical(p, to, height);
    else
        shiftColumn(p, to, height);
}

// Uses the totals of the whole queue rather than the piece's own size, because the first piece
// carries the reference point of the complete text.
void realign(TextPiece& p, int32_t horizontal, int32_t vertical)
{
    const TextLayerState& s = *textLayerState();
    if (horizontal != p.attributes.horizontalAlignment)
        shiftHorizontal(p, horizontal, s.totalWidth);
    if (vertical != p.attributes.verticalAlignment)
        shiftVerticalFor(p, vertical, s.totalHeight);
}

void advancePiece(const TextPiece& p, float* x, float* y)
{
    const int32_t path = p.attributes.textPath;
    const float length = txtHorizontalPath(path) ? p.width : p.height;
    float dx, dy;
    if (txtHorizontalPath(path))
        unitBase(p, &dx, &dy);
    else
        unitUp(p, &dx, &dy);
    // Paths 1 and 3 run against the base and the up vector, so the step is reversed.
    if (path == 1 || path == 3) {
        dx = -dx;
        dy = -dy;
    }
    *x += length * dx;
    *y += length * dy;
}

// Places all pieces as one text. For example, pieces 60 and 40 wide on path 0, centred at x = 200
// with base (1, 0): the first is realigned from centre to left by half of the total 100, to x =
// 150, and the second follows at 210.
void alignPieces()
{
    TextLayerState& s = *textLayerState();
    const OutputLayerState& L = layer();
    // A single piece with nothing to simulate keeps its point and alignment, which the driver is
    // left to handle.
    if (s.count == 0 || (s.count == 1 && !anySimulation()))
        return;
    TextPiece& first = *s.pieces[0];
    const int32_t path = pathIndex(first.attributes.textPath);
    int32_t horizontal = first.attributes.horizontalAlignment;
    int32_t vertical = first.attributes.verticalAlignment;
    // Several pieces can only be strung together from their starting points, so the text's own
    // alignment is replaced by the normal one of the path in both directions.
    if (L.simulatePath || s.count > 1) {
        horizontal = normalHorizontal[path];
        vertical = normalVertical[path];
    }
    if (L.simulateHorizontal)
        horizontal = normalHorizontal[path];
    if (L.simulateVertical)
        vertical = normalVertical[path];
    realign(first, horizontal, vertical);
    float x = first.x, y = first.y;
    for (int32_t i = 0; i < s.count; ++i) {
        TextPiece& p = *s.pieces[i];
        // Empty pieces take no part in the stringing; layoutAndDraw does not draw them either.
        if (emptyText(p))
            continue;
        // This sets the codes of the following pieces, and also of the first when realign could
        // not shift it, as with a horizontal alignment of 0.
        if (p.attributes.horizontalAlignment != horizontal || p.attributes.verticalAlignment != vertical) {
            p.attributes.horizontalAlignment = horizontal;
            p.attributes.verticalAlignment = vertical;
            markAlignment(p);
        }
        p.x = x;
        p.y = y;
        advancePiece(p, &x, &y);
    }
}

// ---- Attributes -------------------------------------------------------------------

template <class T>
void sync(T& to, const T& from, uint32_t bit, uint32_t& bits)
{
    if (to != from) {
        to = from;
        bits |= bit;
    }
}

// Index -1 means a direct colour, for which the first three components decide whether it changed.
// Otherwise the index alone decides, and the components are copied along with it.
void syncColour(int32_t& toIndex, float* to, int32_t fromIndex, const float* from, uint32_t bit, uint32_t& bits)
{
    if (fromIndex == -1) {
        if (to[0] != from[0] || to[1] != from[1] || to[2] != from[2]) {
            std::memcpy(to, from, 4 * sizeof(float));
            bits |= bit;
        }
    } else if (toIndex != fromIndex) {
        toIndex = fromIndex;
        std::memcpy(to, from, 4 * sizeof(float));
        bits |= bit;
    }
}

// Pieces may have been queued under different attributes, and alignment may have changed them
// since. This brings the shared text record to the state of one piece, collects a change bit for
// each group that differs, and sends the record before the piece is drawn.
void syncAttributes(const TextAttributeRecord& piece)
{
    TextAttributeRecord& r = current();
    uint32_t& bits = r.changeBits;
    if (r.fontIndex != piece.fontIndex || std::strcmp(r.fontName, piece.fontName) != 0) {
        r.fontIndex = piece.fontIndex;
        std::memcpy(r.fontName, piece.fontName, sizeof r.fontName);
        std::memcpy(r.fontListName, piece.fontListName, sizeof r.fontListName);
        r.fontListNameGiven = piece.fontListNameGiven;
        bits |= TextBitFont;
    }
    sync(r.precision, piece.precision, TextBitPrecision, bits);
    sync(r.characterExpansion, piece.characterExpansion, TextBitExpansion, bits);
    sync(r.characterSpacing, piece.characterSpacing, TextBitSpacing, bits);
    syncColour(r.colourIndex, r.colour, piece.colourIndex, piece.colour, TextBitColour, bits);
    sync(r.characterHeight, piece.characterHeight, TextBitHeight, bits);
    if (r.baseX != piece.baseX || r.baseY != piece.baseY || r.upX != piece.upX || r.upY != piece.upY) {
        r.baseX = piece.baseX;
        r.baseY = piece.baseY;
        r.upX = piece.upX;
        r.upY = piece.upY;
        bits |= TextBitOrientation;
    }
    sync(r.textPath, piece.textPath, TextBitPath, bits);
    sync(r.horizontalAlignment, piece.horizontalAlignment, TextBitAlignment, bits);
    sync(r.verticalAlignment, piece.verticalAlignment, TextBitAlignment, bits);
    sync(r.continuousHorizontal, piece.continuousHorizontal, TextBitAlignment, bits);
    sync(r.continuousVertical, piece.continuousVertical, TextBitAlignment, bits);
    sync(r.characterSetIndex, piece.characterSetIndex, TextBitCharacterSet, bits);
    sync(r.alternateCharacterSetIndex, piece.alternateCharacterSetIndex, TextBitAlternateSet, bits);
    sync(r.restrictedTextType, piece.restrictedTextType, TextBitRestrictedType, bits);
    sync(r.textPathMode, piece.textPathMode, TextBitPathMode, bits);
    sync(r.transparency, piece.transparency, TextBitTransparency, bits);
    syncColour(r.auxiliaryColourIndex, r.auxiliaryColour, piece.auxiliaryColourIndex, piece.auxiliaryColour,
               TextBitAuxiliary, bits);
    // The counts are compared first, so the lists are compared only when both have the same
    // positive number of entries.
    const bool scoresDiffer =
        r.scoreCount != piece.scoreCount ||
        (piece.scoreCount > 0 && std::memcmp(r.scores, piece.scores, size_t(piece.scoreCount) * sizeof(TextScorePair)));
    if (scoresDiffer) {
        // The record owns its list, and txtCopyScores overwrites the pointer without freeing it.
        kqr_free(r.scores);
        txtCopyScores(r, piece);
        bits |= TextBitScores;
    }
    outSendTextAttributes();
    out().attributeChangeBits |= ChangeTextGroup;
}

// ---- Drawing ----------------------------------------------------------------------

int chooseRoute(const TextPiece& p)
{
    // The result is 0 for the whole string, 1 for one character at a time and 2 for the outline
    // library. The early returns have priority over the checks for spacing, skew and rotation
    // below.
    const TextAttributeRecord& a = p.attributes;
    const TextFrame* f = p.frame;
    if (!outputDriverEntry<Slot_text>())
        return 2;
    if ((f && f->textMode == 2) || outlineForced())
        return 2;
    if (layer().driverResolvedFont && out().textSimulation)
        return 0;
    int r = layer().simulatePath || (f && f->textMode == 1) ? 1 : 0;
    // A count other than 0 means that the font offers only listed spacings, not a range.
    // Characters are then placed one by one, which lets the gap take the exact value.
    if (a.characterSpacing != 0.0f && f && f->spacings.count != 0)
        r = 1;
    // Base and up vectors count as skewed when their product is off zero: base (1, 0) with up
    // (0.5, 1) gives 0.5.
    bool skew = f && f->skewFlag && std::fabs(a.baseX * a.upX + a.baseY * a.upY) > 0.01f;
    // Capability 1 still allows quarter turns, so base (0, 1) gives 90 and changes nothing, while
    // base (1, 1) gives 45 and forces at least single characters. At 0 or below any angle but 0
    // does so.
    if (f && f->rotationCapability < 2) {
        const int32_t angle = int32_t(std::atan2(a.baseY, a.baseX) * 180.0 / 3.1415926535 + 0.5);
        if (angle != 0 && (angle % 90 != 0 || f->rotationCapability <= 0)) {
            r = 1;
            skew = true;
        }
    }
    // Only precision 2 turns skewed or rotated text into outlines; lower precisions keep the
    // driver route found so far.
    return skew && a.precision == 2 ? 2 : r;
}

// Moves the point from one character to the next; the piece must have a frame. On a horizontal
// path with base 20, cap 80 and character height 30 the scale is 0.5, so a width of 50 with
// spacing 0.1 and both expansion and ratio 1 steps 3 + 25 = 28. On a vertical path the step is the
// scaled distance from bottom to top line plus the gap.
void advanceChar(const TextPiece& p, uint8_t c, float ratio, float* x, float* y)
{
    const FontMetrics& m = *p.frame->metricsInUse;
    const float s = m.cap - m.base > 0.0f ? p.attributes.characterHeight / (m.cap - m.base) : 0.0f;
    const float gap = p.attributes.characterSpacing * p.attributes.characterHeight;
    const int32_t path = p.attributes.textPath;
    float step, dx, dy;
    if (txtHorizontalPath(path)) {
        step = gap + txtCharacterWidth(m, c) * s * p.attributes.characterExpansion * ratio;
        unitBase(p, &dx, &dy);
    } else {
        step = gap + m.top * s;
        unitUp(p, &dx, &dy);
    }
    if (path == 1 || path == 3) {
        dx = -dx;
        dy = -dy;
    }
    *x += step * dx;
    *y += step * dy;
}

// The character's point when the driver cannot do the piece's alignments.
void charAlign(const TextPiece& p, float* x, float* y, char c)
{
    const OutputLayerState& L = layer();
    const int32_t h = p.attributes.horizontalAlignment;
    const int32_t v = p.attributes.verticalAlignment;
    const bool horizontalOk = h >= 0 && h <= 4 && L.horizontalAlignCaps[h];
    const bool verticalOk = v >= 0 && v <= 6 && L.verticalAlignCaps[v];
    if (horizontalOk && verticalOk)
        return;
    // A shallow copy that shares frame and score list with the piece and points to a local buffer,
    // so it must never reach freePiece.
    TextPiece one = p;
    char text[2] = {c, '\0'};
    one.text = text;
    one.length = 1;
    one.x = *x;
    one.y = *y;
    float e[2] = {0.0f, 0.0f};
    // The shift has to use the size of this one character, not that of the piece.
    txtExtent(e, &one);
    if (!horizontalOk)
        shiftHorizontal(one, 1, e[0]);
    if (!verticalOk)
        shiftVerticalFor(one, 4, e[1]);
    *x = one.x;
    *y = one.y;
}

// False when the driver refused a character.
bool drawPerCharacter(TextPiece& p, int* status)
{
    // Empty text counts as drawn. Text without a frame has no metrics to step by, so it is
    // reported as refused and drawPiece uses outlines.
    if (emptyText(p) || !p.frame)
        return emptyText(p);
    // The piece is first moved to the normal alignment of its path, so that its point is where the
    // first character starts and the steps can be added from there.
    const int32_t path = pathIndex(p.attributes.textPath);
    if (p.attributes.horizontalAlignment != normalHorizontal[path])
        shiftHorizontal(p, normalHorizontal[path], p.width);
    if (p.attributes.verticalAlignment != normalVertical[path])
        shiftVerticalFor(p, normalVertical[path], p.height);
    const float ratio = txtBaseUpRatio(p.frame);
    float x = p.x, y = p.y;
    for (int32_t i = 0; p.text[i]; ++i) {
        TextAttributeRecord copy = p.attributes;
        float cx = x, cy = y;
        charAlign(p, &cx, &cy, p.text[i]);
        const char one[2] = {p.text[i], '\0'};
        if (!accepted(offerText(&copy, cx, cy, one, 1, status), status))
            return false;
        advanceChar(p, uint8_t(p.text[i]), ratio, &x, &y);
    }
    return true;
}

// The ways are tried from the chosen route onwards: a refused string is drawn by characters, and
// refused characters as outlines, which is the last resort.
void drawPiece(TextPiece& p, int* status)
{
    const int route = chooseRoute(p);
    syncAttributes(p.attributes);
    if (route == 2) {
        txtDrawPieceOutline(&p);
        return;
    }
    if (route == 0) {
        // In a restricted element the driver's restricted entry has the first chance; if it is
        // absent or refuses, the already fitted piece goes out as a plain string.
        if (textElementState()->restricted) {
            if (auto restricted = outputDriverEntry<Slot_restrictedText>())
                if (accepted(restricted(out().driverUser, &p.attributes, p.x, p.y, p.restrictedWidth,
                                        p.restrictedHeight, p.text, 1, status),
                             status))
                    return;
        }
        if (accepted(offerText(&p.attributes, p.x, p.y, p.text, 1, status), status))
            return;
    }
    if (!drawPerCharacter(p, status))
        txtDrawPieceOutline(&p);
}

// The order matters: fitting may change the pieces, so it precedes alignment, and alignment must
// be finished before the first piece is drawn because it sets every point. The queue is freed even
// when drawing stops on an error status.
void layoutAndDraw(int* status)
{
    TextLayerState& s = *textLayerState();
    if (textElementState()->restricted)
        txtFitRestricted();
    if (s.count > 0 && s.pieces[0]->frame)
        txtFontMetrics(&s.pieces[0]->attributes, s.pieces[0]->frame);
    alignPieces();
    // These two flags are used up by alignPieces and reset for the next text; simulatePath stays
    // set because chooseRoute still reads it.
    layer().simulateHorizontal = 0;
    layer().simulateVertical = 0;
    for (int32_t i = 0; i < s.count && *status == 0; ++i)
        if (!emptyText(*s.pieces[i]))
            drawPiece(*s.pieces[i], status);
    txtFreePieces();
}

bool offerFirst() { return outputDriverEntry<Slot_text>() && !anySimulation() && !outlineForced(); }

}  // namespace

TextLayerState* textLayerState() { return out().textLayer; }

TextPiece* txtAddPiece(const char* text, int32_t length, const DevicePoint* point)
{
    TextLayerState& s = *textLayerState();
    auto* p = static_cast<TextPiece*>(kqr_calloc(1, sizeof(TextPiece)));
    if (!p)
        return nullptr;
    const size_t n = text ? std::strlen(text) : 0;
    p->text = static_cast<char*>(kqr_malloc(n + 1));
    // The array grows before the count does, so on failure the queue is as it was and only the new
    // piece has to be freed.
    if (!p->text || growArray(size_t(s.count) + 1, &s.pieces) != 0) {
        freePiece(p);
        return nullptr;
    }
    if (n)
        std::memcpy(p->text, text, n);
    p->text[n] = '\0';
    // The copy ends at the first NUL of the string: the length may not reach past it.
    p->length = length >= 0 && size_t(length) < n ? length : int32_t(n);
    if (point) {
        p->x = point->x;
        p->y = point->y;
    }
    // The plain copy shares the score list with the current record until the next line replaces
    // it. Both would free the same list otherwise.
    p->attributes = current();
    txtCopyScores(p->attributes, current());
    s.pieces[s.count++] = p;
    return p;
}

int txtQueueString(const char* text, int32_t length, const DevicePoint* point)
{
    TextPiece* p = txtAddPiece(text, length, point);
    if (!p)
        return ErrOutOfMemory;
    // The piece is already in the queue here. On failure the caller has to drop the queue, as
    // queueAndFinish does.
    if (txtNewFrame(&p->frame) != 0)
        return ErrOutOfMemory;
    txtFontMetrics(&p->attributes, p->frame);
    float e[2] = {0.0f, 0.0f};
    txtExtent(e, p);
    p->width = e[0];
    p->height = e[1];
    TextLayerState& s = *textLayerState();
    // Lengths along the path add up and the other direction keeps the maximum: two pieces of 60 by
    // 10 and 40 by 14 on a horizontal path make a text of 100 by 14.
    if (txtHorizontalPath(p->attributes.textPath)) {
        s.totalWidth += e[0];
        s.totalHeight = std::max(s.totalHeight, e[1]);
    } else {
        s.totalHeight += e[1];
        s.totalWidth = std::max(s.totalWidth, e[0]);
    }
    txtMakeFrame(&p->attributes, p->frame);
    return 0;
}

// May be called with no output state or nothing queued. The totals are kept; the next TEXT or
// RESTRICTED TEXT sets them to zero.
void txtFreePieces()
{
    OutputState* os = currentOutputState();
    if (!os || !os->textLayer->pieces)
        return;
    TextLayerState& s = *os->textLayer;
    for (int32_t i = 0; i < s.count; ++i)
        freePiece(s.pieces[i]);
    kqr_free(s.pieces);
    s.pieces = nullptr;
    s.count = 0;
}

void txtFinishText(int* status)
{
    if (textLayerState()->count == 0)
        return;
    if (outputDriverEntry<Slot_text>())
        layoutAndDraw(status);
    else
        txtFlushPieces();
}

namespace {

// Queues a chunk; when it is final the text is laid out. A piece that
// cannot be made stops the text: nothing queued is drawn.
int queueAndFinish(const char* text, int32_t length, const DevicePoint* point, int32_t final, int* status)
{
    if (txtQueueString(text, length, point) != 0) {
        txtFreePieces();
        return ErrOutOfMemory;
    }
    if (final)
        txtFinishText(status);
    return 0;
}

}  // namespace

int txtTextString(DevicePoint point, const char* text, int32_t length, int32_t final, int* status)
{
    TextLayerState& s = *textLayerState();
    s.totalWidth = 0.0f;
    s.totalHeight = 0.0f;
    // An unfinished text is offered only if the driver can also append, since the chunks that
    // follow would have no way to join it.
    if (offerFirst() && (final || outputDriverEntry<Slot_appendText>()) &&
        accepted(offerText(&current(), point.x, point.y, text, final, status), status))
        return 0;
    return queueAndFinish(text, length, &point, final, status);
}

int txtRestrictedTextString(DevicePoint point, const char* text, int32_t length, int32_t final, int* status)
{
    TextLayerState& s = *textLayerState();
    s.totalWidth = 0.0f;
    s.totalHeight = 0.0f;
    // The element's buffer is ours to fold in place; a folded text ends at
    // its new length.
    char* bytes = const_cast<char*>(text);
    const int32_t given = length;
    csetNarrow16(bytes, &length, current().characterSetIndex);
    if (length != given)
        bytes[length] = '\0';
    if (offerFirst() && (final || outputDriverEntry<Slot_appendText>())) {
        const TextElementState& e = *textElementState();
        // Without this entry the text is queued rather than offered as a plain string, so that
        // txtFitRestricted can fit it into its box.
        auto restricted = outputDriverEntry<Slot_restrictedText>();
        if (restricted && accepted(restricted(out().driverUser, &current(), point.x, point.y, e.restrictedWidth,
                                              e.restrictedHeight, text, uint8_t(final ? 1 : 0), status),
                                   status))
            return 0;
    }
    return queueAndFinish(text, length, &point, final, status);
}

int txtAppendTextString(const char* text, int32_t length, int32_t final, int* status)
{
    auto append = outputDriverEntry<Slot_appendText>();
    // An empty queue means that the driver took the earlier chunks. Once a chunk has been queued
    // the later ones must follow it, or they could not be laid out as one text.
    if (append && textLayerState()->count == 0 && !anySimulation() && !outlineForced() &&
        accepted(append(out().driverUser, &current(), text, uint8_t(final ? 1 : 0), status), status))
        return 0;
    return queueAndFinish(text, length, nullptr, final, status);
}

// The entries are filled in by position, so their order must match the members of
// TextLayerEntries.
void installTextLayer()
{
    *textLayerEntries() = TextLayerEntries{txtTextString, txtRestrictedTextString, txtAppendTextString,
                                           txtFreePieces};
}

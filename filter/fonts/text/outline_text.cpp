// Outline-font text: queued pieces set in the single-file font library's
// fonts, measured, positioned as one text and rendered; the renderer's
// contours come back through txtGlyphOutline and are filled or stroked
// through the output layer.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fonts/text/text_input.h"
#include "fonts/font_config.h"
#include "fonts/manager/font_manager.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"
#include "fonts/text/outline_text.h"
#include "fonts/text/text_metrics.h"
#include "fonts/text/text_pieces.h"

namespace {
// Looked up on each call, so these helpers follow whichever output state is current instead of
// holding on to one.
OutputState& out() { return *currentOutputState(); }
OutputLayerState& layer() { return *out().outputLayer; }
TextLayerState& pieces() { return *textLayerState(); }

// Bounds the pop loop in fillShape, which otherwise ends only when a 0 is popped.
constexpr int MaxContourPops = 200;
constexpr float DecompositionTolerance = 1e-5f;
enum EdgeFlag : int32_t { EdgeFlagContourEnd = 2 };
enum HorizontalAlign : int32_t { HNormal = 0, HLeft = 1, HCentre = 2, HRight = 3, HContinuous = 4 };
enum VerticalAlign : int32_t { VNormal = 0, VTop = 1, VCap = 2, VHalf = 3, VBase = 4, VBottom = 5, VContinuous = 6 };

void trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char* format, ...)
{
    // vsnprintf cuts a longer message to 399 characters and the terminator, which matters because
    // some messages carry the whole text string.
    char text[400];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    vrnTrace(text);
}

// Vectors, path and alignment of a record; false after the first refusal.
bool setLayout(float bx, float by, float ux, float uy, int32_t path, int32_t h, int32_t v, float ch, float cv)
{
    // Settings made before a refusal stay in the library, so callers give up the piece or the
    // measurement on false.
    int rc = kqrOlf_set_CharacterVectors(bx, by, ux, uy);
    if (rc != 0) {
        trace("kqrOlf_set_CharacterVectors(): %d", rc);
        return false;
    }
    if (kqrOlf_set_TextPath(path) != 0) {
        trace("kqrOlf_set_TextPath error");
        return false;
    }
    rc = kqrOlf_set_TextAlignment(h, v, ch, cv);
    if (rc != 0) {
        trace("kqrOlf_set_TextAlignment(h=%ld,v=%ld): %d", long(h), long(v), rc);
        return false;
    }
    return true;
}

// Font, height, spacing and expansion of a record; the scale of the height
// raised to the minimum outline height.
float selectFont(const TextAttributeRecord& a)
{
    float widthFactor = 1.0f, heightFactor = 1.0f;
    // Names are tried in order: the record's font, the font list name if one was given, the
    // configured mapping, then Helvetica. Only the mapping can change the two factors; they stay 1
    // when an earlier name is accepted.
    int rc = kqrOlf_set_Font(a.fontName);
    if (rc != 0 && a.fontListNameGiven)
        rc = kqrOlf_set_Font(a.fontListName);
    if (rc != 0)
        rc = kqrOlf_set_Font(fontCfgMapFont(1, &widthFactor, &heightFactor));
    if (rc != 0)
        rc = kqrOlf_set_Font("Helvetica");
    // Even when no name was accepted, the height, spacing and expansion are still set and a scale
    // is returned.
    if (rc != 0)
        trace("kqrOlf_set_Font(%s): %d", a.fontName, rc);
    float h = heightFactor * a.characterHeight;
    float scale = 1.0f;
    const float minimum = float(out().outlineTextParameter);
    // Small text is rendered at the minimum height and shrunk afterwards. With a height of 4 and a
    // minimum of 10 the library gets 10 and the scale is 0.4, which measure and txtGlyphOutline
    // multiply back in.
    if (h < minimum && minimum > 0) {
        scale = h / minimum;
        h = minimum;
    }
    // The library takes whole units: a height of 12.7 is set as 12, and the returned scale does
    // not make up for the fraction.
    rc = kqrOlf_set_CharacterHeight(int32_t(h));
    if (rc != 0)
        trace("kqrOlf_set_CharacterHeight(%ld): %d", long(h), rc);
    rc = kqrOlf_set_CharacterSpacing(widthFactor * a.characterSpacing);
    if (rc != 0)
        trace("kqrOlf_set_CharacterSpacing(%f): %d", double(widthFactor * a.characterSpacing), rc);
    rc = kqrOlf_set_ExpansionFactor(widthFactor * a.characterExpansion);
    if (rc != 0)
        trace("kqrOlf_set_ExpansionFactor(%f): %d", double(widthFactor * a.characterExpansion), rc);
    return scale;
}

int output(const TextPiece* p)
{
    // The text is set at 0,0 because txtGlyphOutline adds the piece's origin after scaling. A real
    // position here would be scaled too and added a second time.
    const int32_t reference[2] = {0, 0};
    return kqrOlf_output_Text(p->text, p->length, reference);
}

// Width and height of a piece in device units; false when measuring failed.
bool measure(TextPiece* p)
{
    // The library measures with the font selected last, so txtSelectOutlineFont must have run for
    // this same piece; it also sets the outlineScale used below.
    float w = 0, h = 0;
    const int rc = kqrOlf_InquireTextExtent(p->text, p->length, &w, &h);
    if (rc != 0) {
        trace("kqrOlf_InquireTextExtent(%s): %d\n", p->text, rc);
        // The piece then takes up no room. txtDrawOutlineText gives up on this, while
        // scaleOutlinePieces carries on with the zero size.
        p->width = p->height = 0;
        return false;
    }
    p->width = w * out().outlineScale;
    p->height = h * out().outlineScale;
    return true;
}

// Sizes add up along the path and the largest counts across it. Pieces of 30 by 10 and 20 by 12
// give 50 by 12 on a horizontal path and 30 by 22 on a vertical one.
void totals(int32_t path, float* W, float* H)
{
    *W = *H = 0;
    const TextLayerState& s = pieces();
    for (int32_t i = 0; i < s.count; ++i) {
        const TextPiece& p = *s.pieces[i];
        if (txtHorizontalPath(path)) {
            *W += p.width;
            *H = std::max(*H, p.height);
        } else {
            *H += p.height;
            *W = std::max(*W, p.width);
        }
    }
}

bool emptyText(const TextPiece& p) { return !p.text || !p.text[0]; }

// Mode 0 scales the height, any other mode the expansion and spacing. The factor is multiplied
// into the pieces' own attributes, so it still holds when they are drawn, and W and H come back
// measured anew, not merely multiplied.
void scaleOutlinePieces(float factor, int mode, float* W, float* H, int32_t path)
{
    TextLayerState& s = pieces();
    for (int32_t i = 0; i < s.count; ++i) {
        TextPiece& p = *s.pieces[i];
        if (mode == 0) {
            p.attributes.characterHeight *= factor;
        } else {
            p.attributes.characterExpansion *= factor;
            p.attributes.characterSpacing *= factor;
        }
        // Must come after the attribute change and before measure, which would otherwise see the
        // old font settings and scale.
        txtSelectOutlineFont(&p);
        if (emptyText(p))
            p.width = p.height = 0;
        else
            measure(&p);
    }
    totals(path, W, H);
}

// The height is fitted first because it changes the width as well. A text of 80 by 20 in a box of
// 100 by 10 is halved to about 40 by 10, and the width factor is then 100 / 40 = 2.5. A side that
// measures 0 is left alone.
void fitOutline(float* W, float* H, int32_t path)
{
    const TextElementState& e = *textElementState();
    if (*H > 0)
        scaleOutlinePieces(e.restrictedHeight / *H, 0, W, H, path);
    if (*W > 0)
        scaleOutlinePieces(e.restrictedWidth / *W, 1, W, H, path);
}

// The comparison is exact, so a fraction merely close to 0 or 1 does not match.
bool continuousZero(const TextAttributeRecord& r, float h, float v)
{
    return r.continuousHorizontal == h && r.continuousVertical == v;
}

// Tells whether the start of the run has to be moved by its total size. A single piece is aligned
// by the library. With several pieces, the library would align each one separately, which is right
// only where the alignment point is the start of the path, such as left and base on a right path.
bool needsShift(const TextAttributeRecord& r)
{
    if (pieces().count < 2)
        return false;
    const int32_t h = r.horizontalAlignment, v = r.verticalAlignment;
    bool own = false;
    switch (r.textPath) {
    case PathRight:
        own = (v == VNormal || v == VBase) && (h == HNormal || h == HLeft || (h == HContinuous && continuousZero(r, 0, 0)));
        break;
    case PathLeft:
        own = (v == VNormal || v == VBase) && (h == HNormal || h == HRight || (h == HContinuous && continuousZero(r, 1, 0)));
        break;
    case PathUp:
        own = (v == VNormal || v == VBase || v == VBottom || (v == VContinuous && continuousZero(r, 0, 0))) &&
              (h == HNormal || h == HCentre);
        break;
    // Takes the downward path and every other value not listed above.
    default:
        own = (v == VNormal || v == VTop || v == VCap || (v == VContinuous && continuousZero(r, 0, 1))) &&
              (h == HNormal || h == HCentre);
    }
    if (own)
        return false;
    // A true result also marks the text attributes as changed, so this is more than a query.
    out().attributeChangeBits |= ChangeText;
    return true;
}

// Scales a vector to length 1, so 3,4 becomes 0.6,0.8; a zero vector becomes the fallback
// direction instead of dividing by zero.
void unit(float x, float y, float fx, float fy, float* ox, float* oy)
{
    const float n = std::sqrt(x * x + y * y);
    *ox = n == 0 ? fx : x / n;
    *oy = n == 0 ? fy : y / n;
}

// Adapts outPolygon to the callback that the decomposition service expects.
int drawPiecePolygon(void*, int32_t count, const DevicePoint* points, int* status)
{
    return outPolygon(points, count, status, FillModeFill, 0);
}

// Fills one glyph from all its contours. The contour ends were pushed earlier by txtGlyphOutline;
// without any, a plain polygon is enough. Otherwise the driver's polygon set is tried first, then
// the decomposition service, then outPolygonSet.
void fillShape(DevicePoint* points, int32_t n)
{
    OutputState& os = out();
    AttributeBlock* block = currentAttrBlock();
    // Edges are switched off so that the filled glyph gets no outline. The old value is put back
    // at the end, and the change bit is set both times so that the edge attributes count as
    // changed again.
    const int32_t visibility = block->edgeVisibility;
    block->edgeVisibility = 0;
    os.attributeChangeBits |= ChangeEdge;
    outEdgeAttributes();
    GlyphRenderer* r = kqrOlfRenderer();
    std::vector<int32_t> ends;
    for (int i = 0; i < MaxContourPops; ++i) {
        const int32_t e = olf_pop_Contour(r);
        if (e == 0)
            break;
        ends.push_back(e);
    }
    olf_push_Contour(r, 0);
    // n counts coordinates, two to a point.
    const int32_t count = n / 2;
    int status = 0;
    if (ends.empty()) {
        outPolygon(points, count, &status, FillModeFill, 0);
    } else {
        std::vector<int32_t> flags(size_t(count), 0);
        // The last point closes the last contour whether or not its end was pushed.
        flags[size_t(count) - 1] = EdgeFlagContourEnd;
        // Ends are coordinate counts from the start of the glyph: an end of 8 means four points,
        // so point 3 gets the flag. Ends outside the array are dropped.
        for (int32_t e : ends)
            if (e / 2 - 1 >= 0 && e / 2 - 1 < count)
                flags[size_t(e / 2 - 1)] = EdgeFlagContourEnd;
        auto polygonSet = driverEntry<Slot_polygonSet>(os.driver);
        // Starting at 1 sends a missing driver entry or too many points down the same fallback as
        // a driver that answers 1. Any other answer counts as drawn.
        int result = 1;
        if (polygonSet && os.maxPointsPerPolygonSet >= count)
            result = polygonSet(os.driverUser, &layer().edge, &layer().fill, count, points, flags.data(), &status);
        if (result == 1) {
            // Drops what the driver may have written before it declined.
            status = 0;
            auto decompose = outputLayerServices()->decomposePolygonSet;
            if (decompose)
                decompose(os.driverUser, count, points, flags.data(), os.maxPointsPerPolygonSet - 1,
                          DecompositionTolerance, drawPiecePolygon);
            else
                outPolygonSet(count, points, flags.data(), &status);
        }
    }
    block->edgeVisibility = visibility;
    os.attributeChangeBits |= ChangeEdge;
}

// A current row of -1 is taken as the library not being started.
int libraryStarted() { return kqrOlfManagerState()->currentRow != -1; }
}

// Has to run before outline text is drawn, since rendered contours reach the output layer only
// through the sink set here.
void installOutlineText()
{
    OutputLayerServices& s = *outputLayerServices();
    s.fontLibraryAvailable = libraryStarted;
    s.findFont = kqrOlf_find_Font;
    kqrOlfSetGlyphSink(txtGlyphOutline);
}

// There is one outlineScale for the whole output state, so a piece must be selected again before
// it is measured or drawn if another was selected in between.
void txtSelectOutlineFont(TextPiece* piece) { out().outlineScale = selectFont(piece->attributes); }

void txtApplyPieceAttributes(TextPiece* piece)
{
    TextAttributeRecord& current = layer().text;
    // The old scores are freed before the assignment overwrites their pointer. The assignment
    // leaves both records with the piece's pointer, and the next call frees the current record's,
    // hence the txtCopyScores that follows.
    kqr_free(current.scores);
    current = piece->attributes;
    txtCopyScores(current, piece->attributes);
    outGlyphLineAttributes();
    outGlyphFillAttributes();
}

void txtDrawPieceOutline(TextPiece* piece)
{
    // Draws one piece on its own, with its own path and alignment applied by the library. After a
    // refusal the current text record is left untouched.
    const TextAttributeRecord& a = piece->attributes;
    if (!setLayout(a.baseX, a.baseY, a.upX, a.upY, a.textPath, a.horizontalAlignment, a.verticalAlignment,
                   a.continuousHorizontal, a.continuousVertical))
        return;
    txtSelectOutlineFont(piece);
    txtApplyPieceAttributes(piece);
    out().outlineOriginX = piece->x;
    out().outlineOriginY = piece->y;
    // The sink reads the scale and origin during this call, so both must be set by now.
    output(piece);
}

int txtDrawOutlineText()
{
    // This refers to the live text record, which txtApplyPieceAttributes replaces in the last
    // loop. Everything needed from it has to be used before then.
    const TextAttributeRecord& r = layer().text;
    if (!setLayout(r.baseX, r.baseY, r.upX, r.upY, r.textPath, r.horizontalAlignment, r.verticalAlignment,
                   r.continuousHorizontal, r.continuousVertical))
        return -1;
    float bx, by, ux, uy;
    unit(r.baseX, r.baseY, 1, 0, &bx, &by);
    unit(r.upX, r.upY, 0, 1, &ux, &uy);
    TextLayerState& s = pieces();
    // All pieces are measured before any is drawn, so a failure here returns with nothing on the
    // page.
    for (int32_t i = 0; i < s.count; ++i) {
        txtSelectOutlineFont(s.pieces[i]);
        if (!measure(s.pieces[i]))
            return -1;
    }
    float W, H;
    totals(r.textPath, &W, &H);
    if (textElementState()->restricted) {
        out().attributeChangeBits |= ChangeText;
        fitOutline(&W, &H, r.textPath);
    }
    if (s.count == 0)
        return 0;
    // Only the first piece's position counts; the others are placed behind it.
    float x = s.pieces[0]->x, y = s.pieces[0]->y;
    if (needsShift(r)) {
        const int32_t h = r.horizontalAlignment, v = r.verticalAlignment;
        if (txtHorizontalPath(r.textPath)) {
            // The start moves along the base direction by all or half of the width. For W of 80 on
            // a right path, centred text starts at -40 and right-aligned text at -80; on a left
            // path the signs are reversed.
            const bool right = r.textPath == PathRight;
            float along = 0;   // multiple of the base direction
            if (h == HLeft && !right)
                along = W;
            else if (h == HCentre)
                along = right ? -W / 2 : W / 2;
            else if (h == HRight && right)
                along = -W;
            x += along * bx;
            y += along * by;
            // The horizontal alignment is now contained in the start position, so the library must
            // not apply it again to every piece.
            kqrOlf_set_TextAlignment(0, v, r.continuousHorizontal, r.continuousVertical);
        } else {
            // The same along the up vector: for H of 60, half alignment starts at -30 on an up
            // path and at +30 on a down path. The library keeps only the horizontal alignment.
            const bool up = r.textPath == PathUp;
            float across = 0;
            if ((v == VTop || v == VCap) && up)
                across = -H;
            else if (v == VHalf)
                across = up ? -H / 2 : H / 2;
            else if ((v == VBase || v == VBottom) && !up)
                across = H;
            x += across * ux;
            y += across * uy;
            kqrOlf_set_TextAlignment(h, 0, r.continuousHorizontal, r.continuousVertical);
        }
    }
    // Each piece starts where the one before it ended. With widths 30 and 20, a base of 1,0 and a
    // start at x 100, the pieces stand at 100 and 130.
    for (int32_t i = 0; i < s.count; ++i) {
        TextPiece& p = *s.pieces[i];
        p.x = x;
        p.y = y;
        switch (r.textPath) {
        case PathRight: x += p.width * bx, y += p.width * by; break;
        case PathLeft: x -= p.width * bx, y -= p.width * by; break;
        case PathUp: x += p.height * ux, y += p.height * uy; break;
        default: x -= p.height * ux, y -= p.height * uy;
        }
    }
    // A separate loop, because drawing replaces the record whose path the placement above reads.
    for (int32_t i = 0; i < s.count; ++i) {
        TextPiece& p = *s.pieces[i];
        if (emptyText(p))
            continue;
        txtSelectOutlineFont(&p);
        txtApplyPieceAttributes(&p);
        out().outlineOriginX = p.x;
        out().outlineOriginY = p.y;
        output(&p);
    }
    return 0;
}

void txtFlushPieces()
{
    // With a simulation choice of 0 the queue is thrown away undrawn. The pieces are freed in
    // either case, also after a failed drawing.
    if (pieces().count > 0 && layer().textSimulationChoice != 0)
        txtDrawOutlineText();
    txtFreePieces();
}

int txtOutlineExtent(float* result, const char* text, const TextAttributeRecord* record)
{
    result[0] = result[1] = 0;
    const TextAttributeRecord& a = *record;
    if (!setLayout(a.baseX, a.baseY, a.upX, a.upY, a.textPath, a.horizontalAlignment, a.verticalAlignment,
                   a.continuousHorizontal, a.continuousVertical))
        return -1;
    // The scale stays local, so measuring leaves the output state's outlineScale as it was,
    // although the library's font settings do change.
    const float scale = selectFont(a);
    float w = 0, h = 0;
    // The text must not be null, because of strlen; txtExtent passes an empty string instead.
    const int rc = kqrOlf_InquireTextExtent(text, int32_t(std::strlen(text)), &w, &h);
    if (rc != 0) {
        trace("kqrOlf_InquireTextExtent(%s): %d\n", text, rc);
        return rc;
    }
    result[0] = w * scale;
    result[1] = h * scale;
    return 0;
}

int txtGlyphOutline(int opcode, int32_t n, int16_t* coordinates, int kind, int strokeFlag, int depth)
{
    if (n > 0) {
        // Without memory this shape is skipped.
        auto* points = static_cast<DevicePoint*>(kqr_calloc(size_t(n / 2), sizeof(DevicePoint)));
        if (!points)
            return 0;
        const OutputState& os = out();
        // With a scale of 0.4 and an origin of 100, the coordinate 50 lands at 120.
        for (int32_t i = 0; i < n / 2; ++i)
            points[i] = {coordinates[2 * i] * os.outlineScale + os.outlineOriginX,
                         coordinates[2 * i + 1] * os.outlineScale + os.outlineOriginY};
        if (kind && !strokeFlag) {
            // For a filled glyph an 'l' call only records where a contour ends; the later call
            // with another opcode brings the points that fillShape fills using those ends.
            if (opcode == 'l') {
                olf_push_Contour(kqrOlfRenderer(), n);
                kqr_free(points);
                return n;
            } else {
                fillShape(points, n);
            }
        } else {
            int status = 0;
            outPolyline(points, n / 2, &status, 0);
        }
        kqr_free(points);
    }
    // A 0 at the outermost level ends the list of contour ends, so that the next glyph does not
    // pick up this one's. It is also pushed when no points came.
    if (kind && depth == 0)
        olf_push_Contour(kqrOlfRenderer(), 0);
    return 0;
}

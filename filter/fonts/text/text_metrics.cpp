/*
 * Measures queued text pieces and fits them to the box of a restricted text. txtExtent asks the
 * driver first, then computes from font metrics, and asks the outline-font library last; with
 * outline text forced it goes straight to the library. The fits multiply a factor into the
 * attributes of each piece that has text, measure again and take the next factor from the new
 * totals in the layer state. Those totals must therefore be up to date before txtFitRestricted is
 * called. A frame owns its width table and any lists taken from the driver until txtFreeFrame.
 */
#include "fonts/text/text_metrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "interpreter/records/errors.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"
#include "fonts/text/text_input.h"
#include "fonts/text/text_pieces.h"

namespace {

OutputState& out() { return *currentOutputState(); }

bool outlineForced() { return out().outlineTextOn != 0; }

// Default ranges of the frame's lists (count 0).
float defaultSpacings[2] = {-10.0f, 10.0f};
float defaultExpansions[2] = {0.001f, 10.0f};
// Filled in by txtFontMetrics when the driver gives no metrics. Every frame on the default list
// points at this one array, so a new range shows up in all of them.
float defaultHeights[2] = {0.0f, 0.0f};

// A count of 0 marks the shared default arrays, which must not be freed.
void freeList(ValueList& list)
{
    if (list.count > 0)
        kqr_free(list.values);
    list = ValueList{};
}

// Takes ownership of a filled array, which freeList releases later. The fallback is stored with
// count 0 to mark it as borrowed.
void storeList(ValueList& list, int32_t count, float* values, float* fallback)
{
    freeList(list);
    if (count > 0 && values) {
        list = {count, values};
    } else {
        if (count > 0)
            kqr_free(values);
        list = {0, fallback};
    }
}

float length(float x, float y) { return std::sqrt(x * x + y * y); }

float vdcExtentHeight()
{
    const AttributeBlock* b = out().currentBlock;
    if (!b)
        return 0.0f;
    // The absolute value is taken because the second corner may lie below the first.
    return std::fabs(float(vdcValue(b->vdcExtent[1].y)) - float(vdcValue(b->vdcExtent[0].y)));
}

// Measures every piece with a text into its width, height and restricted
// extent, and leaves the run's totals in the layer state.
void measureAll(int32_t path)
{
    TextLayerState& s = *textLayerState();
    float w = 0.0f;
    float h = 0.0f;
    for (int32_t i = 0; i < s.count; ++i) {
        TextPiece* p = s.pieces[i];
        // Skipped pieces keep their earlier sizes and add nothing to the totals.
        if (!p->text || !p->text[0])
            continue;
        float e[2] = {0.0f, 0.0f};
        // The return code is not needed: a piece that cannot be measured leaves 0 by 0.
        txtExtent(e, p);
        p->width = p->restrictedWidth = e[0];
        p->height = p->restrictedHeight = e[1];
        if (txtHorizontalPath(path)) {
            w += e[0];
            h = std::max(h, e[1]);
        } else {
            h += e[1];
            w = std::max(w, e[0]);
        }
    }
    s.totalWidth = w;
    s.totalHeight = h;
}

// Visits exactly the pieces that measureAll counts, so factors from the totals go to the pieces
// that made them.
template <class F>
void eachPiece(F f)
{
    TextLayerState& s = *textLayerState();
    for (int32_t i = 0; i < s.count; ++i)
        if (s.pieces[i]->text && s.pieces[i]->text[0])
            f(*s.pieces[i]);
}

// A ratio of a box side to a measured side; 1 when the measured side is 0
// (an empty text has nothing to fit).
float ratio(float box, float measured) { return measured > 0.0f ? box / measured : 1.0f; }

// Fills the box on both sides, enlarging if need be. A text of 200 by 20 in a box of 150 by 40 is
// first doubled in height to about 400 by 40, then gets the expansion factor 150 / 400 = 0.375.
// Spacing is scaled in the step that fits the side along the path; otherwise the gaps between
// characters would keep their share while the glyphs change.
void fitBoxed(int32_t path, float boxW, float boxH)
{
    const bool horizontal = txtHorizontalPath(path);
    float k = ratio(boxH, textLayerState()->totalHeight);
    eachPiece([&](TextPiece& p) {
        p.attributes.characterHeight *= k;
        if (!horizontal)
            p.attributes.characterSpacing *= k;
    });
    measureAll(path);
    k = ratio(boxW, textLayerState()->totalWidth);
    eachPiece([&](TextPiece& p) {
        p.attributes.characterExpansion *= k;
        if (horizontal)
            p.attributes.characterSpacing *= k;
    });
    measureAll(path);
}

// Like fitBoxed, but both factors stop at 1, so text is never enlarged. A text of 200 by 20 in a
// box of 100 by 40 keeps its height and gets half the expansion.
void fitShrink(int32_t path, float boxW, float boxH)
{
    const bool horizontal = txtHorizontalPath(path);
    float k = std::min(ratio(boxH, textLayerState()->totalHeight), 1.0f);
    eachPiece([&](TextPiece& p) { p.attributes.characterHeight *= k; });
    measureAll(path);
    k = std::min(ratio(boxW, textLayerState()->totalWidth), 1.0f);
    eachPiece([&](TextPiece& p) {
        p.attributes.characterExpansion *= k;
        if (horizontal)
            p.attributes.characterSpacing *= k;
    });
    measureAll(path);
}

void fitJustified(int32_t path, float boxW, float boxH)
{
    const bool horizontal = txtHorizontalPath(path);
    TextLayerState& s = *textLayerState();
    // Only the side across the path decides the height, and it can only shrink.
    float k = horizontal ? ratio(boxH, s.totalHeight) : ratio(boxW, s.totalWidth);
    k = std::min(k, 1.0f);
    int64_t n = 0;
    eachPiece([&](TextPiece& p) {
        p.attributes.characterHeight *= k;
        n += int64_t(std::strlen(p.text));
    });
    measureAll(path);
    // One character has no gap to widen, and n - 1 would divide by zero.
    if (n <= 1)
        return;
    // The room left along the path is shared among the gaps: five characters measuring 80 in a box
    // of 100 get 20 / 4 = 5 units each. Spacing is a fraction of the character height, so at
    // height 10 that adds 0.5. A text that is too long gets a negative share and is drawn
    // together.
    const float extra = horizontal ? (boxW - s.totalWidth) / float(n - 1) : (boxH - s.totalHeight) / float(n - 1);
    eachPiece([&](TextPiece& p) {
        if (p.attributes.characterHeight > 0.0f)
            p.attributes.characterSpacing += extra / p.attributes.characterHeight;
    });
    measureAll(path);
}

// Changes only the height, leaving expansion and spacing as they are. The smaller ratio wins so
// that both sides fit: 200 by 20 in a box of 100 by 40 is halved. Measured sizes need not follow
// the height exactly, hence up to six passes, ending once both sides are within 0.01 of the box.
void fitIsotropic(int32_t path, float boxW, float boxH)
{
    TextLayerState& s = *textLayerState();
    for (int pass = 0; pass < 6; ++pass) {
        const float k = std::min(ratio(boxW, s.totalWidth), ratio(boxH, s.totalHeight));
        eachPiece([&](TextPiece& p) { p.attributes.characterHeight *= k; });
        measureAll(path);
        if (boxW + 0.01f >= s.totalWidth && boxH + 0.01f >= s.totalHeight)
            break;
    }
}

}  // namespace

int txtNewFrame(TextFrame** frame)
{
    // The zeroed memory makes the lists empty and the width table null, so the frame can be freed
    // before it has metrics.
    auto* f = static_cast<TextFrame*>(kqr_calloc(1, sizeof(TextFrame)));
    *frame = f;
    if (!f)
        return ErrOutOfMemory;
    f->textMode = out().textMode;
    f->kind = 3;
    // Points into the frame itself; a byte copy of the frame would still refer to the original.
    f->metricsInUse = &f->metrics;
    return 0;
}

void txtFreeFrame(TextFrame* frame)
{
    if (!frame)
        return;
    kqr_free(frame->metrics.widths);
    freeList(frame->spacings);
    freeList(frame->expansions);
    freeList(frame->heights);
    kqr_free(frame);
}

TextFrame* txtMakeFrame(const TextAttributeRecord* record, TextFrame* frame)
{
    // Both vectors are divided by the length of the up vector, which keeps their ratio. Up 0,2
    // with base 3,0 becomes 0,1 and 1.5,0. A zero up vector leaves them unscaled.
    const float up = length(record->upX, record->upY);
    const float divisor = up > 0.0f ? up : 1.0f;
    frame->upX = record->upX / divisor;
    frame->upY = record->upY / divisor;
    frame->baseX = record->baseX / divisor;
    frame->baseY = record->baseY / divisor;
    frame->height = record->characterHeight;
    frame->expansion = record->characterExpansion;
    frame->spacing = record->characterSpacing;
    frame->path = record->textPath;
    return frame;
}

void txtFontMetrics(const TextAttributeRecord* record, TextFrame* frame)
{
    OutputState& os = out();
    int32_t heightCount = 0, expansionCount = 0, spacingCount = 0;
    float* heights = nullptr;
    float* expansions = nullptr;
    float* spacings = nullptr;
    uint8_t fixedWidth = 1, heightIndependent = 0, skew = 1;
    float missingOffset = 0.0f;
    float bottom = -0.3f, base = 0.0f, half = 0.5f, cap = 1.0f, top = 1.2f;
    int32_t first = 32, last = 126, rotation = 2;
    float* widths = nullptr;
    float defaultWidth[1] = {0.6f};
    bool driver = false;
    if (auto inquire = driverEntry<Slot_inquireFontMetrics>(os.driver)) {
        int status = 0;
        // Only a result of 1 means that the driver has no metrics.
        driver = inquire(os.driverUser, record, &heightCount, &heights, &expansionCount, &expansions, &spacingCount,
                         &spacings, &fixedWidth, &heightIndependent, &missingOffset, &bottom, &base, &half, &cap,
                         &top, &first, &last, &widths, &rotation, &skew, &status) != 1;
    }
    // Every value is set again because a driver may have written some of them before declining.
    if (!driver) {
        heightCount = expansionCount = spacingCount = 0;
        heights = expansions = spacings = nullptr;
        fixedWidth = 1;
        heightIndependent = 0;
        skew = 1;
        missingOffset = 0.0f;
        bottom = -0.3f, base = 0.0f, half = 0.5f, cap = 1.0f, top = 1.2f;
        first = 32, last = 126, rotation = 2;
        widths = nullptr;
        defaultHeights[0] = 0.0001f * vdcExtentHeight();
        defaultHeights[1] = vdcExtentHeight();
    }
    const float* table = widths ? widths : defaultWidth;
    FontMetrics& m = frame->metrics;
    // A frame is refilled on each txtDefaultExtent, so the table from the last time has to go
    // first.
    kqr_free(m.widths);
    m.widths = nullptr;
    // Only the pointer is kept, so the record's name must last as long as these metrics are used.
    m.fontName = record->fontName;
    m.firstCharacter = int16_t(first);
    m.lastCharacter = int16_t(last);
    m.defaultWidth = table[0];
    m.proportional = fixedWidth ? 0 : 1;
    m.missingWidth = 1.0f - missingOffset;
    // Heights are shifted to make the bottom 0. The defaults -0.3, 0, 0.5, 1 and 1.2 become 0,
    // 0.3, 0.8, 1.3 and 1.5, while cap minus base stays 1.
    m.top = top - bottom;
    m.cap = cap - bottom;
    m.half = half - bottom;
    m.base = base - bottom;
    m.bottom = 0.0f;
    // Both ends are included, so 32 to 126 makes 95 widths, and the driver's array must hold that
    // many.
    const int32_t n = int32_t(m.lastCharacter) - int32_t(m.firstCharacter) + 1;
    if (m.proportional && widths && n > 0) {
        m.widths = static_cast<CharWidth*>(kqr_calloc(size_t(n), sizeof(CharWidth)));
        if (m.widths) {
            float largest = 0.0f;
            for (int32_t i = 0; i < n; ++i) {
                m.widths[i] = {0.0f, widths[i]};
                largest = std::max(largest, widths[i]);
            }
            m.defaultWidth = largest;
        } else {
            // Without memory for the table, all characters in range take the first width.
            m.proportional = 0;
        }
    } else {
        m.proportional = 0;
    }
    frame->heightIndependent = heightIndependent;
    frame->rotationCapability = int16_t(rotation);
    frame->skewFlag = skew;
    storeList(frame->spacings, spacingCount, spacings, defaultSpacings);
    storeList(frame->expansions, expansionCount, expansions, defaultExpansions);
    storeList(frame->heights, heightCount, heights, defaultHeights);
    frame->metricsInUse = &frame->metrics;
    frame->metricsHeight = record->characterHeight;
}

float txtCharacterWidth(const FontMetrics& m, uint8_t c)
{
    float w;
    // The character comes as an unsigned byte, so codes above 127 are compared as 128 to 255 and
    // not as negative numbers.
    if (c < m.firstCharacter || c > m.lastCharacter)
        w = m.missingWidth;
    else if (m.proportional && m.widths)
        w = m.widths[c - m.firstCharacter].width;
    else
        w = m.defaultWidth;
    // A width of 0 counts as unknown and is replaced.
    if (w == 0.0f)
        w = m.fontName && std::strcmp(m.fontName, "OCRB") == 0 ? 720.0f : m.missingWidth;
    return w;
}

int txtExtent(float* out_, TextPiece* piece)
{
    out_[0] = out_[1] = 0.0f;
    OutputState& os = out();
    if (!outlineForced()) {
        if (auto inquire = driverEntry<Slot_inquireTextExtent>(os.driver)) {
            int status = 0;
            float w = 0.0f, h = 0.0f;
            // The driver's answer is used only if both its result and its status are 0; otherwise
            // its numbers are dropped with the local variables.
            if (inquire(os.driverUser, &piece->attributes, piece->text ? piece->text : "", &w, &h, &status) == 0 &&
                status == 0) {
                out_[0] = w;
                out_[1] = h;
                return 0;
            }
        }
        if (txtDefaultExtent(out_, piece) == 0)
            return 0;
    }
    return txtOutlineExtent(out_, piece->text ? piece->text : "", &piece->attributes);
}

// A result of 1 means that metrics cannot measure this piece, and txtExtent then turns to the
// outline-font library.
int txtDefaultExtent(float* out_, TextPiece* piece)
{
    if (!piece->frame)
        return 1;
    const TextAttributeRecord& a = piece->attributes;
    const bool vertical = !txtHorizontalPath(a.textPath);
    txtFontMetrics(&a, piece->frame);
    const float r = txtBaseUpRatio(piece->frame);
    const FontMetrics& m = *piece->frame->metricsInUse;
    if (m.cap - m.base <= 0.0f)
        return 1;
    // Scales the metrics so that cap minus base equals the character height. At height 10 with the
    // default metrics s is 10 and a character is 6 wide; with spacing 0.1 and no expansion, two
    // characters measure 2 * (6 + 1) = 14. On a vertical path each takes a line of 15 plus the
    // gap.
    const float s = a.characterHeight / (m.cap - m.base);
    const float line = s * m.top;
    const float gap = a.characterSpacing * a.characterHeight;
    float width = 0.0f;
    float height = 0.0f;
    for (int32_t i = 0; i < piece->length && piece->text; ++i) {
        const float w = txtCharacterWidth(m, uint8_t(piece->text[i])) * s * a.characterExpansion * r;
        if (!vertical) {
            width += w + gap;
            height = std::max(height, a.characterHeight);
        } else {
            width = std::max(width, w);
            height += line + gap;
        }
    }
    out_[0] = width;
    out_[1] = height;
    return 0;
}

float txtBaseUpRatio(const TextFrame* frame)
{
    const float base = length(frame->baseX, frame->baseY);
    const float up = length(frame->upX, frame->upY);
    // A missing vector counts as ratio 1, which avoids a division by zero and text of no width.
    return base == 0.0f || up == 0.0f ? 1.0f : base / up;
}

void txtFitRestricted()
{
    TextLayerState& s = *textLayerState();
    if (s.count == 0)
        return;
    // The first piece's type and path decide for the whole run.
    TextPiece& first = *s.pieces[0];
    int32_t mode = first.attributes.restrictedTextType;
    if (mode == 1)
        mode = 2;
    const int32_t override = out().restrictedTextFit;
    // A setting from 0 to 7 replaces the type of the text; any other value leaves it in force.
    if (override >= 0 && override <= 7)
        mode = override;
    const TextElementState& element = *textElementState();
    // With mode 0 these box sizes remain. The fits replace them with measured extents in
    // measureAll if the piece has text.
    first.restrictedWidth = element.restrictedWidth;
    first.restrictedHeight = element.restrictedHeight;
    if (mode == 0)
        return;
    const int32_t path = first.attributes.textPath;
    const float w = element.restrictedWidth;
    const float h = element.restrictedHeight;
    switch (mode) {
    case 4:
        fitIsotropic(path, w, h);
        break;
    case 6:
        fitJustified(path, w, h);
        break;
    case 7:
        fitShrink(path, w, h);
        break;
    // Takes modes 1, 2, 3 and 5 and any type outside the listed ones.
    default:
        fitBoxed(path, w, h);
        break;
    }
}

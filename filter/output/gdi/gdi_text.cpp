/*
 * Text arrives piece by piece and is gathered in g_run until a piece marked final comes; the run
 * is then fitted to its box if it is restricted, drawn, reported to the host and freed. Each piece
 * keeps its own copy of the attributes, so fitting changes the copies, measures again and leaves
 * the caller's record alone. Measuring and drawing go either through GDI or through the font
 * library, and SimulatedTextFlag tells which. The pen position and the box outlive the run, so
 * that appended text can continue where the last run ended. Drawing must come before the report,
 * and both before the pieces are freed.
 */
#include "output/gdi/gdi_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <cwchar>
#include <vector>

#include "interpreter/records/errors.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/output_state.h"
#include "output/gdi/aps_entries.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "fonts/manager/font_manager.h"

namespace {

const ImportOptions& options() { return GslHost().options(); }

// ---- The font library's side of a run (SimulateText) ----------------------------
// Its refusals are traced: a message box would block an unattended import.

bool librarySelects(const TextAttributeRecord& r)
{
    // Selecting is also the test: kqr_set_Font leaves the font set in the library when it answers
    // 0. The list name is tried only after the record's own name is refused, and the library is
    // not called at all with SimulateText off.
    return options().SimulateText &&
           (kqr_set_Font(r.fontName) == 0 || (r.fontListNameGiven && kqr_set_Font(r.fontListName) == 0));
}

// Sets what holds for a whole run: direction, path and alignment. A refused setting is traced and
// the following ones are still made. Sizes differ from piece to piece and are set by librarySize.
void libraryLayout(const TextAttributeRecord& r)
{
    int rc = kqr_set_CharacterVectors(r.baseX, r.baseY, r.upX, r.upY);
    if (rc != 0)
        GslTraceFormat("kqr_set_CharacterVectors(): %d\n", rc);
    rc = kqr_set_TextPath(r.textPath);
    if (rc != 0)
        GslTraceFormat("kqr_set_TextTath(%d): %d\n", int(r.textPath), rc);
    rc = kqr_set_TextAlignment(r.horizontalAlignment, r.verticalAlignment, r.continuousHorizontal,
                               r.continuousVertical);
    if (rc != 0)
        GslTraceFormat("kqr_set_TextAlignment(h=%d,v=%d): %d\n", int(r.horizontalAlignment), int(r.verticalAlignment),
                    rc);
}

void librarySize(const TextAttributeRecord& r)
{
    char text[32];
    int rc = kqr_set_CharacterSpacing(r.characterSpacing);
    if (rc != 0) {
        FormatReal2(r.characterSpacing, text, sizeof text);
        GslTraceFormat("kqr_set_CharacterSpacing(%s): %d\n", text, rc);
    }
    rc = kqr_set_ExpansionFactor(r.characterExpansion);
    if (rc != 0) {
        FormatReal2(r.characterExpansion, text, sizeof text);
        GslTraceFormat("kqr_set_ExpansionFactor(%s): %d\n", text, rc);
    }
    // The library takes whole heights, and the fraction is cut off, not rounded: 12.9 becomes 12.
    const int16_t height = int16_t(int32_t(r.characterHeight));
    rc = kqr_set_CharacterHeight(height);
    if (rc != 0)
        GslTraceFormat("kqr_set_CharacterHeight(%d): %d\n", int(height), rc);
}

// 8-bit text of a 16-bit one (the standard library's conversion); owned by
// the caller (kqr_free), null when out of memory.
char* narrowText(const wchar_t* text, int32_t length)
{
    // MB_LEN_MAX bytes for each character is the most the conversion can need; the extra byte
    // holds the terminator.
    auto* out = static_cast<char*>(kqr_calloc(size_t(length) * MB_LEN_MAX + 1, 1));
    if (!out)
        return nullptr;
    // wcstombs stops only at a zero character, which the caller's counted text need not have at
    // its end, so a terminated copy is converted.
    std::vector<wchar_t> copy(text, text + length);
    copy.push_back(0);
    // One character that the current locale cannot express fails the whole conversion; the result
    // is then an empty text, not a partial one.
    if (std::wcstombs(out, copy.data(), size_t(length) * MB_LEN_MAX) == size_t(-1))
        out[0] = '\0';
    return out;
}

// One piece of a run. The text and apsId blocks belong to the run and are released in freeRun;
// copies of this struct share them.
struct GslTextPiece {
    wchar_t* text;
    int32_t length;                 // 16-bit characters
    TextAttributeRecord record;     // its score list is not kept
    float width;
    float height;
    int32_t apsIdLength;
    char* apsId;                    // structure open when the piece came, or null
};

// The run being gathered. The start is the anchor of the first piece, the current point is the pen
// after drawing. pendingRestricted is set just before GSLtext is entered and is used up there.
struct TextRun {
    GslTextPiece* pieces;
    int32_t count;
    float startX, startY;
    float currentX, currentY;
    float width, height;
    float boxWidth, boxHeight;
    int32_t pendingRestricted;
};
TextRun g_run;

// The width table GSLinqFontMetrics hands out. It stays owned here, so a caller's pointer is good
// only until the next metrics inquiry or GSLfreeCharWidths.
float* g_charWidths;

void trace(const char* text)
{
    if (options().ImpTraceLevel > 0) {
        GslHost().trace(text);
        GslHost().trace("\n");
    }
}

// Paths 2 and 3 stack the characters in a column; the other paths run along the base vector.
bool vertical(int32_t path) { return path == 2 || path == 3; }

// Not-a-number becomes 0, and everything else is held within 16-bit range, so the casts to int16_t
// in drawPiece cannot wrap around.
LONG clampCoordinate(float v)
{
    if (!(v == v))
        return 0;
    return LONG(std::max(-32767.0f, std::min(32767.0f, v)));
}

// A vector of length 0 gives (0, 0) and not a division by zero; text placed with it does not move
// in that direction.
void unit(float x, float y, float* ux, float* uy)
{
    const float n = std::sqrt(x * x + y * y);
    *ux = n > 0.0f ? x / n : 0.0f;
    *uy = n > 0.0f ? y / n : 0.0f;
}

// Run totals from the pieces along the path of the first piece.
void buildTotals()
{
    // Sizes add up along the path, and the largest counts across it. Pieces of 30 x 10 and 20 x 12
    // make 50 x 12 in a row, but 30 x 22 in a column.
    g_run.width = g_run.height = 0.0f;
    if (g_run.count == 0)
        return;
    const bool column = vertical(g_run.pieces[0].record.textPath);
    for (int32_t i = 0; i < g_run.count; ++i) {
        const GslTextPiece& p = g_run.pieces[i];
        if (column) {
            g_run.height += p.height;
            g_run.width = std::max(g_run.width, p.width);
        } else {
            g_run.width += p.width;
            g_run.height = std::max(g_run.height, p.height);
        }
    }
}

// Needed after each change to the records: extents come from a real font and need not follow a
// factor exactly. It also leaves SimulatedTextFlag as the last piece set it.
void measureAll()
{
    for (int32_t i = 0; i < g_run.count; ++i) {
        GslTextPiece& p = g_run.pieces[i];
        GSLinqWideTextExtent(&p.record, p.text, &p.width, &p.height);
    }
    buildTotals();
}

// A factor of a box side over a measured side; 1 when nothing was measured.
float factor(float box, float measured) { return measured > 0.0f ? box / measured : 1.0f; }

template <class F>
void eachPiece(F f)
{
    for (int32_t i = 0; i < g_run.count; ++i)
        f(g_run.pieces[i]);
}

// Changes height, expansion and spacing of the pieces until the run suits the box. Needs at least
// one piece and a box with both sides above 0, which GSLrestrictedText sees to.
void fitRun()
{
    const float W = g_run.boxWidth;
    const float H = g_run.boxHeight;
    const bool column = vertical(g_run.pieces[0].record.textPath);
    switch (options().RestrictedTextFit) {
    case 0: {   // BoxCap
        // Height comes first, because it changes the width too. Both factors may enlarge: a run of
        // 100 x 10 in a box of 200 x 20 gets height factor 2, measures about 200 wide, and then
        // needs an expansion factor of about 1.
        const float k = factor(H, g_run.height);
        eachPiece([&](GslTextPiece& p) {
            p.record.characterHeight *= k;
            if (column)
                p.record.characterSpacing *= k;
        });
        measureAll();
        const float e = factor(W, g_run.width);
        eachPiece([&](GslTextPiece& p) {
            p.record.characterExpansion *= e;
            if (!column)
                p.record.characterSpacing *= e;
        });
        measureAll();
        break;
    }
    case 1:   // IsotropicCap: bounded, as a height that shrinks to 0 is measured at the default size
        // Only shrinks, with one factor for both sides: 200 x 20 in a box of 100 x 20 gives min(1,
        // 0.5) = 0.5. Another pass follows if the new measurement is still too large.
        for (int pass = 0; pass < 16 && (g_run.width > W || g_run.height > H); ++pass) {
            const float k = std::min(factor(H, g_run.height), factor(W, g_run.width));
            eachPiece([&](GslTextPiece& p) { p.record.characterHeight *= k; });
            measureAll();
        }
        break;
    case 2: {   // Basic2
        if (!column) {
            // Both factors are capped at 1, so a row that already fits is left as it is.
            const float k = std::min(factor(H, g_run.height), 1.0f);
            eachPiece([&](GslTextPiece& p) { p.record.characterHeight *= k; });
            measureAll();
            const float e = std::min(factor(W, g_run.width), 1.0f);
            eachPiece([&](GslTextPiece& p) {
                p.record.characterExpansion *= e;
                p.record.characterSpacing *= e;
            });
        } else {
            // The width before the height shrinks is the upper limit for the later stretch. With W
            // = 50, w0 = 40 and a width of 20 after shrinking, e is 40 / 20 = 2: the column gets
            // its old width back, but no more.
            const float w0 = g_run.width;
            const float k = factor(H, g_run.height);
            if (k <= 1.0f)
                eachPiece([&](GslTextPiece& p) { p.record.characterHeight *= k; });
            measureAll();
            const float e = factor(std::min(W, w0), g_run.width);
            eachPiece([&](GslTextPiece& p) { p.record.characterExpansion *= e; });
        }
        measureAll();
        break;
    }
    case 3: {   // Justified
        // Only the side across the path is fitted by height, and only downwards. The side along
        // the path is filled by spacing below.
        const float k = std::min(column ? factor(W, g_run.width) : factor(H, g_run.height), 1.0f);
        int64_t n = 0;
        eachPiece([&](GslTextPiece& p) {
            p.record.characterHeight *= k;
            n += p.length;
        });
        measureAll();
        if (n >= 2) {
            // n characters have n - 1 gaps. A row 80 wide with 5 characters in a box of 100 gets a
            // gap of 5; spacing is a fraction of the height, so a piece 10 high gets 0.5 more. A
            // run that is too long gets a negative gap and is drawn together.
            const float gap = column ? (H - g_run.height) / float(n - 1) : (W - g_run.width) / float(n - 1);
            eachPiece([&](GslTextPiece& p) {
                if (p.height > 0.0f)
                    p.record.characterSpacing += gap / p.height;
            });
            measureAll();
        }
        break;
    }
    default:   // Suppress
        break;
    }
    buildTotals();
}

// Start, pen and box are kept on purpose: GSLappendText reads the pen after a final piece has
// freed the run. GSLfreeTextRun clears those too.
void freeRun()
{
    for (int32_t i = 0; i < g_run.count; ++i) {
        kqr_free(g_run.pieces[i].text);
        kqr_free(g_run.pieces[i].apsId);
    }
    kqr_free(g_run.pieces);
    g_run.pieces = nullptr;
    g_run.count = 0;
}

// GDI refuses what it cannot draw as one string; the text layer then lays
// the text out itself. A refusal is a normal path: traced, never shown.
bool gdiRefuses(const TextAttributeRecord* record)
{
    if (record->textPath != 0) {
        trace("GSLtext: path not right");
        return true;
    }
    if (record->horizontalAlignment == 4) {
        trace("GSLtext: Halign not left, center, right");
        return true;
    }
    if (record->verticalAlignment == 0 || record->verticalAlignment == 6) {
        trace("GSLtext: Vertical Alignment is NORMAL or CONTINUOUS");
        return true;
    }
    return false;
}

// The corners start at the point the piece was drawn at, go its width along the base vector, then
// its height along the up vector. Vectors are reduced to unit length first, so their own length
// does not scale the region.
void reportPieceRegion(const GslTextPiece& p, float x, float y, const TextAttributeRecord& call)
{
    float bx, by, ux, uy;
    unit(call.baseX, call.baseY, &bx, &by);
    unit(call.upX, call.upY, &ux, &uy);
    const DevicePoint corners[4] = {{x, y},
                                    {x + p.width * bx, y + p.width * by},
                                    {x + p.width * bx + p.height * ux, y + p.width * by + p.height * uy},
                                    {x + p.height * ux, y + p.height * uy}};
    ApsTextRegion(corners, p.apsId, p.apsIdLength);
}

// Draws one piece at a point that already includes the vertical shift. SimulatedTextFlag is read
// after GenFont, and decides between the font library and GDI for this piece.
void drawPiece(const GslTextPiece& p, const TextAttributeRecord& call, int16_t escapement, int16_t orientation,
               float x, float y)
{
    HDC dc = GslMetafileDc;
    GenFont(&p.record, escapement, orientation, dc);
    GenTextColour(p.record.colour);
    if (SimulatedTextFlag) {
        librarySize(p.record);
        // The record is published only for the length of the output call. It lies inside the run,
        // which is freed soon after, so the pointer is cleared again before returning.
        CurrentTextRecord = &p.record;
        const int rc = GSLwideTextOut(p.text, p.length, int16_t(clampCoordinate(x)), int16_t(clampCoordinate(y)));
        if (rc == FontLibSingular) {
            GslHost().countError(-43);
        } else if (rc != 0) {
            // Converted again only for the trace message; the text may be null here when memory is
            // short.
            char* bytes = narrowText(p.text, p.length);
            GslTraceFormat("kqr_output_Text(%.60s): %d\n", bytes ? bytes : "", rc);
            kqr_free(bytes);
        }
        CurrentTextRecord = nullptr;
        return;
    }
    GenBkMode(p.record.transparency);
    if (!vertical(p.record.textPath))
        SetTextCharacterExtra(dc, int(p.record.characterHeight * p.record.characterSpacing));
    // The clamped point serves both as the text position and as the centre of the turn, so the two
    // cannot differ.
    const LONG px = clampCoordinate(x);
    const LONG py = clampCoordinate(y);
    if (GetGraphicsMode(dc) == GM_ADVANCED) {
        float bx, by, ux, uy;
        unit(call.baseX, call.baseY, &bx, &by);
        unit(call.upX, call.upY, &ux, &uy);
        // Three steps turn the text about its own point: move the point to the origin, turn, move
        // back. In another order the text would swing around the origin of the DC.
        const XFORM to{1, 0, 0, 1, -FLOAT(px), -FLOAT(py)};
        // Text x follows the base vector and text y, which grows downwards, follows the reversed
        // up vector. Base (1, 0) and up (0, -1) give the identity.
        const XFORM turn{bx, by, -ux, -uy, 0, 0};
        const XFORM back{1, 0, 0, 1, FLOAT(px), FLOAT(py)};
        // The saved transform is put back after the output; otherwise the turns of successive
        // pieces would add up.
        XFORM saved;
        GetWorldTransform(dc, &saved);
        ModifyWorldTransform(dc, &to, MWT_RIGHTMULTIPLY);
        ModifyWorldTransform(dc, &turn, MWT_RIGHTMULTIPLY);
        ModifyWorldTransform(dc, &back, MWT_RIGHTMULTIPLY);
        TextOutW(dc, px, py, p.text, p.length);
        SetWorldTransform(dc, &saved);
    } else {
        TextOutW(dc, px, py, p.text, p.length);
    }
}

// Moves the pen past a piece. The path of the first piece holds for the whole run; paths 1 and 3
// go backwards. With path 1, base (1, 0) and width 30, x falls by 30.
void advance(const TextAttributeRecord& call, const GslTextPiece& p, float* x, float* y)
{
    float dx, dy;
    const int32_t path = g_run.pieces[0].record.textPath;
    float length;
    if (vertical(path)) {
        unit(call.upX, call.upY, &dx, &dy);
        length = p.height;
    } else {
        unit(call.baseX, call.baseY, &dx, &dy);
        length = p.width;
    }
    if (path == 1 || path == 3)
        length = -length;
    *x += length * dx;
    *y += length * dy;
}

void drawRun(const TextAttributeRecord& call)
{
    GslTextPiece& first = g_run.pieces[0];
    // For alignments 2 and 3 the pieces may differ in height, so the shift is made piece by piece
    // in the loop below, and GenTextAlign gets the value 4 for all of them.
    if (call.verticalAlignment == 2 || call.verticalAlignment == 3) {
        first.record.verticalAlignment = 4;
        g_run.currentY = std::max(-32767.0f, std::min(32767.0f, g_run.currentY));
    }
    // The flag comes from the latest measurement. The layout is set once here, ahead of the
    // pieces, from the first piece's record.
    if (SimulatedTextFlag)
        libraryLayout(first.record);
    int16_t escapement = 0, orientation = 0;
    GenTextOrientation(&first.record, &escapement, &orientation);
    // A centred run of several pieces is drawn left-aligned from the left
    // end of the whole run, each piece with its own font and colour.
    const bool joined = g_run.count >= 2 && first.record.horizontalAlignment == 2;
    if (joined)
        first.record.horizontalAlignment = 1;
    // Must follow the changes to both alignments above, since it takes them from the first piece's
    // record.
    GenTextAlign(&first.record);
    float x = g_run.currentX;
    float y = g_run.currentY;
    if (joined) {
        float bx, by;
        unit(call.baseX, call.baseY, &bx, &by);
        // Goes back half the run along the base vector: a run 100 wide centred on x = 300 with
        // base (1, 0) starts at 250.
        x -= g_run.width / 2.0f * bx;
        y -= g_run.width / 2.0f * by;
    }
    float ux, uy;
    unit(call.upX, call.upY, &ux, &uy);
    for (int32_t i = 0; i < g_run.count; ++i) {
        const GslTextPiece& p = g_run.pieces[i];
        // A piece without a positive expansion is not drawn and does not move the pen.
        if (!(p.record.characterExpansion > 0.0f))
            continue;
        float dx = x, dy = y;
        // The shift goes against the up vector, on a copy of the pen so that it does not build up.
        // Height 20 with up (0, -1) puts the piece 20 further down for alignment 2 and 10 for
        // alignment 3.
        if (call.verticalAlignment == 2) {
            dx -= p.height * ux;
            dy -= p.height * uy;
        } else if (call.verticalAlignment == 3) {
            dx -= p.height / 2.0f * ux;
            dy -= p.height / 2.0f * uy;
        }
        drawPiece(p, call, escapement, orientation, dx, dy);
        if (p.apsId)
            reportPieceRegion(p, dx, dy, call);
        advance(call, p, &x, &y);
    }
    // The end of the run becomes the position GSLappendText continues from.
    g_run.currentX = x;
    g_run.currentY = y;
}

// Host callback 101: the run's whole 16-bit text, counted in bytes and
// followed by a zero character, with its box in VDC.
void reportRun(const TextAttributeRecord& call)
{
    if (!HostCallbackRegistered(101))
        return;
    // The start is used, as drawRun has already moved the pen to the end of the run.
    const float x = g_run.startX, y = g_run.startY;
    const float w = g_run.width, h = g_run.height;
    float x1 = x, x2 = x + w;
    if (call.horizontalAlignment == 2) {
        x1 = x - w / 2.0f;
        x2 = x + w / 2.0f;
    } else if (call.horizontalAlignment == 3) {
        x1 = x - w;
        x2 = x;
    }
    // A margin of a fifth of the height, rounded: 20 gives 4. Alignments 1 and 5 move the box by
    // it.
    const float m = float(int32_t(h * 0.2f + 0.5f));
    float e1, e2;
    switch (call.verticalAlignment) {
    case 1: e1 = y + m; e2 = y + m + h; break;
    case 2: e1 = y; e2 = y + h; break;
    case 3: e1 = y - h / 2.0f; e2 = y + h / 2.0f; break;
    case 5: e1 = y - m - h; e2 = y - m; break;
    default: e1 = y - h; e2 = y; break;
    }
    float bx, by, ux, uy;
    unit(call.baseX, call.baseY, &bx, &by);
    unit(call.upX, call.upY, &ux, &uy);
    const float span = x2 - x1;
    // This is minus the height in every case above, so subtracting rise times the up vector moves
    // the corner by the height along it.
    const float rise = e1 - e2;
    DevicePoint corners[4] = {{x1, e2},
                              {x1 + span * bx, e2 + span * by},
                              {x1 + span * bx - rise * ux, e2 + span * by - rise * uy},
                              {x1 - rise * ux, e2 - rise * uy}};
    DevicePoint vdc[4];
    if (!GSLtransformPoints(corners, vdc, 4))
        return;
    size_t characters = 0;
    for (int32_t i = 0; i < g_run.count; ++i)
        characters += size_t(g_run.pieces[i].length);
    // One character more than the text, zero-filled, gives the terminator. Without memory the host
    // still gets the box, with an empty text of length 0.
    auto* joined = static_cast<wchar_t*>(kqr_calloc(characters + 1, sizeof(wchar_t)));
    size_t at = 0;
    if (joined)
        for (int32_t i = 0; i < g_run.count; ++i) {
            std::memcpy(joined + at, g_run.pieces[i].text, size_t(g_run.pieces[i].length) * sizeof(wchar_t));
            at += size_t(g_run.pieces[i].length);
        }
    // The length counts bytes without the terminator: 5 characters of 2 bytes give 10. The joined
    // block is freed right after the callback returns.
    CountedText text{int32_t(at * sizeof(wchar_t)), reinterpret_cast<const char*>(joined ? joined : L"")};
    FireHostCallback(101, &text, vdc, nullptr);
    kqr_free(joined);
}

// Converts, copies and measures one piece. The count is raised only at the end, so a failure
// leaves the earlier pieces of the run as they were.
bool appendPiece(const TextAttributeRecord* record, const char* text)
{
    if (growArray(size_t(g_run.count) + 1, &g_run.pieces) != 0)
        return false;
    GslTextPiece p{};
    int32_t code = 0;
    p.text = GenWideText(text ? text : "", record, &code);
    if (!p.text)
        return false;
    p.length = int32_t(std::wcslen(p.text));
    p.record = *record;
    // The record outlives this call, while the score list belongs to the caller, so the pointer is
    // dropped from the copy.
    p.record.scores = nullptr;
    p.record.scoreCount = 0;
    OutputState* os = currentOutputState();
    // The id is copied because the structure may be closed before the run is drawn. If the copy
    // fails, the piece is kept and drawn, but no region is reported for it.
    if (os && os->apsCapture) {
        CountedText top{0, nullptr};
        apsIdTop(&top);
        if (top.bytes) {
            p.apsId = static_cast<char*>(kqr_malloc(size_t(top.length) + 1));
            if (p.apsId) {
                std::memcpy(p.apsId, top.bytes, size_t(top.length));
                p.apsId[top.length] = '\0';
                p.apsIdLength = top.length;
            }
        }
    }
    const char* description = GslState.metafileDescription;
    // For the producer named here, spacings at the bottom of the 16-bit range are moved up by
    // 32768: -32767.5 becomes 0.5.
    if (description && std::strstr(description, "ImageMark") && p.record.characterSpacing < -32758.0f)
        p.record.characterSpacing += 32768.0f;
    GSLinqWideTextExtent(&p.record, p.text, &p.width, &p.height);
    g_run.pieces[g_run.count++] = p;
    return true;
}

// Measures on the screen (or the progress window) with the record's font.
template <class Measure>
void measureWithGdi(const TextAttributeRecord* record, int32_t characters, float* width, float* height,
                    Measure measure)
{
    HDC dc = MeasuringDc();
    if (!dc)
        return;
    // Everything selected for measuring is undone by RestoreDC, so the shared DC keeps no font or
    // character spacing from here.
    const int saved = SaveDC(dc);
    GenFont(record, 0, 0, dc);
    const bool column = vertical(record->textPath);
    // Spacing is a fraction of the height, rounded to whole units: height 500 with spacing 0.1
    // gives 50.
    const int extra = int(record->characterHeight * record->characterSpacing + 0.5f);
    if (!column)
        SetTextCharacterExtra(dc, extra);
    SIZE size{0, 0};
    measure(dc, &size);
    RestoreDC(dc, saved);
    float cx = float(size.cx);
    const float cy = float(size.cy);
    if (cx < 0.0f && cy > 0.0f)
        cx += 32767.0f;
    // The cell height GDI reports is divided by the font row's factor; a factor of 0 leaves it
    // unchanged.
    const float rowFactor = FontSubstitutionTable[FontRowOfRecord(record)].heightFactor;
    float h = rowFactor != 0.0f ? cy / rowFactor : cy;
    // GDI adds the extra space after the last character as well. The final piece gives it back: 3
    // characters with an extra of 5 lose 5 of the 15 added. Earlier pieces keep it as the gap to
    // the next one.
    if (record->finalFlag && !column)
        cx -= float(extra);
    if (column && characters > 0) {
        // GDI measured the text as a row, so a column is worked out: the mean character width, and
        // cells plus gaps for the height. Four characters with cy 20, height 16 and spacing 0.25
        // give 80 + 3 * 4 = 92 when final, and 96 otherwise.
        const int32_t k = record->finalFlag ? characters - 1 : characters;
        cx /= float(characters);
        h = float(characters) * cy + float(k) * record->characterHeight * record->characterSpacing;
    }
    *width = cx;
    *height = h;
}

template <class Measure>
void inquireExtent(const TextAttributeRecord* record, int32_t characters, float* width, float* height,
                   Measure measure)
{
    *width = *height = 0.0f;
    if (record->characterExpansion == 0.0f)
        return;
    TextAttributeRecord scaled = *record;
    float divisor = 1.0f;
    // GDI answers in whole units, so small text is measured at height 500 and scaled back. Height
    // 10 gives divisor 50, and a measured width of 2600 becomes 52.
    if (scaled.characterHeight != 0.0f && scaled.characterHeight < 500.0f) {
        divisor = 500.0f / scaled.characterHeight;
        scaled.characterHeight = 500.0f;
    }
    SimulatedTextFlag = 0;
    measureWithGdi(&scaled, characters, width, height, measure);
    *width /= divisor;
    *height /= divisor;
}

}  // namespace

// Counts characters, not bytes, for a character set of type 4 whose designation ends in L: two
// bytes make one unit, and only a pair of zeros ends the text. The bytes 0, 65, 0, 66, 0, 0 count
// as 2, where strlen would answer 0.
int32_t GSLtextLength(const char* text, const TextAttributeRecord* record)
{
    if (!text)
        return 0;
    const int32_t index = record->characterSetIndex;
    if (!options().OverrideCGMCharSet && index >= 1 && index <= GslState.charsetCount &&
        index <= CharsetListCapacity) {
        const CharsetDesignation& d = GslState.charsets[index - 1];
        const size_t n = d.text ? std::strlen(d.text) : 0;
        if (d.type == 4 && n > 0 && d.text[n - 1] == 'L') {
            int32_t units = 0;
            while (text[2 * units] || text[2 * units + 1])
                ++units;
            return units;
        }
    }
    return int32_t(std::strlen(text));
}

// Takes one piece; all drawing waits for the final one. Answers 1 when the piece is refused or
// memory runs out, with status telling the two apart, and 0 otherwise.
int GSLtext(void*, const TextAttributeRecord* record, float x, float y, const char* text, uint8_t final,
            int* status)
{
    *status = 0;
    // The mark is taken and cleared at once, before any return, so it cannot leak into a later
    // call. GslRunRestricted keeps it for GSLappendText.
    const int32_t restricted = g_run.pendingRestricted;
    g_run.pendingRestricted = 0;
    GslRunRestricted = restricted;
    // A single character is not tested, and with SimulateText on nothing is refused here.
    if (!options().SimulateText && GSLtextLength(text, record) > 1 && gdiRefuses(record))
        return 1;
    const bool first = g_run.count == 0;
    if (!appendPiece(record, text)) {
        *status = ErrOutOfMemory;
        return 1;
    }
    // Only the first piece places the run; the position passed with later pieces is ignored.
    if (first) {
        g_run.startX = g_run.currentX = x;
        g_run.startY = g_run.currentY = y;
    }
    buildTotals();
    if (!final)
        return 0;
    if (restricted)
        fitRun();
    drawRun(*record);
    reportRun(*record);
    freeRun();
    GslHost().progressStep();
    *status = ImportPendingResult();
    return 0;
}

int GSLrestrictedText(void* user, const TextAttributeRecord* record, float x, float y, float width, float height,
                      const char* text, uint8_t final, int* status)
{
    g_run.boxWidth = std::fabs(width);
    g_run.boxHeight = std::fabs(height);
    // A box without area draws nothing and counts as done. The piece is not added, even when it is
    // the final one.
    if (g_run.boxWidth == 0.0f || g_run.boxHeight == 0.0f) {
        g_run.pendingRestricted = 0;
        *status = 0;
        return 0;
    }
    g_run.pendingRestricted = 1;
    return GSLtext(user, record, x, y, text, final, status);
}

// Continues with the restriction of the preceding call and with the box still stored in the run.
// The pen matters only if the previous run is finished; otherwise the piece joins the open run.
int GSLappendText(void* user, const TextAttributeRecord* record, const char* text, uint8_t final, int* status)
{
    if (GslRunRestricted)
        g_run.pendingRestricted = 1;
    return GSLtext(user, record, g_run.currentX, g_run.currentY, text, final, status);
}

int GSLselectFont(void*, int32_t* index, const char** name, int32_t*, int* status)
{
    if (status)
        *status = 0;
    // A producer-specific index wins. Otherwise the name is read as a number, and text that is not
    // a number, or one outside the table, ends up as 1.
    int32_t value = ProducerFontIndex(*index);
    if (value == 0) {
        value = name && *name ? std::atoi(*name) : 0;
        // Rows 0 to 17: the values 1 to 18.
        if (value <= 0 || value > FontSubstitutionRows)
            value = 1;
    }
    int32_t slot = 0;
    // Slots are filled from the front without gaps, so the first unused one ends the search. A
    // value already present shares its slot; when the table is full, slot 0 is overwritten.
    for (; slot < GslFontSlotCount && GslFontSlots[slot].inUse; ++slot)
        if (GslFontSlots[slot].fontValue == value) {
            *index = slot;
            return value;
        }
    if (slot == GslFontSlotCount)
        slot = 0;
    GslFontSlots[slot] = {1, value - 1, 0, value};
    *index = slot;
    return value;
}

// Answers 1 when the name itself is accepted, with result left untouched, 2 when a substitute was
// set, and 0 when that is refused as well.
uint8_t GSLresolveFontName(void*, const char* name, const char** result)
{
    if (name && kqr_set_Font(name) == 0)
        return 1;
    // Static because its address is handed out; the next substitution overwrites it.
    static char substitute[32];
    const bool hershey = name && _strnicmp(name, "HERSHEY", 7) == 0;
    std::snprintf(substitute, sizeof substitute, "%s", hershey ? "HERSHEYSIMPLEXROMAN" : "HELVETICA");
    if (kqr_set_Font(substitute) != 0)
        return 0;
    if (result)
        *result = substitute;
    return 2;
}

// Measures 8-bit text, and always through GDI. Text that cannot be mapped is measured as empty.
int GSLinqTextExtent(void*, const TextAttributeRecord* record, const char* text, float* width, float* height,
                     int* status)
{
    if (status)
        *status = 0;
    char* mapped = nullptr;
    int32_t code = 0;
    mapped = KQRCsetMap(text ? text : "", record, &code);
    const char* bytes = mapped ? mapped : "";
    const int n = int(std::strlen(bytes));
    inquireExtent(record, n, width, height, [&](HDC dc, SIZE* size) { GetTextExtentPoint32A(dc, bytes, n, size); });
    kqr_free(mapped);
    return 0;
}

// Chooses the measuring side and leaves SimulatedTextFlag at the choice. The library measures with
// its current settings, so layout and size must be set before the inquiry.
int GSLinqWideTextExtent(const TextAttributeRecord* record, const wchar_t* text, float* width, float* height)
{
    const wchar_t* t = text ? text : L"";
    const int n = int(std::wcslen(t));
    SimulatedTextFlag = 0;
    if (librarySelects(*record)) {
        SimulatedTextFlag = 1;
        libraryLayout(*record);
        librarySize(*record);
        char* bytes = narrowText(t, n);
        *width = *height = 0.0f;
        if (!bytes)
            return 0;
        const int rc = kqr_InquireTextExtent(bytes, int32_t(std::strlen(bytes)), width, height);
        if (rc == FontLibSingular)
            GslHost().countError(-43);
        else if (rc != 0)
            GslTraceFormat("kqr_InquireTextExtent(%s): %d\n", bytes, rc);
        kqr_free(bytes);
        return 0;
    }
    inquireExtent(record, n, width, height, [&](HDC dc, SIZE* size) { GetTextExtentPoint32W(dc, t, n, size); });
    return 0;
}

// The count passed on is that of the converted bytes, which can differ from the number of 16-bit
// characters. Also answers 0 when there is no memory for the conversion.
int GSLwideTextOut(const wchar_t* text, int32_t length, int16_t x, int16_t y)
{
    char* bytes = narrowText(text, length);
    if (!bytes)
        return 0;
    const int32_t at[2] = {x, y};
    const int rc = kqr_output_Text(bytes, int32_t(std::strlen(bytes)), at);
    kqr_free(bytes);
    return rc;
}

// Answers 1 when GDI has no metrics to give; status is then 0 unless memory ran out. The ranges
// and widths handed out are storage kept here, not the caller's.
int GSLinqFontMetrics(void*, const TextAttributeRecord* record, int32_t* heightCount, float** heights,
                      int32_t* expansionCount, float** expansions, int32_t* spacingCount, float** spacings,
                      uint8_t* fixedWidth, uint8_t* heightIndependent, float* missingOffset, float* bottom,
                      float* base, float* half, float* cap, float* top, int32_t* first, int32_t* last,
                      float** widths, int32_t* rotation, uint8_t* skew, int* status)
{
    static float heightRange[2] = {0.0f, 16000.0f};
    static float expansionRange[2] = {0.01f, 100.0f};
    static float spacingRange[2] = {-10.0f, 10.0f};
    *status = 0;
    HDC dc = MeasuringDc();
    if (!dc)
        return 1;
    const int saved = SaveDC(dc);
    GenFont(record, 0, 0, dc);
    if (SimulatedTextFlag) {
        RestoreDC(dc, saved);
        return 1;
    }
    if (!vertical(record->textPath))
        SetTextCharacterExtra(dc, int(record->characterHeight * record->characterSpacing + 0.5f));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The casts keep codes above 127 from turning negative, and the maximum below makes sure that
    // at least one width is allocated.
    const int32_t firstChar = uint8_t(tm.tmFirstChar);
    const int32_t lastChar = std::max(firstChar, int32_t(uint8_t(tm.tmLastChar)));
    GSLfreeCharWidths();
    const int32_t n = lastChar - firstChar + 1;
    g_charWidths = static_cast<float*>(kqr_calloc(size_t(n), sizeof(float)));
    auto* abc = static_cast<ABC*>(kqr_calloc(size_t(n), sizeof(ABC)));
    if (!g_charWidths || !abc) {
        kqr_free(abc);
        GSLfreeCharWidths();
        RestoreDC(dc, saved);
        *status = ErrOutOfMemory;
        return 1;
    }
    // The text layer scales widths by the character height over cap minus
    // base (the ascent): widths in that unit make its steps the drawn ones.
    const float unit = record->characterHeight > 0.0f ? float(tm.tmAscent) / record->characterHeight : 1.0f;
    // The three ABC parts add up to the step to the next character. The call fails for fonts that
    // are not TrueType, and then each character gets the average width.
    if (GetCharABCWidthsA(dc, UINT(firstChar), UINT(lastChar), abc)) {
        for (int32_t i = 0; i < n; ++i)
            g_charWidths[i] = float(abc[i].abcA + int(abc[i].abcB) + abc[i].abcC) * unit;
    } else {
        for (int32_t i = 0; i < n; ++i)
            g_charWidths[i] = float(tm.tmAveCharWidth) * unit;
    }
    kqr_free(abc);
    RestoreDC(dc, saved);
    // The heights below count from 0 at the bottom of the cell: descent 20 and ascent 80 give base
    // 20, half 60 and cap 100.
    const float f = FontSubstitutionTable[FontRowOfRecord(record)].heightFactor;
    *heightCount = *expansionCount = *spacingCount = 0;
    *heights = heightRange;
    *expansions = expansionRange;
    *spacings = spacingRange;
    *fixedWidth = 0;
    *heightIndependent = 1;
    *missingOffset = 0.0f;
    *bottom = 0.0f;
    *base = float(tm.tmDescent);
    *half = float(tm.tmAscent / 2 + tm.tmDescent);
    *cap = float(tm.tmHeight);
    *top = float(tm.tmHeight) + 4.0f * f * float(tm.tmExternalLeading);
    *first = firstChar;
    *last = lastChar;
    *widths = g_charWidths;
    *rotation = 2;
    *skew = 0;
    return 0;
}

void GSLfreeCharWidths()
{
    kqr_free(g_charWidths);
    g_charWidths = nullptr;
}

// Drops pieces not yet drawn and also clears pen, box and pending mark, so nothing carries over to
// the next text.
void GSLfreeTextRun()
{
    freeRun();
    g_run = TextRun{};
}

GslFontSlot GslFontSlots[GslFontSlotCount] = {};
int32_t GslRunRestricted = 0;

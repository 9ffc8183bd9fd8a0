/*
 * Stands in for a driver's text support while checking what the text layer passes. The drawing
 * entries and the extent entry share one routine that reads the whole string and derives its
 * answer from the first byte, so the same input takes the same route each time. The metrics entry
 * picks one of four font descriptions from the font index. Installing the entries also resets the
 * call count, which only the three drawing entries raise.
 */
#include "text_entries.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "fonts/text/text_metrics.h"
#include "fonts/text/text_pieces.h"

namespace {

// Volatile, so the compiler must keep the stores and the reads of text and scores that feed them.
volatile unsigned g_sink;
int g_calls = 0;

void require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "text entries: %s\n", what);
        std::abort();
    }
}

// Reads the whole text and answers from its first byte: most draw, some
// answer 1, some set the status word.
int answer(const TextAttributeRecord* record, const char* text, int* status)
{
    require(record && text && status, "a null record, text or status word");
    unsigned sum = 0;
    for (const char* c = text; *c; ++c)
        sum += uint8_t(*c);
    g_sink = sum;
    // Touching the last score makes a count larger than its array an out-of-bounds read that a
    // memory checker can report.
    if (record->scoreCount > 0)
        g_sink = unsigned(record->scores[record->scoreCount - 1].scoreType);
    // The remainder decides: 'A' (65) leaves 2 and draws, 'K' (75) leaves 5 and answers 1, 'L'
    // (76) leaves 6 and sets the status word. Empty text has byte 0 and draws.
    switch (uint8_t(text[0]) % 7) {
    case 5:
        return 1;
    case 6:
        *status = 1;
        return 0;
    default:
        return 0;
    }
}

int text(void*, const TextAttributeRecord* record, float, float, const char* text, uint8_t, int* status)
{
    ++g_calls;
    return answer(record, text, status);
}

int restrictedText(void*, const TextAttributeRecord* record, float, float, float, float, const char* text, uint8_t,
                   int* status)
{
    ++g_calls;
    return answer(record, text, status);
}

int appendText(void*, const TextAttributeRecord* record, const char* text, uint8_t, int* status)
{
    ++g_calls;
    return answer(record, text, status);
}

int textExtent(void*, const TextAttributeRecord* record, const char* text, float* width, float* height, int* status)
{
    // The sizes are filled in whatever the answer: 10 bytes at height 5 give a width of 30 and a
    // height of 5.
    const int r = answer(record, text, status);
    *width = float(std::strlen(text)) * record->characterHeight * 0.6f;
    *height = record->characterHeight;
    return r;
}

// A list the frame takes over (it frees lists of a positive count).
float* ownedList(std::initializer_list<float> values)
{
    // Comes from the interpreter's own allocator because the receiver, not this code, releases it.
    auto* list = static_cast<float*>(kqr_malloc(values.size() * sizeof(float)));
    require(list != nullptr, "no memory for a metrics list");
    std::copy(values.begin(), values.end(), list);
    return list;
}

// Metrics by font index: none (the layer's defaults), proportional with
// lists of sizes, fixed width without rotation or skew, and a degenerate
// font (cap on base, an empty range, zero widths).
int fontMetrics(void*, const TextAttributeRecord* record, int32_t* heightCount, float** heights,
                int32_t* expansionCount, float** expansions, int32_t* spacingCount, float** spacings,
                uint8_t* fixedWidth, uint8_t* heightIndependent, float* missingOffset, float* bottom, float* base,
                float* half, float* cap, float* top, int32_t* first, int32_t* last, float** widths,
                int32_t* rotation, uint8_t* skew, int* status)
{
    require(record && status, "a null record or status word");
    // Static because the pointer outlives the call. Unlike the owned lists it must not be freed,
    // and one variant even hands out an address inside it. Its 95 entries cover codes 32 to 126.
    static float widthList[95];
    for (int i = 0; i < 95; ++i)
        widthList[i] = float(i % 3) * 0.3f;
    // The remainder is negated rather than the index, so the lowest integer cannot overflow: -5
    // leaves -1 and gives variant 1. The result is always 0 to 3.
    const int32_t variant = record->fontIndex < 0 ? -(record->fontIndex % 4) : record->fontIndex % 4;
    switch (variant) {
    case 1:
        *heightCount = 3;
        *heights = ownedList({4.0f, 12.0f, 40.0f});
        *expansionCount = 2;
        *expansions = ownedList({0.5f, 1.5f});
        *spacingCount = 2;
        *spacings = ownedList({0.0f, 0.25f});
        *fixedWidth = 0;
        *first = 32;
        *last = 126;
        *widths = widthList;
        *rotation = 2;
        return 0;
    case 2:
        *fixedWidth = 1;
        *heightIndependent = 1;
        *missingOffset = 0.2f;
        *first = 65;
        *last = 90;
        *widths = widthList + 1;
        *rotation = 1;
        *skew = 0;
        *spacingCount = 1;
        *spacings = ownedList({0.1f});
        return 0;
    // The figures are filled in before the status word refuses them, so this route differs from
    // the plain answer of 1 in the default case.
    case 3:
        *fixedWidth = 0;
        *bottom = -0.2f;
        *base = 0.5f;
        *half = 0.5f;
        *cap = 0.5f;
        *top = 0.5f;
        *first = 126;
        *last = 32;
        *widths = widthList;
        *rotation = 0;
        *status = 1;
        return 0;
    default:
        return 1;
    }
}


}  // namespace

void addTextEntries(OutputDriverTable& table)
{
    // Cleared on installation, so the count covers only texts offered since the latest call.
    g_calls = 0;
    setDriverEntry<Slot_text>(table, text);
    setDriverEntry<Slot_restrictedText>(table, restrictedText);
    setDriverEntry<Slot_appendText>(table, appendText);
    setDriverEntry<Slot_inquireTextExtent>(table, textExtent);
    setDriverEntry<Slot_inquireFontMetrics>(table, fontMetrics);
}

int textEntryCalls() { return g_calls; }

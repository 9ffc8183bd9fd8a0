/*
 * Keeps the colour value extents, the colour table of the current attribute block and the pseudo
 * colours given to RGB values, and turns stored colours into what the output driver takes. A
 * colour carries the number of the extent entry it was given under, and normGslColr scales its
 * components by that entry to 0..1. Table lookups go through one hash map shared by the attribute
 * blocks, which appends keep in step. setGSLcolor then picks an index or reals by the driver's
 * flags and reports whether they changed. The extent table needs its first entry, from
 * resetColrModels, before default colours are filled in.
 */
#include "interpreter/records/colour_tables.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/console.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"

namespace {
// Dereferenced without a test, so an output state must be current before anything that calls this.
OutputState& out() { return *currentOutputState(); }

float clampUnit(float v)
{
    if (!(v > 0.0f))   // NaN too
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

// These two models keep their extent as integer minimum and maximum; the others keep it as float
// pairs.
bool usesComponents(int32_t model) { return model == ColourRgb || model == ColourCmyk; }

// Components of one extent; where the minimum is not below the maximum the
// maximum becomes minimum + 1 so normalisation never divides by zero.
void fillModelEntry(ColourModelEntry* e, int32_t model, const CgmColour* minimum, const CgmColour* maximum,
                    const float* pairs)
{
    std::memset(e, 0, sizeof *e);
    e->model = model;
    if (usesComponents(model)) {
        for (int i = 0; i < 4; ++i) {
            int32_t lo = minimum ? minimum->component[i].i : 0;
            int32_t hi = maximum ? maximum->component[i].i : 0;
            if (lo >= hi) {
                // Minimum + 1 would overflow here, so the minimum steps down instead: 2147483647
                // twice becomes 2147483646..2147483647, while 255 twice simply becomes 255..256.
                if (lo == std::numeric_limits<int32_t>::max())
                    --lo;
                hi = lo + 1;
            }
            e->minimum[i] = lo;
            e->maximum[i] = hi;
        }
    } else if (pairs) {
        for (int i = 0; i < 3; ++i) {
            e->pairs[i][0] = pairs[2 * i];
            e->pairs[i][1] = pairs[2 * i + 1];
        }
    }
}

// Only components the model uses are compared: an RGB extent may differ in the fourth value, which
// fillModelEntry copies regardless, and still match.
bool sameExtent(const ColourModelEntry& a, const ColourModelEntry& b)
{
    if (a.model != b.model)
        return false;
    if (usesComponents(a.model)) {
        int n = a.model == ColourCmyk ? 4 : 3;
        for (int i = 0; i < n; ++i)
            if (a.minimum[i] != b.minimum[i] || a.maximum[i] != b.maximum[i])
                return false;
        return true;
    }
    for (int i = 0; i < 3; ++i)
        if (a.pairs[i][0] != b.pairs[i][0] || a.pairs[i][1] != b.pairs[i][1])
            return false;
    return true;
}

void localReals(float* reals)
{
    // The fourth value is left open; -1.0 like the others is ignored alike.
    for (int i = 0; i < 4; ++i)
        reals[i] = -1.0f;
}

// Copies when different; 1 when the caller must resend.
int takeReals(const float* fresh, float* reals)
{
    // All four reals are compared as bytes, so the caller's array must be filled beforehand, as
    // localReals does with -1.0.
    if (std::memcmp(fresh, reals, 4 * sizeof(float)) == 0)
        return 0;
    std::memcpy(reals, fresh, 4 * sizeof(float));
    return 1;
}

// Index lookup of a colour table. Searching the table entry by entry made a
// long COLOUR TABLE quadratic; this derived map is checked against the table
// it was built for and rebuilt when another table is used.
struct ColourIndexMap {
    // Borrowed and used as an identity only; the slots are the part this map owns and frees.
    const ColourTableEntry* table;
    int32_t count;
    int32_t* slots;   // position or -1
    uint32_t size;    // power of two
};
// One map serves all blocks, so lookups that alternate between two tables rebuild it each time.
ColourIndexMap indexMap;

uint32_t hashIndex(int32_t index)
{
    // Unsigned arithmetic lets negative indexes wrap harmlessly. The upper half is folded down
    // because the callers mask off all but the low bits.
    uint32_t h = uint32_t(index) * 2654435761u;
    return h ^ (h >> 16);
}

void dropIndexMap()
{
    kqr_free(indexMap.slots);
    indexMap = ColourIndexMap{};
}

// Linear probing without a bound: it ends only because the map is kept at least twice as large as
// the number of entries. Duplicates are not looked for; the earlier position is met first on
// lookup, as in linearFind.
void mapInsert(int32_t index, int32_t position)
{
    uint32_t mask = indexMap.size - 1;
    for (uint32_t s = hashIndex(index) & mask;; s = (s + 1) & mask) {
        if (indexMap.slots[s] < 0) {
            indexMap.slots[s] = position;
            return;
        }
    }
}

// False when memory runs out; the caller then searches linearly.
bool buildIndexMap(const ColourTableEntry* table, int32_t count)
{
    uint32_t size = 16;
    // Leaves more than half the slots free: 7 entries need 16 and fit the smallest map, 8 need 18
    // and get 32.
    while (uint64_t(size) < uint64_t(count) * 2 + 2) {
        if (size >= (1u << 29))
            return false;
        size *= 2;
    }
    auto* slots = static_cast<int32_t*>(kqr_calloc(size, sizeof(int32_t)));
    if (!slots)
        return false;
    // The old map is dropped only once the new slots exist, so a failed allocation leaves it
    // usable for its own table.
    dropIndexMap();
    indexMap.slots = slots;
    indexMap.size = size;
    // Zero is a valid position, so the cleared memory must be set to -1 before anything is
    // inserted.
    for (uint32_t s = 0; s < size; ++s)
        slots[s] = -1;
    indexMap.table = table;
    indexMap.count = 0;
    for (int32_t p = 0; p < count; ++p) {
        mapInsert(table[p].index, p);
        indexMap.count = p + 1;
    }
    return true;
}

// Address and count are the whole test. A new table could get a freed one's address with the same
// count, which is why forgetColourIndexMap exists. Changing a colour in place does no harm, as the
// map holds positions only.
bool mapValidFor(const AttributeBlock& b)
{
    return indexMap.slots && indexMap.table == b.colourTable && indexMap.count == b.colourTableCount;
}

int32_t linearFind(const AttributeBlock& b, int32_t index)
{
    for (int32_t p = 0; p < b.colourTableCount; ++p)
        if (b.colourTable[p].index == index)
            return p;
    return -1;
}

// Position of the entry with the index, else -1.
int32_t findColourPosition(const AttributeBlock& b, int32_t index)
{
    if (!b.colourTable || b.colourTableCount <= 0)
        return -1;
    if (!mapValidFor(b) && !buildIndexMap(b.colourTable, b.colourTableCount))
        return linearFind(b, index);
    uint32_t mask = indexMap.size - 1;
    for (uint32_t s = hashIndex(index) & mask;; s = (s + 1) & mask) {
        int32_t p = indexMap.slots[s];
        if (p < 0)
            return -1;
        // Different indexes can share a probe run, so the table entry itself decides; a mismatch
        // moves on to the next slot.
        if (p < b.colourTableCount && b.colourTable[p].index == index)
            return p;
    }
}

// Keeps the map in step with an append; a map that cannot grow is dropped.
void noteAppended(const AttributeBlock& b, const ColourTableEntry* before)
{
    // Expects the count to be raised already, hence the - 1. The old address serves only to
    // recognise the table, since growing may have moved it. A map built for another table is left
    // alone, and the next lookup rebuilds it.
    if (!indexMap.slots || indexMap.table != before || indexMap.count != b.colourTableCount - 1)
        return;
    indexMap.table = b.colourTable;
    // Same size rule as in buildIndexMap: the eighth entry needs 18 slots, so a map of 16 is
    // rebuilt with 32.
    if (uint64_t(b.colourTableCount) * 2 + 2 > indexMap.size) {
        if (!buildIndexMap(b.colourTable, b.colourTableCount))
            dropIndexMap();
        return;
    }
    mapInsert(b.colourTable[b.colourTableCount - 1].index, b.colourTableCount - 1);
    indexMap.count = b.colourTableCount;
}
}

// To be called when a table is freed or its indexes are rewritten; null drops the map whichever
// table it belongs to.
void forgetColourIndexMap(const ColourTableEntry* table)
{
    if (!table || indexMap.table == table)
        dropIndexMap();
}

void setColrRGB(CgmColour* colour, float red, float green, float blue)
{
    const ColourModelTable& t = out().colourModels;
    float fraction[3] = {clampUnit(red), clampUnit(green), clampUnit(blue)};
    std::memset(colour, 0, sizeof *colour);
    colour->kind = t.count > 0 ? t.entries[0].model : ColourRgb;
    colour->modelEntry = t.current;
    if (t.count <= 0 || colour->kind != ColourRgb) {
        // Components stay zero rather than undefined.
        vrnTrace("setColrRGB: Invalid Color Model.\n");
        return;
    }
    const ColourModelEntry& e = t.entries[0];
    for (int i = 0; i < 3; ++i) {
        float span = float(double(e.maximum[i]) - double(e.minimum[i]));
        // Adding 0.5 before truncation rounds to nearest: half of a span of 255 gives 127.5 and is
        // stored as 128.
        colour->component[i].i = int32_t(span * fraction[i] + 0.5f);
    }
}

int colrcmp(const CgmColour* a, const CgmColour* b)
{
    // Kind and extent entry count too: the same numbers under another
    // COLOUR VALUE EXTENT are another colour.
    if (a->kind != b->kind)
        return 1;
    if (a->kind < 0 || a->kind > ColourRgbRelated) {
        consoleMessage("colrcmp: internal error\n");
        return 0;
    }
    // An index means the same under any extent, so the entry number is left out for indexed
    // colours.
    if (a->kind == ColourIndexed)
        return a->component[0].i != b->component[0].i;
    if (a->modelEntry != b->modelEntry)
        return 1;
    // The fourth component has no meaning outside CMYK and must not make two colours differ.
    // Comparing bytes covers integer and float components alike.
    int n = a->kind == ColourCmyk ? 4 : 3;
    return std::memcmp(a->component, b->component, size_t(n) * sizeof(CgmComponent)) != 0;
}

// The list needs room for four components. A kind outside the known range returns 3 and leaves the
// list as it was.
int colrComponents(const CgmColour* colour, CgmComponent* list)
{
    if (colour->kind == ColourIndexed) {
        list[0] = colour->component[0];
        return 1;
    }
    if (colour->kind < 0 || colour->kind > ColourRgbRelated)
        return 3;
    int n = colour->kind == ColourCmyk ? 4 : 3;
    for (int i = 0; i < n; ++i)
        list[i] = colour->component[i];
    return n;
}

void initIndexColr(CgmColour* colour, int32_t index)
{
    // Clears the unused components too, so that records built here are fully defined when blocks
    // are copied or compared.
    std::memset(colour, 0, sizeof *colour);
    colour->kind = ColourIndexed;
    colour->component[0].i = index;
    colour->modelEntry = out().colourModels.current;
}

int resetColrModels()
{
    ColourModelTable& t = out().colourModels;
    if (t.capacity < 1) {
        if (growArray(1, &t.entries) != 0)
            return ErrOutOfMemory;
        t.capacity = 1;
    }
    const InterpreterContext* c = currentContext();
    int32_t top = c && c->encoding == EncodingCharacter ? 63 : 255;
    ColourModelEntry& e = t.entries[0];
    std::memset(&e, 0, sizeof e);
    e.model = ColourRgb;
    for (int i = 0; i < 4; ++i)
        e.maximum[i] = top;
    t.count = 1;
    t.current = 0;
    return 0;
}

// The pointer leads into the growing array, so it must not be kept across a call of miicve or
// selectColrExtent.
ColourModelEntry* currentColrModelEntry()
{
    ColourModelTable& t = out().colourModels;
    if (t.current < 0 || t.current >= t.count)
        return nullptr;
    return &t.entries[t.current];
}

// Appends an extent without looking for an equal one and makes it current. Capacity doubles, with
// an empty table starting at 2. Count and current entry move only after the entry is filled, so
// running out of memory leaves the selection unchanged.
int miicve(int32_t model, const CgmColour* minimum, const CgmColour* maximum, const float* pairs)
{
    ColourModelTable& t = out().colourModels;
    if (t.count >= t.capacity) {
        int32_t grown = t.capacity < 1 ? 1 : t.capacity;
        if (grown > std::numeric_limits<int32_t>::max() / 2 || growArray(size_t(grown) * 2, &t.entries) != 0) {
            vrnTrace("out of memory in miicve.\n");
            return ErrOutOfMemory;
        }
        t.capacity = grown * 2;
    }
    fillModelEntry(&t.entries[t.count], model, minimum, maximum, pairs);
    t.current = t.count;
    ++t.count;
    return 0;
}

int selectColrExtent(const CgmColour* minimum, const CgmColour* maximum, const float* pairs)
{
    if (auto call = outputDriverEntry<Slot_metafileDescriptor>()) {
        int status = 0;
        call(out().driverUser, 10, nullptr, 0, &status);
    }
    const InterpreterContext* c = currentContext();
    int32_t model = c ? c->element.colourModel : ColourRgb;
    // Compared after the minimum + 1 rule, so a degenerate extent given
    // twice also finds its entry.
    ColourModelEntry wanted;
    fillModelEntry(&wanted, model, minimum, maximum, pairs);
    ColourModelTable& t = out().colourModels;
    // Reusing an equal entry keeps its number, so colours given before and after a return to the
    // same extent still compare equal in colrcmp.
    for (int32_t k = 0; k < t.count; ++k) {
        if (sameExtent(t.entries[k], wanted)) {
            t.current = k;
            return 0;
        }
    }
    return miicve(model, minimum, maximum, pairs);
}

// Stores or replaces one entry in the current block and passes the change to the driver. Returns 0
// also when nothing changed, and 1 without a current block or when the table cannot grow.
int setColrTableEntry(const CgmColour* colour, int32_t index)
{
    OutputState& os = out();
    if (!os.currentBlock)
        return 1;
    AttributeBlock& b = *os.currentBlock;
    int32_t position = findColourPosition(b, index);
    if (position >= 0) {
        // An unchanged colour ends here, before the driver call below, so the driver is not sent
        // the same entry again.
        if (colrcmp(colour, &b.colourTable[position].colour) == 0)
            return 0;
        b.colourTable[position].colour = *colour;
    } else {
        if (!b.colourTable)
            b.colourTableCount = b.colourTableCapacity = 0;
        if (b.colourTableCount < 0 || b.colourTableCount > b.colourTableCapacity)
            return 1;
        // Remembered because growing may move the table, and noteAppended must recognise the map
        // by the old address.
        const ColourTableEntry* before = b.colourTable;
        if (b.colourTableCount + 1 > b.colourTableCapacity || !b.colourTable) {
            // By 10; past 1000 entries by half the capacity (still a multiple
            // of 10), so a long COLOUR TABLE is not copied over and over.
            int64_t step = b.colourTableCapacity < 1000 ? 10 : (int64_t(b.colourTableCapacity) / 2 + 9) / 10 * 10;
            // Added in 64 bits so that the limit test itself cannot overflow. A capacity of 2250
            // takes a step of 1130 and becomes 3380.
            if (b.colourTableCapacity + step > std::numeric_limits<int32_t>::max())
                return 1;
            int32_t grown = int32_t(b.colourTableCapacity + step);
            if (growArray(size_t(grown), &b.colourTable) != 0)
                return 1;
            // The unused tail is copied and compared with the table: keep it defined.
            std::memset(b.colourTable + b.colourTableCount, 0,
                        size_t(grown - b.colourTableCount) * sizeof(ColourTableEntry));
            b.colourTableCapacity = grown;
        }
        b.colourTable[b.colourTableCount].colour = *colour;
        b.colourTable[b.colourTableCount].index = index;
        ++b.colourTableCount;
        noteAppended(b, before);
    }
    const InterpreterContext* c = currentContext();
    auto call = outputDriverEntry<Slot_colourTable>();
    // While defaults are being read the entry is only stored; the driver hears nothing of it.
    if (call && !(c && c->inDefaults)) {
        float reals[4];
        normGslColr(colour, reals);
        int status = 0;
        call(os.driverUser, index, 1, reals, &status);
    }
    return 0;
}

// Writes to the current block: index 0 white, index 1 black, then the eight colours in turn, so 2
// is red, 9 is white and 10 is red again. A count outside 2..256 is taken as 256.
void fillDefaultColrTable(int32_t n)
{
    static const float cycle[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0},
                                      {1, 0, 1}, {0, 1, 1}, {0, 0, 0}, {1, 1, 1}};
    if (n < 2 || n > 256)
        n = 256;
    CgmColour colour;
    setColrRGB(&colour, 1, 1, 1);
    setColrTableEntry(&colour, 0);
    setColrRGB(&colour, 0, 0, 0);
    setColrTableEntry(&colour, 1);
    for (int32_t i = 2; i < n; ++i) {
        const float* rgb = cycle[(i - 2) % 8];
        setColrRGB(&colour, rgb[0], rgb[1], rgb[2]);
        setColrTableEntry(&colour, i);
    }
}

void initDefaultColours()
{
    OutputState& os = out();
    if (os.producerColours.colourTolerance == 0.0f)
        os.producerColours.colourTolerance = InterpreterColourTolerance;
    if (os.colourTolerance == 0.0f)
        os.colourTolerance = InterpreterColourTolerance;
    AttributeBlock* saved = os.currentBlock;
    // setColrTableEntry writes to the current block only, so the default block is made current for
    // the fill and the caller's block put back at the end.
    os.currentBlock = &os.defaultAttributes;
    fillDefaultColrTable(os.maxColourCount);
    const float* bg = os.producerColours.background;
    const float* fg = os.producerColours.foreground;
    CgmColour colour;
    // Must follow the fill, which has just set 0 and 1 to white and black; the producer's
    // background and foreground replace them.
    setColrRGB(&colour, bg[0], bg[1], bg[2]);
    setColrTableEntry(&colour, 0);
    setColrRGB(&colour, fg[0], fg[1], fg[2]);
    setColrTableEntry(&colour, 1);
    // The local still holds the foreground here, so indexes missing from the table are later drawn
    // in it.
    os.defaultAttributes.fallbackColour = colour;
    os.currentBlock = saved;
}

// Scales by the extent the colour was given under, not the current one: 51 in 0..255 gives 0.2.
// Reals not filled stay 0, the fourth one for RGB and all four for models other than RGB and CMYK.
void normGslColr(const CgmColour* colour, float* reals)
{
    const ColourModelTable& t = out().colourModels;
    for (int i = 0; i < 4; ++i)
        reals[i] = 0.0f;
    if (colour->modelEntry < 0 || colour->modelEntry >= t.count) {
        // An entry the table never had: no extent to normalise by.
        vrnTrace("normGslColr: Invalid Color Model!\n");
        return;
    }
    const ColourModelEntry& e = t.entries[colour->modelEntry];
    // A mismatch is only traced; the entry's model decides how many components are scaled.
    if (e.model != colour->kind)
        vrnTrace("normGslColr: color modes not equal!\n");
    int n = e.model == ColourRgb ? 3 : e.model == ColourCmyk ? 4 : 0;
    if (n == 0) {
        vrnTrace("normGslColr: Invalid Color Model!\n");
        return;
    }
    for (int i = 0; i < n; ++i) {
        // In double: the integer differences may not fit in 32 bits.
        double span = double(e.maximum[i]) - double(e.minimum[i]);
        double v = span > 0.0 ? (double(colour->component[i].i) - double(e.minimum[i])) / span : 0.0;
        reals[i] = clampUnit(float(v));
    }
    // Reached only after scaling, so the early returns above report no colour use to the driver.
    if (auto call = outputDriverEntry<Slot_colourUse>()) {
        int status = 0;
        call(out().driverUser, -1, reals, &status);
    }
}

void colrIndexToGsl(int32_t index, float* reals)
{
    const AttributeBlock* block = out().currentBlock;
    if (!block) {
        for (int i = 0; i < 4; ++i)
            reals[i] = 0.0f;
        return;
    }
    const AttributeBlock& b = *block;
    int32_t position = findColourPosition(b, index);
    normGslColr(position >= 0 ? &b.colourTable[position].colour : &b.fallbackColour, reals);
}

// On entry index and reals hold what was last sent, and they are updated in place. 1 means the
// colour differs and must be sent, 0 that nothing need be sent. The form not in use is set to -1
// or -1.0.
int setGSLcolor(const CgmColour* colour, int32_t* index, float* reals)
{
    const OutputState& os = out();
    float local[4];
    localReals(local);
    if (!os.colourIndexFlag)
        *index = -1;
    if (!os.colourComponentFlag)
        std::memcpy(reals, local, sizeof local);
    switch (colour->kind) {
    case ColourIndexed: {
        if (os.colourIndexFlag) {
            std::memcpy(reals, local, sizeof local);
            if (*index == colour->component[0].i)
                return 0;
            *index = colour->component[0].i;
            return 1;
        }
        float fresh[4];
        // A driver without indexes gets the colour behind the index, or the block's fallback
        // colour.
        colrIndexToGsl(colour->component[0].i, fresh);
        return takeReals(fresh, reals);
    }
    case ColourRgb:
    case ColourCmyk: {
        // CMYK reaches a component driver normalised, as the driver form
        // defines CMYK reals; index-only drivers have no place for it.
        if (os.colourComponentFlag) {
            *index = -1;
            float fresh[4];
            normGslColr(colour, fresh);
            return takeReals(fresh, reals);
        }
        if (colour->kind == ColourRgb) {
            int32_t pseudo = 0;
            // An index-only driver gets a pseudo index in place of the RGB value; CMYK has no such
            // path and ends as unsupported.
            mapRgb2IColr(&pseudo, colour);
            if (pseudo == *index)
                return 0;
            *index = pseudo;
            return 1;
        }
        break;
    }
    default:
        break;
    }
    *index = -1;
    // With both forms back at their unset values, the next supported colour normally counts as a
    // change and is sent.
    std::memcpy(reals, local, sizeof local);
    vrnTrace("setGSLcolor: Unsupported color model\n");
    return 0;
}

// Returns 0 only for an RGB colour with three equal components. The distance is Euclidean in raw
// component units, and neither the extent entry nor the kind of the second colour is looked at.
int cmpColrEps(const CgmColour* a, const CgmColour* b, float* distance)
{
    if (a->kind == ColourRgb && a->component[0].i == b->component[0].i && a->component[1].i == b->component[1].i &&
        a->component[2].i == b->component[2].i) {
        *distance = 0.0f;
        return 0;
    }
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        double d = double(a->component[i].i) - double(b->component[i].i);
        sum += d * d;
    }
    *distance = float(std::sqrt(sum));
    return 1;
}

// Pseudo indexes are one-based: entry k has index k + 1. An exact match wins, otherwise the colour
// is appended, and once the table is full or memory runs out the nearest entry stands in.
void mapRgb2IColr(int32_t* pseudoIndex, const CgmColour* colour)
{
    OutputState& os = out();
    PseudoColourTable& t = os.pseudoColours;
    int32_t nearest = 0;
    // Only entries closer than this qualify as nearest, otherwise the result stays 0: differences
    // of 2 and 2 give 2.83 and qualify, a single difference of 3 does not.
    float best = 3.0f;
    for (int32_t k = 0; k < t.count; ++k) {
        float d = 0.0f;
        if (cmpColrEps(colour, &t.entries[k], &d) == 0) {
            *pseudoIndex = k + 1;
            return;
        }
        if (d < best) {
            best = d;
            nearest = k + 1;
        }
    }
    // Zero means no limit. With a limit of 8 the table stops at 7 entries, indexes 1 to 7.
    if (os.maxColourCount != 0 && t.count + 1 >= os.maxColourCount) {
        *pseudoIndex = nearest;
        return;
    }
    if (t.count + 1 >= t.capacity) {
        if (t.capacity > std::numeric_limits<int32_t>::max() - 5 ||
            growArray(size_t(t.capacity) + 5, &t.entries) != 0) {
            vrnTrace("mapRgb2IColr: error mallocing psudoColrTab\n");
            *pseudoIndex = nearest;
            return;
        }
        t.capacity += 5;
    }
    t.entries[t.count++] = *colour;
    *pseudoIndex = t.count;
}

int colrEntryToGsl(const ColourRun* run, float* list)
{
    // Starting from unset values makes each run stand alone instead of being compared with the
    // colour sent before. The list needs room for four floats: the count followed by three reals,
    // or the count and an index.
    int32_t index = -1;
    float reals[4];
    localReals(reals);
    setGSLcolor(&run->colour, &index, reals);
    list[0] = float(run->count);
    if (index == -1) {
        list[1] = reals[0];
        list[2] = reals[1];
        list[3] = reals[2];
        return 4;
    }
    list[1] = float(index);
    return 2;
}

void freeColrTables()
{
    OutputState& os = out();
    kqr_free(os.pseudoColours.entries);
    // Emptied as well as freed, so that both tables can be filled again and a second call finds
    // nothing left to free. Colour tables belong to their attribute blocks and are not touched.
    os.pseudoColours = PseudoColourTable{};
    kqr_free(os.colourModels.entries);
    os.colourModels = ColourModelTable{};
    dropIndexMap();
}

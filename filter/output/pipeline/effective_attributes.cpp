/*
 * Turns the current attribute block into the records a driver reads, one each for line, marker,
 * text, fill, edge and symbol, all held in the output layer state. A resolver runs when its group
 * is marked in attributeChangeBits; it picks bundle or individual values, converts them to device
 * form and collects a change bit for every field that differs from the record. The record then
 * goes to the driver if it has change bits. The set-ups for simulated drawing lay the values of
 * one group over the line, edge or fill record, send that, and mark the overwritten group as
 * changed so that its next resolution brings the real values back. outInitLayerState has to run
 * before the first resolution, and outFreeLayerState gives back the arrays the records own.
 */
#include "output/pipeline/effective_attributes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/colour_tables.h"
#include "fonts/font_config.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "interpreter/records/trace.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {

// The values double as indexes into the per-mode slots of the attribute block, so their order must
// match the order of those slots.
enum WidthMode : int { WidthAbsolute = 0, WidthScaled = 1, WidthFractional = 2, WidthMillimetres = 3 };
enum InteriorStyle : int32_t { StyleHollow = 0, StyleSolid = 1, StyleEmpty = 4 };

// The three accessors dereference the current pointers unchecked, so an output state with its
// layer and an attribute block must be current before anything here is called.
OutputState& state() { return *currentOutputState(); }
AttributeBlock& block() { return *currentAttrBlock(); }
OutputLayerState& layer() { return *state().outputLayer; }

// Stores a value and raises its bit when it differs from the field. Bits are only added, so
// several fields can share one bit and earlier changes survive later equal values. A float that is
// not a number equals nothing, so it is stored and reported each time; 0 and -0 compare equal, so
// the old sign stays.
template <class T>
void put(T& field, T value, uint32_t& bits, uint32_t bit)
{
    if (!(field == value)) {
        field = value;
        bits |= bit;
    }
}

void putColour(const CgmColour& colour, int32_t& index, float* reals, uint32_t& bits, uint32_t bit)
{
    // setGSLcolor converts into index and reals and reports by its result whether they changed;
    // that result is all that decides the bit.
    if (setGSLcolor(&colour, &index, reals))
        bits |= bit;
}

// The auxiliary-colour bit tells only whether this resolution changed it.
void putAuxiliary(int32_t& index, float* reals, uint32_t& bits, uint32_t bit)
{
    bits &= ~bit;
    putColour(block().auxiliaryColour, index, reals, bits, bit);
}

// Copies a colour already in driver form; bit when index or a real differs.
void copyColour(int32_t fromIndex, const float* from, int32_t& index, float* reals, uint32_t& bits, uint32_t bit)
{
    // Index and reals share one bit, and each is compared by itself, so a change in a single
    // component is enough to report the colour.
    put(index, fromIndex, bits, bit);
    for (int k = 0; k < 4; ++k)
        put(reals[k], from[k], bits, bit);
}

// A nonzero flag asks for the bundle value. Callers also test the entry pointer, because a missing
// entry falls back to the individual value even when the flag is set.
bool bundled(AspectSourceFlag flag) { return block().aspectSourceFlags[flag] != 0; }

// The entry at the group's bundle position; none when the table lacks it
// (the individual value is used then).
template <class Entry>
const Entry* bundleAt(const Entry* table, int32_t count, int32_t position)
{
    // The position counts from 0, so with 5 entries positions 0 to 4 are found, while 5 and -1
    // give none. The result points into the block's own table and must not be kept beyond it.
    if (!table || position < 0 || position >= count)
        return nullptr;
    return &table[position];
}

const LineBundleEntry* lineBundle()
{
    const AttributeBlock& b = block();
    return bundleAt(b.lineBundles, b.lineBundleCount, b.lineBundlePosition);
}
const MarkerBundleEntry* markerBundle()
{
    const AttributeBlock& b = block();
    return bundleAt(b.markerBundles, b.markerBundleCount, b.markerBundlePosition);
}
const TextBundleEntry* textBundle()
{
    const AttributeBlock& b = block();
    return bundleAt(b.textBundles, b.textBundleCount, b.textBundlePosition);
}
const FillBundleEntry* fillBundle()
{
    const AttributeBlock& b = block();
    return bundleAt(b.fillBundles, b.fillBundleCount, b.fillBundlePosition);
}
const EdgeBundleEntry* edgeBundle()
{
    const AttributeBlock& b = block();
    return bundleAt(b.edgeBundles, b.edgeBundleCount, b.edgeBundlePosition);
}

// Value of a per-mode slot; a mode outside the four uses the scaled slot.
VdcValue modeSlot(const VdcValue* slots, int mode)
{
    // The range test comes before the indexing; mode 7, for instance, reads the slot of
    // WidthScaled instead of running past the array.
    return slots[mode >= 0 && mode < WidthModeCount ? mode : WidthScaled];
}

// A nominal value of zero or below gives the factor 0 and so avoids the division. Otherwise a
// device width of 6 with a nominal of 4 gives 1.5.
float ratio(float device, float nominal) { return nominal > 0.0f ? device / nominal : 0.0f; }

float millimetreFactor(int axis) { return state().device.workstation.unitSize[axis]; }

float fromMillimetres(float value, int axis)
{
    // The factor is millimetres per device unit, as it divides: 10 mm at a factor of 0.25 become
    // 40 units. A factor of zero leaves the number as it is rather than dividing by it.
    const float factor = millimetreFactor(axis);
    return factor != 0.0f ? value / factor : value;
}

// Width or size by its width or size mode into device units and a factor of
// the nominal value.
void widthByMode(int mode, VdcValue value, float nominal, float* device, float* relative)
{
    // The plain number, without the VDC mapping. Only the absolute mode below sends the value
    // through that mapping; the other modes read it as a fraction, millimetres or a factor.
    const float v = float(vdcValue(value));
    switch (mode) {
    // An absolute width is a VDC length, so it follows the current mapping and its factor is
    // derived from the mapped result.
    case WidthAbsolute:
        *device = vdcToDevLength(value);
        *relative = ratio(*device, nominal);
        break;
    // A fraction of the device width: 0.01 on a device 2000 units wide gives 20, and with a
    // nominal of 4 the factor is 5.
    case WidthFractional:
        *device = v * state().deviceWidth;
        *relative = ratio(*device, nominal);
        break;
    // Widths have no direction, so the unit size of axis 0 stands for both axes. The scaled mode
    // after this works the other way round: the factor is given and the device value follows, so
    // 2.5 with a nominal of 4 gives 10.
    case WidthMillimetres:
        *device = fromMillimetres(v, 0);
        *relative = ratio(*device, nominal);
        break;
    default:
        *relative = v;
        *device = v * nominal;
        break;
    }
}

// Clamp to [minimum, maximum]; a value that is not a number counts as below.
void clampToRange(float minimum, float maximum, float nominal, float* device, float* relative)
{
    // Both forms are replaced together so that they keep describing the same width: with minimum 1
    // and nominal 4, a device value of 0.5 becomes 1 and its factor 0.25. Inside the range the
    // factor stays exactly as it came in. Writing the test as a negated comparison is what catches
    // a value that is not a number.
    if (!(*device >= minimum)) {
        *device = minimum;
        *relative = ratio(minimum, nominal);
    } else if (*device > maximum) {
        *device = maximum;
        *relative = ratio(maximum, nominal);
    }
}

// Lets the driver replace a type number. The hook gets the address of the local copy, so the
// attribute block keeps the requested type and only the record sees the replacement; without a
// hook the type passes through unchanged.
template <DriverSlot Slot>
int32_t applyTypeHook(int32_t type)
{
    OutputState& os = state();
    if (auto hook = driverEntry<Slot>(os.driver))
        hook(os.driverUser, &type, &os.driverStatus);
    return type;
}

void sendPrivateDefinition(int32_t type)
{
    // Negative type numbers stand for privately defined line types. The definition is sent only to
    // a driver that has an entry for it.
    if (type < 0 && hasDriverEntry<Slot_lineTypeDefinition>(state().driver))
        sendLineTypeDef(type);
}

// Repeats the choice resolveMarker makes between bundle and individual value, but for the mode
// alone. outMarkerLineAttributes needs it to decide which form of the stored size to derive a line
// width from; the two choices must stay alike.
int32_t effectiveMarkerSizeMode()
{
    const MarkerBundleEntry* e = bundled(AsfMarkerSize) ? markerBundle() : nullptr;
    return e ? e->sizeMode : block().markerSizeMode;
}
// The same choice as in resolveEdge, needed by outEdgeLineAttributes. A change to how the edge
// width is picked there has to be made here as well.
int32_t effectiveEdgeWidthMode()
{
    const EdgeBundleEntry* e = bundled(AsfEdgeWidth) ? edgeBundle() : nullptr;
    return e ? e->widthMode : block().edgeWidthMode;
}

void resolveLine()
{
    OutputState& os = state();
    const AttributeBlock& b = block();
    LineAttributeRecord& r = layer().line;
    // Null when the table has no such entry, which is why each use below tests both the flag and
    // this pointer.
    const LineBundleEntry* e = lineBundle();

    int32_t type = bundled(AsfLineType) && e ? e->lineType : b.lineType;
    // Sent before the hook runs, so the definition is looked up by the number the metafile state
    // uses and not by one the driver has put in its place.
    sendPrivateDefinition(type);
    type = applyTypeHook<Slot_lineTypeHook>(type);
    put(r.lineType, type, r.changeBits, LineBitType);

    float device = 0.0f;
    float relative = 0.0f;
    // Mode and width are taken from the same source. An entry has a single width, while the block
    // has one slot per mode.
    if (bundled(AsfLineWidth) && e)
        widthByMode(e->widthMode, e->width, os.device.lineWidths.nominal, &device, &relative);
    else
        widthByMode(b.lineWidthMode, modeSlot(b.lineWidth, b.lineWidthMode), os.device.lineWidths.nominal, &device,
                    &relative);
    // storeLineWidth also clamps to the device's line range, so the values computed above are not
    // yet final.
    storeLineWidth(device, relative);

    putColour(bundled(AsfLineColour) && e ? e->colour : b.lineColour, r.colourIndex, r.colour, r.changeBits,
              LineBitColour);
    put(r.cap, b.lineCap, r.changeBits, LineBitCap);
    put(r.dashCap, b.lineDashCap, r.changeBits, LineBitDashCap);
    put(r.join, b.lineJoin, r.changeBits, LineBitJoin);
    put(r.typeContinuation, b.lineTypeContinuation, r.changeBits, LineBitContinuation);
    put(r.typeInitialOffset, b.lineTypeInitialOffset, r.changeBits, LineBitInitialOffset);
    put(r.mitreLimit, b.mitreLimit, r.changeBits, LineBitMitreLimit);
    // There is one mitre limit for lines and edges, so the edge record is brought up to date here
    // too. Its bit waits in the edge record until that record is next sent.
    put(layer().edge.mitreLimit, b.mitreLimit, layer().edge.changeBits, EdgeBitMitreLimit);
    put(r.transparency, b.transparency, r.changeBits, LineBitTransparency);
    putAuxiliary(r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits, LineBitAuxiliary);
}

void resolveMarker()
{
    OutputState& os = state();
    const AttributeBlock& b = block();
    MarkerAttributeRecord& r = layer().marker;
    const MarkerBundleEntry* e = markerBundle();

    int32_t type = bundled(AsfMarkerType) && e ? e->markerType : b.markerType;
    // Unlike line and edge types, a negative marker type has no definition to send first; only the
    // hook is asked.
    type = applyTypeHook<Slot_markerTypeHook>(type);
    put(r.markerType, type, r.changeBits, MarkerBitType);

    const FlaggedRange& range = os.device.markerSizes;
    float device = 0.0f;
    float relative = 0.0f;
    if (bundled(AsfMarkerSize) && e)
        widthByMode(e->sizeMode, e->size, range.nominal, &device, &relative);
    else
        widthByMode(b.markerSizeMode, modeSlot(b.markerSize, b.markerSizeMode), range.nominal, &device, &relative);
    // Clamped before storing, so that a request beyond the limits that ends on the same limit
    // again counts as unchanged.
    clampToRange(range.minimum, range.maximum, range.nominal, &device, &relative);
    // Relative and device size share a bit: a driver sees one size change whichever form it reads.
    put(r.sizeRelative, relative, r.changeBits, MarkerBitSize);
    put(r.sizeDevice, device, r.changeBits, MarkerBitSize);

    putColour(bundled(AsfMarkerColour) && e ? e->colour : b.markerColour, r.colourIndex, r.colour, r.changeBits,
              MarkerBitColour);
    put(r.transparency, b.transparency, r.changeBits, MarkerBitTransparency);
    putAuxiliary(r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits, MarkerBitAuxiliary);
}

// Copies a font name into a buffer of FontNameCapacity characters. A null source counts as an
// empty name, and the result is terminated in every case.
void copyName(char* to, const char* from)
{
    if (!from)
        from = "";
    std::size_t n = 0;   // bounded: a name longer than the record holds is cut
    while (n < FontNameCapacity - 1 && from[n])
        ++n;
    // memmove rather than memcpy, since a name handed back by a driver may point into the very
    // buffer being written.
    std::memmove(to, from, n);
    to[n] = '\0';
}

// No negative zero reaches the driver from a derived vector.
float negate(float v) { return 0.0f - v; }

// Each component is tested by itself against the tolerance, so a vector counts as zero when it is
// merely too short to give a direction.
bool vectorIsZero(DevicePoint v) { return std::fabs(v.x) <= GeometryTolerance && std::fabs(v.y) <= GeometryTolerance; }

bool mappingMirrors()
{
    const DeviceMatrix& m = state().mainMatrix;
    // A negative determinant means the mapping turns a left-handed pair of axes into a
    // right-handed one or the reverse. The products are formed in double so that large or nearly
    // cancelling factors do not spoil the sign.
    return double(m.xx) * m.yy - double(m.xy) * m.yx < 0.0;
}

void resolveTextScores(TextAttributeRecord& r, const AttributeBlock& b)
{
    // A null list or a count that is not positive counts as no scores, so the loop below cannot
    // touch a missing list.
    const int32_t count = b.textScores && b.textScoreCount > 0 ? b.textScoreCount : 0;
    if (count != r.scoreCount) {
        kqr_free(r.scores);
        r.scores = nullptr;
        // The record is a valid empty list before the allocation is tried. If that fails, the
        // count stays 0 and differs from the wanted one, so the next resolution tries again.
        r.scoreCount = 0;
        r.changeBits |= TextBitScores;
        if (count == 0)
            return;
        auto* list = static_cast<TextScorePair*>(kqr_calloc(size_t(count), sizeof(TextScorePair)));
        if (!list)
            return;   // left without score types
        r.scores = list;
        r.scoreCount = count;
    }
    // Reached with arrays of equal length. A fresh array is filled here from zeros; an existing
    // one is compared entry by entry and raises the bit only on a difference.
    for (int32_t i = 0; i < count; ++i) {
        put(r.scores[i].scoreType, b.textScores[i].scoreType, r.changeBits, TextBitScores);
        put(r.scores[i].indicator, b.textScores[i].indicator, r.changeBits, TextBitScores);
    }
}

// Font name, index and precision pass through several stages, each of which may replace the result
// of the one before: font list, font configuration, driver name resolution, driver font selection.
// Only the final values are compared with the record. Orientation, path and alignment follow and
// do not depend on the font, apart from the width and height factors.
void resolveText()
{
    OutputState& os = state();
    OutputLayerState& L = layer();
    const AttributeBlock& b = block();
    TextAttributeRecord& r = L.text;
    const TextBundleEntry* e = textBundle();
    const OutputLayerServices& services = *outputLayerServices();

    // Copied without a change bit, so a new value alone does not cause the record to be sent.
    r.finalFlag = L.textElementFinal;

    int32_t index = bundled(AsfTextFontIndex) && e ? e->fontIndex : b.textFontIndex;
    // Font indexes count from 1. With 3 fonts listed, 0 and 4 both become 1; with an empty list
    // the index is also 1, and the name lookup below then finds nothing.
    if (index < 1 || index > os.fontListCount)
        index = 1;
    int32_t precision = bundled(AsfTextPrecision) && e ? e->precision : b.textPrecision;

    char name[FontNameCapacity];
    const char* listed = os.fontList && index <= os.fontListCount ? os.fontList[index - 1] : nullptr;
    copyName(name, listed);
    if (listed) {
        // The name from the list is tracked apart from the resolved fontName. A change here raises
        // the font bit even if mapping leads both names to the same font.
        if (!r.fontListNameGiven || std::strcmp(r.fontListName, name) != 0)
            r.changeBits |= TextBitFont;
        copyName(r.fontListName, listed);
        r.fontListNameGiven = 1;
    } else {
        if (r.fontListNameGiven)
            r.changeBits |= TextBitFont;
        r.fontListName[0] = '\0';
        r.fontListNameGiven = 0;
    }

    const bool library = services.fontLibraryAvailable && services.fontLibraryAvailable() != 0;
    L.driverResolvedFont = 0;
    // Ends as 0 without a font library, 1 when the library has the mapped name, 2 when it has only
    // the name from the font list, and 3 when it has neither.
    L.textSimulationChoice = library ? 3 : 0;

    float widthFactor = 1.0f;
    float heightFactor = 1.0f;
    // The configuration may also set the two factors, which stay at 1 otherwise. Height is scaled
    // by the one and the base vector by the other further down.
    if (os.textAttributeSwitch)
        copyName(name, fontCfgMapFont(index, &widthFactor, &heightFactor));

    // Searches with the name as it is before the driver can replace it, so the choice describes
    // the library's view and not the driver's.
    if (library && services.findFont) {
        if (services.findFont(name) >= 0)
            L.textSimulationChoice = 1;
        else if (r.fontListNameGiven && services.findFont(r.fontListName) >= 0)
            L.textSimulationChoice = 2;
    }

    if (auto resolve = driverEntry<Slot_resolveFontName>(os.driver)) {
        const char* result = nullptr;
        L.driverResolvedFont = resolve(os.driverUser, name, &result);
        // Only the result 2 together with a name replaces the current one; any other result is
        // merely recorded in driverResolvedFont.
        if (L.driverResolvedFont == 2 && result) {
            copyName(name, result);
            // toupper is defined for values of unsigned char, so a character with its top bit set
            // must not reach it as a negative number.
            for (char* c = name; *c; ++c)
                *c = char(std::toupper(static_cast<unsigned char>(*c)));
        }
    }
    if (auto select = driverEntry<Slot_selectFont>(os.driver)) {
        // The driver may change the index and the precision in place, and may redirect chosen to a
        // name of its own. Comparing pointers, not text, tells whether it did.
        const char* chosen = name;
        select(os.driverUser, &index, &chosen, &precision, &os.driverStatus);
        if (chosen != name)
            copyName(name, chosen);
    }
    // Compared only now, after every possible replacement, so that a passing intermediate name
    // does not count as a font change.
    if (std::strcmp(r.fontName, name) != 0) {
        copyName(r.fontName, name);
        r.changeBits |= TextBitFont;
    }
    put(r.fontIndex, index, r.changeBits, TextBitFont);
    put(r.precision, precision, r.changeBits, TextBitPrecision);

    put(r.characterExpansion, bundled(AsfCharacterExpansion) && e ? e->expansion : b.characterExpansion,
        r.changeBits, TextBitExpansion);
    put(r.characterSpacing, bundled(AsfCharacterSpacing) && e ? e->spacing : b.characterSpacing, r.changeBits,
        TextBitSpacing);
    putColour(bundled(AsfTextColour) && e ? e->colour : b.textColour, r.colourIndex, r.colour, r.changeBits,
              TextBitColour);

    VdcPoint up{b.characterOrientation[0], b.characterOrientation[1]};
    VdcPoint base{b.characterOrientation[2], b.characterOrientation[3]};
    // Character height is measured along the up vector, because a mapping with unequal scales
    // gives different lengths in different directions. A zero up vector has no direction, so (0,
    // 1) takes its place for this measurement only.
    VdcPoint direction = up;
    if (vdcValue(up.x) == 0 && vdcValue(up.y) == 0)
        makeRealVdcPoint(0.0f, 1.0f, &direction);
    put(r.characterHeight, vdcLengthAlong(float(vdcValue(b.characterHeight)) * heightFactor, direction),
        r.changeBits, TextBitHeight);

    const VdcPoint vectors[2] = {up, base};
    DevicePoint dev[2];
    vdcToDevVectors(2, vectors, dev);
    DevicePoint devUp = dev[0];
    DevicePoint devBase = dev[1];
    // Tested after the mapping, since a vector that is nonzero in VDC can still shrink to nothing
    // in device coordinates.
    const bool upZero = vectorIsZero(devUp);
    const bool baseZero = vectorIsZero(devBase);
    if (upZero || baseZero) {
        vrnTrace("Invalid Character Orientation Vector(s).\n");
        const bool mirrors = mappingMirrors();
        if (upZero && baseZero) {
            devBase = {1.0f, 0.0f};
            devUp = {0.0f, 1.0f};
        } else if (baseZero) {
            // The lost base vector is the up vector turned by a quarter. Without mirroring, up (0,
            // 1) gives base (1, 0); under a mirroring mapping it gives (-1, 0), so the text comes
            // out mirrored like the rest of the picture.
            devBase = mirrors ? DevicePoint{negate(devUp.y), devUp.x} : DevicePoint{devUp.y, negate(devUp.x)};
        } else {
            // The reverse turn: base (1, 0) gives up (0, 1), or (0, -1) when the mapping mirrors.
            devUp = mirrors ? DevicePoint{devBase.y, negate(devBase.x)} : DevicePoint{negate(devBase.y), devBase.x};
        }
    }
    // Only the base vector is scaled, which changes the width of the characters but not their
    // height. This comes after the repairs above, because an up vector derived from a scaled base
    // would take the factor too.
    devBase.x *= widthFactor;
    devBase.y *= widthFactor;
    put(r.baseX, devBase.x, r.changeBits, TextBitOrientation);
    put(r.baseY, devBase.y, r.changeBits, TextBitOrientation);
    put(r.upX, devUp.x, r.changeBits, TextBitOrientation);
    put(r.upY, devUp.y, r.changeBits, TextBitOrientation);

    const int32_t path = b.textPath;
    put(r.textPath, path, r.changeBits, TextBitPath);
    // Guards every use of path as an index below; a path outside 0 to 3 is simulated and takes the
    // alignments of path 0.
    const bool knownPath = path >= 0 && path <= 3;
    // The simulation flags are only raised in this function, not lowered.
    if (!knownPath || !L.textPathCaps[path])
        L.simulatePath = 1;

    // Alignment 0 means the normal one, which depends on the path. Path 0 gives horizontal 1 and
    // vertical 4, path 3 gives 2 and 1. The record therefore receives the replaced values and not
    // the 0.
    static const int32_t normalHorizontal[4] = {1, 3, 2, 2};
    static const int32_t normalVertical[4] = {4, 4, 4, 1};
    int32_t horizontal = b.horizontalAlignment;
    int32_t vertical = b.verticalAlignment;
    if (horizontal == 0)
        horizontal = normalHorizontal[knownPath ? path : 0];
    if (vertical == 0)
        vertical = normalVertical[knownPath ? path : 0];
    // The range tests stand first so that an alignment outside the table is simulated and not used
    // as an index.
    if (horizontal < 0 || horizontal > 4 || !L.horizontalAlignCaps[horizontal])
        L.simulateHorizontal = 1;
    if (vertical < 0 || vertical > 6 || !L.verticalAlignCaps[vertical])
        L.simulateVertical = 1;
    put(r.horizontalAlignment, horizontal, r.changeBits, TextBitAlignment);
    put(r.verticalAlignment, vertical, r.changeBits, TextBitAlignment);
    put(r.continuousHorizontal, b.continuousHorizontalAlignment, r.changeBits, TextBitAlignment);
    put(r.continuousVertical, b.continuousVerticalAlignment, r.changeBits, TextBitAlignment);

    put(r.characterSetIndex, b.characterSetIndex, r.changeBits, TextBitCharacterSet);
    put(r.alternateCharacterSetIndex, b.alternateCharacterSetIndex, r.changeBits, TextBitAlternateSet);
    // Called on every text resolution: the record keeps its own copy of the scores, which has to
    // follow the block's list.
    resolveTextScores(r, b);
    put(r.restrictedTextType, b.restrictedTextType, r.changeBits, TextBitRestrictedType);
    put(r.textPathMode, b.textPathMode, r.changeBits, TextBitPathMode);
    put(r.transparency, b.transparency, r.changeBits, TextBitTransparency);
    putAuxiliary(r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits, TextBitAuxiliary);
}

// The fill hook resolves one of the three values; the others point at
// scratch words.
int32_t applyFillHook(int which, int32_t value)
{
    OutputState& os = state();
    auto hook = driverEntry<Slot_fillHook>(os.driver);
    if (!hook)
        return value;
    int32_t scratch[3] = {0, 0, 0};
    // Only the requested word carries a value; the hook sees 0 in the other two, and what it
    // writes there is dropped. resolveFill therefore calls it once each for style, hatch and
    // pattern.
    scratch[which] = value;
    hook(os.driverUser, &scratch[0], &scratch[1], &scratch[2], &os.driverStatus);
    return scratch[which];
}

void resolvePatternSize(FillAttributeRecord& r, const AttributeBlock& b)
{
    const int mode = b.interiorStyleMode;
    // Stays all zero for the scaled mode and for a mode outside the table, so the record then
    // holds a pattern size of 0.
    float size[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (mode >= 0 && mode < WidthModeCount) {
        const VdcValue* slot = b.patternSize[mode];
        if (mode == WidthAbsolute) {
            // The four values are two vectors, x and y of the first and then of the second. They
            // go through the mapping as vectors, so a rotation or skew of the picture reaches the
            // pattern as well.
            const VdcPoint vectors[2] = {{slot[0], slot[1]}, {slot[2], slot[3]}};
            DevicePoint dev[2];
            vdcToDevVectors(2, vectors, dev);
            size[0] = dev[0].x;
            size[1] = dev[0].y;
            size[2] = dev[1].x;
            size[3] = dev[1].y;
        } else if (mode == WidthFractional) {
            // All four values are fractions of the device width, the y components included.
            for (int k = 0; k < 4; ++k)
                size[k] = float(vdcValue(slot[k])) * state().deviceWidth;
        } else if (mode == WidthMillimetres) {
            // Even positions are x components and odd ones y, so k % 2 picks the unit size of the
            // matching axis.
            for (int k = 0; k < 4; ++k)
                size[k] = fromMillimetres(float(vdcValue(slot[k])), k % 2);
        }
    }
    for (int k = 0; k < 4; ++k)
        put(r.patternSize[k], size[k], r.changeBits, FillBitPatternSize);
}

void resolveStages(FillAttributeRecord& r, const AttributeBlock& b)
{
    const int32_t count = b.stageDesignators && b.stageCount > 0 ? b.stageCount : 0;
    // Compares count first and contents after that, so the loop reads the old stages only when
    // both arrays have the same length.
    bool same = count == r.stageCount;
    for (int32_t i = 0; same && i < count; ++i)
        same = r.stages[i] == b.stageDesignators[i];
    if (same)
        return;
    float* copy = nullptr;
    if (count > 0) {
        // The new array is complete before the old one is freed. A failure thus leaves the record
        // usable, and with no change bit raised here.
        copy = static_cast<float*>(kqr_calloc(size_t(count), sizeof(float)));
        if (!copy) {
            char text[80];
            std::snprintf(text, sizeof text, "No memory for interpolated interior stages(%lld)\n",
                          static_cast<long long>(count) * static_cast<long long>(sizeof(float)));
            vrnTrace(text);
            return;   // the old stages stay with their count
        }
        std::memcpy(copy, b.stageDesignators, size_t(count) * sizeof(float));
    }
    // Also reached with a count of 0, where copy is null and the record ends up without stages.
    kqr_free(r.stages);
    r.stages = copy;
    r.stageCount = count;
    r.changeBits |= FillBitInterpolated;
}

// Either every colour is converted into fresh arrays that then replace the
// old ones, or (out of memory) the old arrays stay with their own count.
void rebuildInterpolationColours(FillAttributeRecord& r, const CgmColour* colours, int32_t count)
{
    float* reals = nullptr;
    int32_t* indexes = nullptr;
    if (count > 0) {
        // Four reals for each colour, so colour i occupies positions 4 * i to 4 * i + 3 and has
        // its index at position i of the other array.
        reals = static_cast<float*>(kqr_calloc(size_t(count), 4 * sizeof(float)));
        indexes = static_cast<int32_t*>(kqr_calloc(size_t(count), sizeof(int32_t)));
        // One of the two may have succeeded, so both are released before giving up.
        if (!reals || !indexes) {
            kqr_free(reals);
            kqr_free(indexes);
            vrnTrace("No memory: interpolated interior colors\n");
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            // Each index starts as unknown, as in setUnknownColour. The result of the conversion
            // is not needed, because the change bit is raised below in any case.
            indexes[i] = -1;
            setGSLcolor(&colours[i], &indexes[i], &reals[4 * i]);
        }
    }
    kqr_free(r.interpolationColours);
    kqr_free(r.interpolationIndexes);
    r.interpolationColours = reals;
    r.interpolationIndexes = indexes;
    r.interpolationColourCount = count;
    r.changeBits |= FillBitInterpolated;
}

void resolveInterpolated(FillAttributeRecord& r, const AttributeBlock& b)
{
    // Nothing to do while interpolation is off and was off before. When it is switched off, the
    // styles still differ once, so that change is recorded. The -1 from outInitLayerState also
    // makes the first resolution pass this test.
    if (b.interpolatedStyle == r.interpolatedStyle && b.interpolatedStyle == 0)
        return;
    put(r.interpolatedStyle, b.interpolatedStyle, r.changeBits, FillBitInterpolated);
    for (int k = 0; k < 4; ++k)
        put(r.interpolatedGeometry[k], vdcToDevLength(b.interpolatedGeometry[k]), r.changeBits, FillBitInterpolated);
    resolveStages(r, b);

    const int32_t count = b.interpolationColours && b.interpolationColourCount > 0 ? b.interpolationColourCount : 0;
    // Arrays of another length cannot be compared in place, so they are rebuilt at once; a count
    // of 0 drops them.
    if (count != r.interpolationColourCount) {
        rebuildInterpolationColours(r, b.interpolationColours, count);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // The conversion compares against the stored colour and updates it. The first difference
        // found is enough to rebuild the whole set, after which the remaining colours need no
        // comparison.
        if (setGSLcolor(&b.interpolationColours[i], &r.interpolationIndexes[i], &r.interpolationColours[4 * i])) {
            rebuildInterpolationColours(r, b.interpolationColours, count);
            return;
        }
    }
}

void resolveFill()
{
    const AttributeBlock& b = block();
    FillAttributeRecord& r = layer().fill;
    const FillBundleEntry* e = fillBundle();

    int32_t style = bundled(AsfInteriorStyle) && e ? e->interiorStyle : b.interiorStyle;
    // The record is compared with the value the hook returns, so a style the driver maps to the
    // one already in use raises no bit.
    put(r.interiorStyle, applyFillHook(0, style), r.changeBits, FillBitStyle);
    putColour(bundled(AsfFillColour) && e ? e->colour : b.fillColour, r.colourIndex, r.colour, r.changeBits,
              FillBitColour);
    int32_t hatch = bundled(AsfHatchIndex) && e ? e->hatchIndex : b.hatchIndex;
    put(r.hatchIndex, applyFillHook(1, hatch), r.changeBits, FillBitHatch);
    int32_t pattern = bundled(AsfPatternIndex) && e ? e->patternIndex : b.patternIndex;
    put(r.patternIndex, applyFillHook(2, pattern), r.changeBits, FillBitPattern);

    DevicePoint reference;
    vdcToDevPoints(1, &b.fillReferencePoint, &reference);
    const DevicePoint old{r.referencePoint[0], r.referencePoint[1]};
    // pointsDiffer decides here instead of put, so that x and y are judged together and replaced
    // as a pair.
    if (pointsDiffer(reference, old)) {
        r.referencePoint[0] = reference.x;
        r.referencePoint[1] = reference.y;
        r.changeBits |= FillBitReferencePoint;
    }
    resolvePatternSize(r, b);
    resolveInterpolated(r, b);
    // May make a driver call of its own during this resolution, ahead of the fill record, which
    // resolveGroup sends once resolveFill has returned.
    outTransparentCellColour();
    put(r.transparency, b.transparency, r.changeBits, FillBitTransparency);
    putAuxiliary(r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits, FillBitAuxiliary);
}

void resolveEdge()
{
    OutputState& os = state();
    const AttributeBlock& b = block();
    EdgeAttributeRecord& r = layer().edge;
    const EdgeBundleEntry* e = edgeBundle();

    int32_t type = bundled(AsfEdgeType) && e ? e->edgeType : b.edgeType;
    // Edges use the line type definitions for private types; as in resolveLine, the definition
    // goes out before the hook can change the number.
    sendPrivateDefinition(type);
    type = applyTypeHook<Slot_edgeTypeHook>(type);
    put(r.edgeType, type, r.changeBits, EdgeBitType);

    const FlaggedRange& range = os.device.edgeWidths;
    float device = 0.0f;
    float relative = 0.0f;
    if (bundled(AsfEdgeWidth) && e)
        widthByMode(e->widthMode, e->width, range.nominal, &device, &relative);
    else
        widthByMode(b.edgeWidthMode, modeSlot(b.edgeWidth, b.edgeWidthMode), range.nominal, &device, &relative);
    // Edges have a device range of their own, so the same requested width can end up different for
    // an edge and a line.
    clampToRange(range.minimum, range.maximum, range.nominal, &device, &relative);
    put(r.widthRelative, relative, r.changeBits, EdgeBitWidth);
    put(r.widthDevice, device, r.changeBits, EdgeBitWidth);

    putColour(bundled(AsfEdgeColour) && e ? e->colour : b.edgeColour, r.colourIndex, r.colour, r.changeBits,
              EdgeBitColour);
    // Reduced to 0 or 1, so two different nonzero settings do not count as a change.
    put(r.visibility, uint8_t(b.edgeVisibility != 0), r.changeBits, EdgeBitVisibility);
    put(r.cap, b.edgeCap, r.changeBits, EdgeBitCap);
    put(r.dashCap, b.edgeDashCap, r.changeBits, EdgeBitDashCap);
    put(r.join, b.edgeJoin, r.changeBits, EdgeBitJoin);
    put(r.typeContinuation, b.edgeTypeContinuation, r.changeBits, EdgeBitContinuation);
    put(r.typeInitialOffset, b.edgeTypeInitialOffset, r.changeBits, EdgeBitInitialOffset);
    put(r.mitreLimit, b.mitreLimit, r.changeBits, EdgeBitMitreLimit);
    put(r.transparency, b.transparency, r.changeBits, EdgeBitTransparency);
    putAuxiliary(r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits, EdgeBitAuxiliary);
}

// Symbols have no bundle table here, so every value comes straight from the block. Up is the first
// vector and base the second; unlike text, zero vectors are passed on as they are.
void resolveSymbol()
{
    const AttributeBlock& b = block();
    SymbolAttributeRecord& r = layer().symbol;
    put(r.libraryIndex, b.symbolLibraryIndex, r.changeBits, SymbolBitLibrary);
    putColour(b.symbolColour, r.colourIndex, r.colour, r.changeBits, SymbolBitColour);
    put(r.scaleIndicator, b.symbolSizeScaleIndicator, r.changeBits, SymbolBitSize);
    put(r.height, vdcToDevLength(b.symbolHeight), r.changeBits, SymbolBitSize);
    put(r.width, vdcToDevLength(b.symbolWidth), r.changeBits, SymbolBitSize);
    const VdcPoint vectors[2] = {{b.symbolOrientation[0], b.symbolOrientation[1]},
                                 {b.symbolOrientation[2], b.symbolOrientation[3]}};
    DevicePoint dev[2];
    vdcToDevVectors(2, vectors, dev);
    put(r.upX, dev[0].x, r.changeBits, SymbolBitOrientation);
    put(r.upY, dev[0].y, r.changeBits, SymbolBitOrientation);
    put(r.baseX, dev[1].x, r.changeBits, SymbolBitOrientation);
    put(r.baseY, dev[1].y, r.changeBits, SymbolBitOrientation);
}

// Runs a resolver when its group bit is set; the bit is cleared first.
int resolveGroup(uint32_t groupBit, void (*resolve)(), void (*send)())
{
    OutputState& os = state();
    if (!(os.attributeChangeBits & groupBit))
        return 0;
    // Cleared before the resolver runs, so that a mark set again during resolving or sending is
    // kept for the next call.
    os.attributeChangeBits &= ~groupBit;
    resolve();
    // Called even if the resolver found no difference; sendRecord then returns without troubling
    // the driver.
    send();
    return 1;
}

template <DriverSlot Slot, class Record>
void sendRecord(const Record& record)
{
    OutputState& os = state();
    // Without change bits the driver already has these values. A driver lacking the entry is
    // passed over, and the record stays as it is.
    if (record.changeBits == 0)
        return;
    if (auto call = driverEntry<Slot>(os.driver))
        call(os.driverUser, &record, &os.driverStatus);
}

void setUnknownColour(int32_t& index, float* reals)
{
    // A starting point for the comparisons, not a colour to draw with; the group has to be
    // resolved before its record is of use.
    index = -1;
    for (int k = 0; k < 4; ++k)
        reals[k] = 255.0f;
}
}

void outInitLayerState(OutputLayerState* s)
{
    // Sets every pointer to null and every count and change bit to 0. On a state already in use
    // this would lose the arrays it owns, so outFreeLayerState has to come first there.
    std::memset(s, 0, sizeof *s);
    LineAttributeRecord& l = s->line;
    setUnknownColour(l.colourIndex, l.colour);
    setUnknownColour(l.auxiliaryColourIndex, l.auxiliaryColour);
    // The -1 here and below lies outside the ordinary non-negative values, so the first resolution
    // finds a difference and reports them to the driver.
    l.lineType = l.cap = l.dashCap = l.join = l.typeContinuation = -1;
    l.widthRelative = l.widthDevice = l.typeInitialOffset = l.mitreLimit = -1.0f;
    // A block transparency of 255 equals this start and raises no bit on the first resolution.
    l.transparency = 255;

    MarkerAttributeRecord& m = s->marker;
    setUnknownColour(m.colourIndex, m.colour);
    setUnknownColour(m.auxiliaryColourIndex, m.auxiliaryColour);
    m.markerType = -1;
    m.sizeRelative = m.sizeDevice = -1.0f;
    m.transparency = 255;

    TextAttributeRecord& t = s->text;
    setUnknownColour(t.colourIndex, t.colour);
    setUnknownColour(t.auxiliaryColourIndex, t.auxiliaryColour);
    t.fontIndex = t.precision = t.textPath = t.horizontalAlignment = t.verticalAlignment = -1;
    t.characterSetIndex = t.alternateCharacterSetIndex = t.restrictedTextType = t.textPathMode = -1;
    t.characterExpansion = t.characterSpacing = t.characterHeight = -1.0f;
    t.baseX = t.baseY = t.upX = t.upY = -1.0f;
    t.continuousHorizontal = t.continuousVertical = -1.0f;
    t.transparency = 255;

    FillAttributeRecord& f = s->fill;
    setUnknownColour(f.colourIndex, f.colour);
    setUnknownColour(f.auxiliaryColourIndex, f.auxiliaryColour);
    setUnknownColour(f.transparentCellIndex, f.transparentCellColour);
    // With interpolatedStyle at -1, even a block without interpolation is recorded once, as
    // resolveInterpolated returns early only when both styles are 0.
    f.interiorStyle = f.hatchIndex = f.patternIndex = f.interpolatedStyle = f.transparentCellIndicator = -1;
    for (int k = 0; k < 4; ++k) {
        f.patternSize[k] = -1.0f;
        f.interpolatedGeometry[k] = -1.0f;
    }
    f.referencePoint[0] = f.referencePoint[1] = -1.0f;
    f.transparency = 255;

    EdgeAttributeRecord& e = s->edge;
    setUnknownColour(e.colourIndex, e.colour);
    setUnknownColour(e.auxiliaryColourIndex, e.auxiliaryColour);
    // resolveEdge stores only 0 or 1, so this start differs from either and the first resolution
    // reports the visibility.
    e.visibility = 255;
    e.edgeType = e.cap = e.dashCap = e.join = e.typeContinuation = -1;
    e.widthRelative = e.widthDevice = e.typeInitialOffset = e.mitreLimit = -1.0f;
    e.transparency = 255;

    SymbolAttributeRecord& y = s->symbol;
    setUnknownColour(y.colourIndex, y.colour);
    y.libraryIndex = y.scaleIndicator = -1;
    y.height = y.width = y.baseX = y.baseY = y.upX = y.upY = -1.0f;

    s->clipModes.lineMode = s->clipModes.markerMode = s->clipModes.edgeMode = 255;

    // Until a driver reports its text capabilities, it is taken to render
    // every path and alignment itself.
    std::memset(s->textPathCaps, 1, sizeof s->textPathCaps);
    std::memset(s->horizontalAlignCaps, 1, sizeof s->horizontalAlignCaps);
    std::memset(s->verticalAlignCaps, 1, sizeof s->verticalAlignCaps);
}

// Frees what the records own and resets pointers and counts together, so that no count outlives
// its array. The other attribute values stay, so the state is emptied but not returned to its
// initial form.
void outFreeLayerState(OutputLayerState* s)
{
    kqr_free(s->text.scores);
    s->text.scores = nullptr;
    s->text.scoreCount = 0;
    kqr_free(s->fill.stages);
    s->fill.stages = nullptr;
    s->fill.stageCount = 0;
    kqr_free(s->fill.interpolationColours);
    kqr_free(s->fill.interpolationIndexes);
    s->fill.interpolationColours = nullptr;
    s->fill.interpolationIndexes = nullptr;
    s->fill.interpolationColourCount = 0;
    kqr_free(s->lastClipPolygon);
    s->lastClipPolygon = nullptr;
    s->lastClipPolygonCount = 0;
    // The release service is optional; the figure counts as closed with or without it.
    if (auto release = outputLayerServices()->figureRelease)
        release();
    s->figureOpen = 0;
}

void outAllAttributes()
{
    // Lines come first because resolveLine also writes the mitre limit of the edge record, which
    // the edge group later in this sequence can then send along. Groups not marked as changed are
    // skipped.
    outLineAttributes();
    outMarkerAttributes();
    outTextAttributes();
    outFillAttributes();
    outEdgeAttributes();
    outSymbolAttributes();
}

// Each of these six returns 1 if its group was marked and has been resolved, and 0 if there was
// nothing to do. The result does not tell whether the driver was called.
int outLineAttributes() { return resolveGroup(ChangeLine, resolveLine, outSendLineAttributes); }
int outMarkerAttributes() { return resolveGroup(ChangeMarker, resolveMarker, outSendMarkerAttributes); }
int outTextAttributes() { return resolveGroup(ChangeText, resolveText, outSendTextAttributes); }
int outFillAttributes() { return resolveGroup(ChangeFill, resolveFill, outSendFillAttributes); }
int outEdgeAttributes() { return resolveGroup(ChangeEdge, resolveEdge, outSendEdgeAttributes); }
int outSymbolAttributes() { return resolveGroup(ChangeSymbol, resolveSymbol, outSendSymbolAttributes); }

// These send a record as it stands, without resolving. The set-ups below rely on that: resolving
// at that point could undo the borrowed values.
void outSendLineAttributes() { sendRecord<Slot_lineAttributes>(layer().line); }
void outSendMarkerAttributes() { sendRecord<Slot_markerAttributes>(layer().marker); }
void outSendTextAttributes() { sendRecord<Slot_textAttributes>(layer().text); }
void outSendFillAttributes() { sendRecord<Slot_fillAttributes>(layer().fill); }
void outSendEdgeAttributes() { sendRecord<Slot_edgeAttributes>(layer().edge); }
void outSendSymbolAttributes() { sendRecord<Slot_symbolAttributes>(layer().symbol); }

void outTransparentCellColour()
{
    OutputState& os = state();
    const AttributeBlock& b = block();
    FillAttributeRecord& r = layer().fill;
    putColour(b.transparentCellColour, r.transparentCellIndex, r.transparentCellColour, r.changeBits,
              FillBitTransparentCell);
    // For an indexed colour the index given in the block replaces whatever the conversion stored,
    // so this has to follow putColour.
    if (b.transparentCellColour.kind == ColourIndexed)
        put(r.transparentCellIndex, b.transparentCellColour.component[0].i, r.changeBits, FillBitTransparentCell);
    put(r.transparentCellIndicator, int32_t(b.transparentCellIndicator), r.changeBits, FillBitTransparentCell);
    if (!(r.changeBits & FillBitTransparentCell))
        return;
    if (auto call = driverEntry<Slot_transparentCellColour>(os.driver)) {
        call(os.driverUser, r.transparentCellIndicator, r.transparentCellColour, r.transparentCellIndex,
             &os.driverStatus);
        // The bit is dropped once the dedicated entry has been called. A driver without that entry
        // gets the change with the fill record instead, as the bit then stays set.
        r.changeBits &= ~uint32_t(FillBitTransparentCell);
    }
}

void storeLineWidth(float device, float relative)
{
    const WidthRange& range = state().device.lineWidths;
    // Clamping happens here so that resolved widths and those of the set-ups calling this obey the
    // same device limits.
    clampToRange(range.minimum, range.maximum, range.nominal, &device, &relative);
    LineAttributeRecord& r = layer().line;
    put(r.widthRelative, relative, r.changeBits, LineBitWidth);
    put(r.widthDevice, device, r.changeBits, LineBitWidth);
}

// Each set-up first resolves its own group when that is marked changed, so
// the fields it does not set carry real values, not the unknown start.
void outMarkerLineAttributes()
{
    outLineAttributes();
    OutputState& os = state();
    OutputLayerState& L = layer();
    LineAttributeRecord& r = L.line;
    const MarkerAttributeRecord& m = L.marker;
    const float nominal = os.device.lineWidths.nominal;
    // Simulated markers are drawn with line type 1 whatever the current line type is, so a dashed
    // line setting does not break up the marker.
    put(r.lineType, int32_t(1), r.changeBits, LineBitType);
    copyColour(m.colourIndex, m.colour, r.colourIndex, r.colour, r.changeBits, LineBitColour);
    // The line is 5% of the marker size. In absolute mode it follows the device size, so 40 units
    // give 2. In the other modes it follows the factor: size factor 3 gives 0.15, which is 0.6
    // units at a nominal line width of 4. storeLineWidth then applies the line limits.
    if (effectiveMarkerSizeMode() == WidthAbsolute) {
        const float device = 0.05f * m.sizeDevice;
        storeLineWidth(device, ratio(device, nominal));
    } else {
        const float relative = 0.05f * m.sizeRelative;
        storeLineWidth(relative * nominal, relative);
    }
    copyColour(m.auxiliaryColourIndex, m.auxiliaryColour, r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits,
               LineBitAuxiliary);
    outSendLineAttributes();
    // The line record now holds marker values. The mark makes the next outLineAttributes call
    // resolve the real ones again; without it, later lines would be drawn with the marker's colour
    // and width.
    os.attributeChangeBits |= ChangeLine;
}

void outFillLineAttributes()
{
    outLineAttributes();
    OutputState& os = state();
    OutputLayerState& L = layer();
    LineAttributeRecord& r = L.line;
    const FillAttributeRecord& f = L.fill;
    const WidthRange& range = os.device.lineWidths;
    put(r.lineType, int32_t(1), r.changeBits, LineBitType);
    copyColour(f.colourIndex, f.colour, r.colourIndex, r.colour, r.changeBits, LineBitColour);
    // A hollow interior is outlined with the thinnest line the device has; other styles use the
    // nominal width.
    const float device = f.interiorStyle == StyleHollow ? range.minimum : range.nominal;
    storeLineWidth(device, ratio(device, range.nominal));
    copyColour(f.auxiliaryColourIndex, f.auxiliaryColour, r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits,
               LineBitAuxiliary);
    outSendLineAttributes();
    // As with markers, the real line attributes have to be resolved again after this.
    os.attributeChangeBits |= ChangeLine;
}

void outHollowEdgeAttributes()
{
    // Brings the edge record up to date first; only type, colours and width are overwritten below,
    // while cap, join and visibility keep the edge's own values.
    outEdgeAttributes();
    OutputState& os = state();
    OutputLayerState& L = layer();
    EdgeAttributeRecord& r = L.edge;
    const FillAttributeRecord& f = L.fill;
    const FlaggedRange& range = os.device.edgeWidths;
    put(r.edgeType, int32_t(1), r.changeBits, EdgeBitType);
    copyColour(f.colourIndex, f.colour, r.colourIndex, r.colour, r.changeBits, EdgeBitColour);
    float device = f.interiorStyle == StyleHollow ? range.minimum : range.nominal;
    float relative = ratio(device, range.nominal);
    // Needed here because the edge width is stored directly, without a helper that clamps as
    // storeLineWidth does for lines.
    clampToRange(range.minimum, range.maximum, range.nominal, &device, &relative);
    put(r.widthRelative, relative, r.changeBits, EdgeBitWidth);
    put(r.widthDevice, device, r.changeBits, EdgeBitWidth);
    copyColour(f.auxiliaryColourIndex, f.auxiliaryColour, r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits,
               EdgeBitAuxiliary);
    outSendEdgeAttributes();
    // The edge record is the one borrowed here, so it is the edge group that must be resolved
    // again.
    os.attributeChangeBits |= ChangeEdge;
}

void outEdgeLineAttributes()
{
    outLineAttributes();
    OutputState& os = state();
    OutputLayerState& L = layer();
    LineAttributeRecord& r = L.line;
    const EdgeAttributeRecord& e = L.edge;
    const float nominal = os.device.lineWidths.nominal;
    // Unlike the other set-ups this takes over the real type, as an edge drawn as a line has to
    // keep its dashes, and for the same reason its caps, joins and offsets below.
    put(r.lineType, e.edgeType, r.changeBits, LineBitType);
    bool colourDiffers = r.colourIndex != e.colourIndex;
    for (int k = 0; k < 3; ++k)
        colourDiffers = colourDiffers || r.colour[k] != e.colour[k];
    if (colourDiffers) {
        r.colourIndex = e.colourIndex;
        std::memcpy(r.colour, e.colour, sizeof r.colour);
        r.changeBits |= LineBitColour;
    }
    // Outside absolute mode the edge's factor is applied to the nominal line width, not the
    // nominal edge width. A factor of 2 with a nominal line width of 3 gives 6 units, even where
    // the edge itself was resolved to another device width.
    if (effectiveEdgeWidthMode() != WidthAbsolute)
        storeLineWidth(e.widthRelative * nominal, e.widthRelative);
    else
        storeLineWidth(e.widthDevice, ratio(e.widthDevice, nominal));
    put(r.transparency, e.transparency, r.changeBits, LineBitTransparency);
    put(r.cap, e.cap, r.changeBits, LineBitCap);
    put(r.dashCap, e.dashCap, r.changeBits, LineBitDashCap);
    put(r.join, e.join, r.changeBits, LineBitJoin);
    put(r.typeContinuation, e.typeContinuation, r.changeBits, LineBitContinuation);
    put(r.typeInitialOffset, e.typeInitialOffset, r.changeBits, LineBitInitialOffset);
    put(r.mitreLimit, e.mitreLimit, r.changeBits, LineBitMitreLimit);
    copyColour(e.auxiliaryColourIndex, e.auxiliaryColour, r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits,
               LineBitAuxiliary);
    outSendLineAttributes();
    os.attributeChangeBits |= ChangeLine;
}

void outGlyphLineAttributes()
{
    outLineAttributes();
    OutputState& os = state();
    OutputLayerState& L = layer();
    LineAttributeRecord& r = L.line;
    const TextAttributeRecord& t = L.text;
    copyColour(t.colourIndex, t.colour, r.colourIndex, r.colour, r.changeBits, LineBitColour);
    put(r.lineType, int32_t(1), r.changeBits, LineBitType);
    // The stroke is 4% of the character height, so a height of 50 gives 2 units. Condensed text
    // thins it in proportion, to 1 unit at an expansion of 0.5, while an expansion above 1 does
    // not thicken it.
    float device = 0.04f * t.characterHeight;
    if (t.characterExpansion < 1.0f)
        device *= t.characterExpansion;
    // Stored directly and not through storeLineWidth, so the stroke follows the character size
    // without being held to the device's line range.
    put(r.widthDevice, device, r.changeBits, LineBitWidth);
    put(r.widthRelative, ratio(device, os.device.lineWidths.nominal), r.changeBits, LineBitWidth);
    copyColour(t.auxiliaryColourIndex, t.auxiliaryColour, r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits,
               LineBitAuxiliary);
    outSendLineAttributes();
    os.attributeChangeBits |= ChangeLine;
}

void outGlyphFillAttributes()
{
    outFillAttributes();
    OutputState& os = state();
    OutputLayerState& L = layer();
    FillAttributeRecord& r = L.fill;
    const TextAttributeRecord& t = L.text;
    // Glyph outlines are filled in the text colour; hatch, pattern and the remaining fill values
    // stay in the record but the solid style set next takes their place.
    copyColour(t.colourIndex, t.colour, r.colourIndex, r.colour, r.changeBits, FillBitColour);
    put(r.interiorStyle, int32_t(StyleSolid), r.changeBits, FillBitStyle);
    copyColour(t.auxiliaryColourIndex, t.auxiliaryColour, r.auxiliaryColourIndex, r.auxiliaryColour, r.changeBits,
               FillBitAuxiliary);
    outSendFillAttributes();
    // Makes the next outFillAttributes call restore the real interior style and colours after the
    // glyphs.
    os.attributeChangeBits |= ChangeFill;
}

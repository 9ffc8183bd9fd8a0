/*
 * Decodes one picture-level element per call: rsxpcd switches on the element code, and the
 * function it picks pulls the parameters in file order through the reader table and gives back 0
 * or an error. The modes exist twice. The copies in the interpreter context decide how later
 * parameters are read, and those in the attribute block describe the values stored there. block()
 * is the target of the stores and can be the metafile defaults as well as a picture's own
 * attributes. Suppression is tested after the reading, so a suppressed element still consumes its
 * parameters and still reports short data.
 */
#include "interpreter/elements/picture_descriptor.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/records/output_state.h"

namespace {

InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

// Enumeration kinds of the clear-text keyword rows.
constexpr int KindScalingMode = 21;
constexpr int KindColourSelection = 22;
constexpr int KindLineWidthMode = 23;
constexpr int KindMarkerSizeMode = 24;
constexpr int KindEdgeWidthMode = 25;
constexpr int KindViewportMode = 8;
constexpr int KindViewportForced = 9;
constexpr int KindViewportHorizontal = 10;
constexpr int KindViewportVertical = 11;
constexpr int KindTextPrecision = 26;
constexpr int KindInteriorStyle = 27;
constexpr int KindInteriorStyleMode = 17;
constexpr int KindHatchStyle = 18;
constexpr int KindLocationType = 54;

// Mode 1 has no name here. readWidth reads it as a real, like 2 and 3, while hatchToDevice sends
// it down the same mapping path as absolute.
constexpr int ModeAbsolute = 0;
constexpr int ModeFractional = 2;
constexpr int ModeMillimetres = 3;

// Readers return the number of values they got or a negative error. Here 1 becomes 0, a negative
// code passes through and 0 becomes ErrInsufficientData.
int needOne(int r) { return r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData); }
// The same rule for n values: one point where two were asked for is ErrInsufficientData, not a
// partial success.
int needCount(int r, int n) { return r == n ? 0 : (r < 0 ? r : ErrInsufficientData); }

bool suppressed() { return out().suppressElement != 0; }

// The block the current-block pointer addresses.
AttributeBlock& block()
{
    // With no current block selected the stores fall back to the picture's current attributes, so
    // callers never have to test for null.
    AttributeBlock* b = currentAttrBlock();
    return b ? *b : out().currentAttributes;
}

void report(int id, const intptr_t* values, int count)
{
    if (auto call = driverEntry<Slot_pictureDescriptor>(out().driver)) {
        // The driver's status is dropped, so a refusal by the driver does not fail the element.
        int status = 0;
        call(out().driverUser, id, values, count, &status);
    }
}

void reportValue(int id, int32_t value)
{
    // The driver entry takes an array of pointer-sized words, so the value is widened first. The
    // word lives only as long as this call.
    const intptr_t word = value;
    report(id, &word, 1);
}

// A width, size or length: a real under a mode other than absolute, else
// one VDC value. Reals are kept as real-tagged VDC values.
int readWidth(int mode, VdcValue* value)
{
    // The mode passed in must be the one in force while reading, as it selects the parameter
    // format. With the wrong one the parameters that follow would be taken from the wrong place.
    if (mode != ModeAbsolute) {
        float real = 0.0f;
        const int r = needOne(rd().readReals(1, &real));
        if (r == 0)
            makeRealVdcValue(real, value);
        return r;
    }
    return needCount(rd().readVdcs(1, value), 1);
}

int readColour(CgmColour* colour)
{
    const int r = needOne(rd().readDirectColr(0, colour));
    // The colour is tied to the colour model current at reading time, so its components can still
    // be interpreted after a later model change.
    if (r == 0)
        colour->modelEntry = out().colourModels.current;
    return r;
}

// ---- Modes ----------------------------------------------------------------

int scalingMode()
{
    InterpreterContext& c = ctx();
    int32_t mode = 0;
    int r = needOne(rd().readEnums(KindScalingMode, &mode));
    if (r != 0)
        return r;
    // The factor is always a floating-point real, whatever REAL PRECISION says.
    const int32_t savedFixed = c.element.precision.realFixed;
    // The real reader goes by this field, so it is cleared for this one read.
    c.element.precision.realFixed = 0;
    float factor = 0.0f;
    r = needOne(rd().readReals(1, &factor));
    // Restored before the result is tested; otherwise a failed read would return with the override
    // still on and later reals would be decoded in the wrong format.
    c.element.precision.realFixed = savedFixed;
    if (r != 0)
        return r;
    // Only mode 1 needs a usable factor. The test is written as a negated comparison so that NaN
    // fails it along with zero and negative values. Such an element is dropped without an error,
    // and the earlier mode and factor stay.
    if (mode == 1) {
        uint32_t bits = 0;
        std::memcpy(&bits, &factor, sizeof bits);
        if (!(factor > 0.0f) || bits == 0xFFFFFFFFu)
            return 0;
    } else {
        // Whatever is not 1 is stored as 0, and its factor is kept unchecked.
        mode = 0;
    }
    OutputState& os = out();
    // The current block may be a different one, such as the metafile defaults, so both are
    // written. When they are the same block the second pair of stores changes nothing.
    os.currentAttributes.scalingMode = mode;
    os.currentAttributes.metricScaleFactor = factor;
    block().scalingMode = mode;
    block().metricScaleFactor = factor;
    const intptr_t values[2] = {mode, realWord(factor)};
    report(1, values, 2);
    return 0;
}

int colourSelectionMode()
{
    InterpreterContext& c = ctx();
    int32_t mode = 0;
    const int r = needOne(rd().readEnums(KindColourSelection, &mode));
    if (r != 0)
        return r;
    // Checked before the first store, so a bad value leaves the old mode in force everywhere.
    if (mode != 0 && mode != 1)
        return ErrInvalidEnum;
    // This copy decides how later colours are decoded and must follow even when output is
    // suppressed. The defaults copy is what restorePictureModes brings back for the next picture.
    c.element.colourSelectionMode = mode;
    if (c.inDefaults)
        c.defaultColourSelectionMode = mode;
    // Suppression holds back only the attribute copies, not the reading mode.
    if (!suppressed()) {
        out().currentAttributes.colourSelectionMode = mode;
        block().colourSelectionMode = mode;
    }
    reportValue(2, mode);
    return 0;
}

// LINE WIDTH, MARKER SIZE, EDGE WIDTH and INTERIOR STYLE SPECIFICATION MODE.
int specificationMode(int kind, int32_t SpecificationModes::*mode, int32_t AttributeBlock::*blockMode, int id)
{
    // The member pointers select one field in the context modes, the same field in their defaults
    // copy and one in the block, so the four mode elements share this code.
    InterpreterContext& c = ctx();
    int32_t value = 0;
    const int r = needOne(rd().readEnums(kind, &value));
    if (r != 0)
        return r;
    // The mode indexes the per-mode slots of the block.
    if (value < 0 || value >= WidthModeCount)
        return ErrInvalidEnum;
    // Set whether or not output is suppressed, because readWidth and miihatchdef pick the
    // parameter format from it.
    c.modes.*mode = value;
    if (c.inDefaults)
        c.defaultModes.*mode = value;
    if (!suppressed())
        block().*blockMode = value;
    reportValue(id, value);
    return 0;
}

// ---- Extent and background ------------------------------------------------

int vdcExtent()
{
    OutputState& os = out();
    VdcPoint corners[2];
    const int r = needCount(rd().readPoints(2, corners), 2);
    if (r != 0)
        return r;
    // Cleared as soon as both corners are read, so the mapping also counts as not ready after an
    // extent that the next test drops.
    os.mappingReady = 0;
    const double dx = vdcValue(corners[0].x) - vdcValue(corners[1].x);
    const double dy = vdcValue(corners[0].y) - vdcValue(corners[1].y);
    // An extent without width or height cannot be mapped. Corners (0,0) and (100,0) give dy = 0,
    // and the element is dropped without an error. The absolute values let the corners come in
    // either order, so a mirrored extent is accepted.
    if (std::fabs(dx) <= GeometryTolerance || std::fabs(dy) <= GeometryTolerance)
        return 0;
    AttributeBlock& b = block();
    b.vdcExtent[0] = corners[0];
    b.vdcExtent[1] = corners[1];
    // True while the metafile defaults are being replaced. Only then is the extent marked as
    // explicitly given and the set of VDC-dependent defaults worked out again; a picture's own
    // extent leaves the defaults alone.
    if (&b == &os.defaultAttributes) {
        os.defaultsExtentGiven = 1;
        setVdcDependentDefaults();
    }
    // The clip rectangle follows the extent until one has been given explicitly, which a later
    // extent must not overwrite.
    if (!b.clipRectangleGiven) {
        b.clipRectangle[0] = corners[0];
        b.clipRectangle[1] = corners[1];
    }
    // The same rule for the interpolated geometry, which starts from the second corner.
    if (!b.interpolatedGiven) {
        b.interpolatedGeometry[0] = corners[1].x;
        b.interpolatedGeometry[1] = corners[1].y;
    }
    report(6, nullptr, 0);
    return 0;
}

int backgroundColour()
{
    InterpreterContext& c = ctx();
    OutputState& os = out();
    CgmColour colour{};
    const int32_t savedMode = c.element.colourSelectionMode;
    // The background is always a direct colour, so the selection mode is forced to 1 for this
    // read. It goes back before the error test, or a short element would leave later indexed
    // colours being read as direct ones.
    c.element.colourSelectionMode = 1;
    const int r = readColour(&colour);
    c.element.colourSelectionMode = savedMode;
    if (r != 0)
        return r;
    AttributeBlock& b = block();
    b.backgroundColour = colour;
    b.backgroundGiven = 1;
    os.currentAttributes.backgroundColour = colour;
    os.currentAttributes.backgroundGiven = 1;
    // Index 0 of the colour table is the background, so the table has to change together with the
    // attribute.
    setColrTableEntry(&colour, 0);
    report(7, nullptr, 0);
    return 0;
}

// DEVICE VIEWPORT and its two mode elements: read and ignored.
int deviceViewport()
{
    VdcPoint corners[2];
    // The result still matters although the points are not used: a short element is reported as an
    // error.
    return needCount(rd().readPoints(2, corners), 2);
}

int deviceViewportMode()
{
    int32_t mode = 0;
    float factor = 0.0f;
    int r = needOne(rd().readEnums(KindViewportMode, &mode));
    if (r == 0)
        r = needOne(rd().readReals(1, &factor));
    return r;
}

int deviceViewportMapping()
{
    // The three enumerations have separate keyword rows, so their order here must match the order
    // of the parameters in the element.
    const int kinds[3] = {KindViewportForced, KindViewportHorizontal, KindViewportVertical};
    for (int kind : kinds) {
        int32_t value = 0;
        const int r = needOne(rd().readEnums(kind, &value));
        if (r != 0)
            return r;
    }
    return 0;
}

// ---- Representations ------------------------------------------------------

// Common end of a representation: the group's change bit and the report.
void representationStored(int id, uint32_t changeBit)
{
    out().attributeChangeBits |= changeBit;
    report(id, nullptr, 0);
}

int lineRepresentation()
{
    // Each read runs only if the one before it succeeded, so r holds the first error and no
    // parameter is read from a wrong position. The other representations are built the same way.
    LineBundleEntry e{};
    int r = needOne(rd().readIndexes(&e.bundleIndex));
    if (r == 0)
        r = needOne(rd().readIndexes(&e.lineType));
    if (r == 0)
        r = readWidth(ctx().modes.lineWidth, &e.width);
    if (r == 0)
        r = readColour(&e.colour);
    // With r at 0 an index below 1 returns success: the entry is read in full and then dropped, as
    // bundle indexes start at 1.
    if (r != 0 || e.bundleIndex < 1)
        return r;
    AttributeBlock& b = block();
    // The mode is stored with the width, so a later LINE WIDTH SPECIFICATION MODE does not change
    // the meaning of entries already in the table.
    e.widthMode = uint8_t(b.lineWidthMode);
    representationStored(11, ChangeLine);
    return storeBundle(&e, &b.lineBundles, &b.lineBundleCount);
}

int markerRepresentation()
{
    MarkerBundleEntry e{};
    int r = needOne(rd().readIndexes(&e.bundleIndex));
    if (r == 0)
        r = needOne(rd().readIndexes(&e.markerType));
    // Read under the marker size mode, which is independent of the line width mode. The entry
    // keeps its own copy of the mode below.
    if (r == 0)
        r = readWidth(ctx().modes.markerSize, &e.size);
    if (r == 0)
        r = readColour(&e.colour);
    if (r != 0 || e.bundleIndex < 1)
        return r;
    AttributeBlock& b = block();
    e.sizeMode = uint8_t(b.markerSizeMode);
    representationStored(12, ChangeMarker);
    return storeBundle(&e, &b.markerBundles, &b.markerBundleCount);
}

int textRepresentation()
{
    // No specification mode applies to text: expansion and spacing are plain reals, so the entry
    // carries no mode field to fill in.
    TextBundleEntry e{};
    int r = needOne(rd().readIndexes(&e.bundleIndex));
    if (r == 0)
        r = needOne(rd().readIndexes(&e.fontIndex));
    if (r == 0)
        r = needOne(rd().readEnums(KindTextPrecision, &e.precision));
    if (r == 0)
        r = needOne(rd().readReals(1, &e.expansion));
    if (r == 0)
        r = needOne(rd().readReals(1, &e.spacing));
    if (r == 0)
        r = readColour(&e.colour);
    if (r != 0 || e.bundleIndex < 1)
        return r;
    AttributeBlock& b = block();
    representationStored(13, ChangeText);
    return storeBundle(&e, &b.textBundles, &b.textBundleCount);
}

int fillRepresentation()
{
    // The colour comes between the interior style and the two indexes in the element, and the
    // reads must keep that order.
    FillBundleEntry e{};
    int r = needOne(rd().readIndexes(&e.bundleIndex));
    if (r == 0)
        r = needOne(rd().readEnums(KindInteriorStyle, &e.interiorStyle));
    if (r == 0)
        r = readColour(&e.colour);
    if (r == 0)
        r = needOne(rd().readIndexes(&e.hatchIndex));
    if (r == 0)
        r = needOne(rd().readIndexes(&e.patternIndex));
    if (r != 0 || e.bundleIndex < 1)
        return r;
    AttributeBlock& b = block();
    e.styleMode = uint8_t(b.interiorStyleMode);
    representationStored(14, ChangeFill);
    return storeBundle(&e, &b.fillBundles, &b.fillBundleCount);
}

int edgeRepresentation()
{
    EdgeBundleEntry e{};
    int r = needOne(rd().readIndexes(&e.bundleIndex));
    if (r == 0)
        r = needOne(rd().readIndexes(&e.edgeType));
    // The edge width has its own mode, so edges and lines in one picture can be read in different
    // formats.
    if (r == 0)
        r = readWidth(ctx().modes.edgeWidth, &e.width);
    if (r == 0)
        r = readColour(&e.colour);
    if (r != 0 || e.bundleIndex < 1)
        return r;
    AttributeBlock& b = block();
    e.widthMode = uint8_t(b.edgeWidthMode);
    // The edge group has no change bit of its own here.
    report(15, nullptr, 0);
    return storeBundle(&e, &b.edgeBundles, &b.edgeBundleCount);
}

// ---- Line types, patterns, directories ------------------------------------

int lineAndEdgeTypeDefinition()
{
    int32_t lineType = 0;
    VdcValue repeat{};
    int r = needOne(rd().readIndexes(&lineType));
    // The repeat length is read like a line width, so it depends on the line width mode in force
    // at this point.
    if (r == 0)
        r = readWidth(ctx().modes.lineWidth, &repeat);
    if (r != 0)
        return r;
    int32_t dashes[MaxDashElements];
    int32_t count = 0;
    // Every element is read, so a longer list costs no "too much data"
    // error; only the first ones form the definition.
    for (;;) {
        int32_t dash = 0;
        r = rd().readInts(1, &dash);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        // A list of 120 elements keeps the first 100 and reads past the other 20.
        if (count < MaxDashElements)
            dashes[count++] = dash;
    }
    // Only negative line types are private and may be defined. A definition for zero or a positive
    // type is read and dropped without an error.
    if (lineType >= 0 || suppressed())
        return 0;
    report(17, nullptr, 0);
    storeLineTypeDef(lineType, repeat, count, dashes);
    return 0;
}

// n integers into a new array that grows with the data actually present:
// a count from the file never sizes an allocation by itself.
int readIntArray(int32_t n, int32_t** array)
{
    // Growth in numbers for n = 3000: capacity goes 1024, 2048, then 3000 because 4096 would pass
    // n, and the reads take 1024, 1024 and 952 values. With n at zero or below the loop does not
    // run and the array stays null.
    constexpr int32_t Run = 1024;
    *array = nullptr;
    int32_t* values = nullptr;
    int32_t capacity = 0;
    int32_t done = 0;
    while (done < n) {
        if (done == capacity) {
            // Doubled in 64 bits, because a capacity above 2^30 would overflow an int32_t. The
            // result is capped at n before it is narrowed again.
            const int64_t grown = capacity ? int64_t(capacity) * 2 : Run;
            capacity = int32_t(grown < n ? grown : n);
            if (growArray(size_t(capacity), &values) != 0) {
                kqr_free(values);
                return ErrOutOfMemory;
            }
        }
        const int32_t room = capacity - done;
        const int want = int(room < Run ? room : Run);
        const int r = rd().readInts(want, values + done);
        // A short run counts as a failure. The caller gets either all n values or a null array,
        // never a partly filled one.
        if (r < 0 || r < want) {
            kqr_free(values);
            return r < 0 ? r : ErrInsufficientData;
        }
        done += r;
    }
    *array = values;
    return 0;
}

// The five hatch values in device units by the block's interior style
// mode: start x, y, end x, y, cycle length.
void hatchToDevice(const float* given, const VdcValue* vdc, float* device)
{
    // Expects both forms of the five values: given serves the fractional and millimetre modes, vdc
    // serves the mapping at the end.
    const OutputState& os = out();
    const int mode = block().interiorStyleMode;
    // A fraction is taken of the device width: 0.5 with a device width of 4 becomes 2.
    if (mode == ModeFractional) {
        for (int k = 0; k < 5; ++k)
            device[k] = given[k] * os.deviceWidth;
        return;
    }
    // A zero unit size would divide by zero, so the value is then passed on as read. Otherwise 10
    // with a unit size of 0.25 becomes 40.
    if (mode == ModeMillimetres) {
        const float mx = os.device.workstation.unitSize[0];
        const float my = os.device.workstation.unitSize[1];
        device[0] = mx != 0.0f ? given[0] / mx : given[0];
        device[1] = my != 0.0f ? given[1] / my : given[1];
        device[2] = mx != 0.0f ? given[2] / mx : given[2];
        device[3] = my != 0.0f ? given[3] / my : given[3];
        device[4] = os.deviceWidth != 0.0f ? given[4] / os.deviceWidth : given[4];
        return;
    }
    // Absolute values and those of mode 1 arrive here. The first four pair up as two vectors and
    // the fifth is a plain length.
    const VdcPoint vectors[2] = {{vdc[0], vdc[1]}, {vdc[2], vdc[3]}};
    DevicePoint mapped[2];
    vdcToDevVectors(2, vectors, mapped);
    device[0] = mapped[0].x;
    device[1] = mapped[0].y;
    device[2] = mapped[1].x;
    device[3] = mapped[1].y;
    device[4] = vdcToDevLength(vdc[4]);
}

// Owns both arrays and frees them on every return path of miihatchdef. It must not be copied,
// since both copies would then free the same memory.
struct HatchArrays {
    int32_t* gaps = nullptr;
    int32_t* types = nullptr;
    ~HatchArrays()
    {
        kqr_free(gaps);
        kqr_free(types);
    }
};

}  // namespace

int miihatchdef()
{
    InterpreterContext& c = ctx();
    int32_t index = 0;
    int32_t style = 0;
    int r = needOne(rd().readIndexes(&index));
    if (r == 0)
        r = needOne(rd().readEnums(KindHatchStyle, &style));
    if (r != 0)
        return r;
    // Both forms are filled whichever one is read, because the choice between them is made only
    // later, in hatchToDevice.
    float given[5] = {};
    VdcValue vdc[5] = {};
    if (c.modes.interiorStyle != ModeAbsolute) {
        r = needCount(rd().readReals(5, given), 5);
        for (int k = 0; k < 5; ++k)
            makeRealVdcValue(given[k], &vdc[k]);
    } else {
        r = needCount(rd().readVdcs(5, vdc), 5);
        for (int k = 0; k < 5; ++k)
            given[k] = float(vdcValue(vdc[k]));
    }
    int32_t lines = 0;
    if (r == 0)
        r = needOne(rd().readInts(1, &lines));
    if (r != 0)
        return r;
    HatchArrays arrays;
    // All gaps come before all types in the element, so the first array must be read completely
    // before the second. A count of zero or less leaves both arrays null and reaches the driver as
    // 0.
    if (lines > 0) {
        r = readIntArray(lines, &arrays.gaps);
        if (r == 0)
            r = readIntArray(lines, &arrays.types);
        if (r != 0)
            return r;
    } else {
        lines = 0;
    }
    // Tested after the whole element has been read, so bad data is reported even when there is no
    // driver entry to call.
    auto call = driverEntry<Slot_hatchStyleDefinition>(out().driver);
    if (!call || suppressed())
        return 0;
    // Must stay ahead of the conversion, which works with the mapping made when the background and
    // modes are sent.
    sendBackgroundAndModes();
    float device[5];
    hatchToDevice(given, vdc, device);
    int status = 0;
    // The arrays are freed when this function returns, so the driver may use them only during the
    // call.
    call(out().driverUser, index, style, device[0], device[1], device[2], device[3], device[4], lines, arrays.gaps,
         arrays.types, &status);
    return 0;
}

int miigpatdef()
{
    int32_t index = 0;
    int32_t segment = 0;
    VdcPoint corners[2];
    int r = needOne(rd().readIndexes(&index));
    if (r == 0)
        r = needOne(rd().readName(&segment));
    if (r == 0)
        r = needCount(rd().readPoints(2, corners), 2);
    if (r != 0)
        return r;
    auto call = driverEntry<Slot_geometricPatternDefinition>(out().driver);
    if (!call || suppressed())
        return 0;
    sendBackgroundAndModes();
    // The corners are positions and are converted as points, unlike the hatch vectors. As in
    // miihatchdef, the background and modes go first.
    DevicePoint device[2];
    vdcToDevPoints(2, corners, device);
    int status = 0;
    call(out().driverUser, index, segment, device, &status);
    return 0;
}

namespace {
int applicationStructureDirectory()
{
    int32_t type = 0;
    int r = needOne(rd().readEnums(KindLocationType, &type));
    if (r != 0)
        return r;
    // The location type fixes the size of each location: 16 bits for type 1, 32 for type 2 and 8
    // for the others.
    const int width = type == 1 ? 16 : (type == 2 ? 32 : 8);
    for (;;) {
        int32_t length = 0;
        char* text = nullptr;
        // The element is a run of pairs without a count. End of data in front of an identifier
        // gives 0 and ends the list normally, whereas an identifier with no location after it is
        // an error. Nothing of the directory is kept.
        r = rd().readString(DescriptorTextChunk, &length, &text, -1);
        kqr_free(text);
        if (r <= 0)
            return r;
        uint32_t location = 0;
        r = needOne(rd().readUintsPrec(width, &location));
        if (r != 0)
            return r;
    }
}
}  // namespace

void resetPictureModes()
{
    InterpreterContext& c = ctx();
    // The initialiser depends on the member order of SpecificationModes: the three width and size
    // modes first, the interior style last.
    const SpecificationModes standard{1, 1, 1, 0};
    c.modes = standard;
    c.defaultModes = standard;
    c.defaultColourSelectionMode = 0;
    c.element.colourSelectionMode = 0;
}

void restorePictureModes()
{
    // Undoes what the previous picture set. If the defaults hold line width mode 0 and a picture
    // changes it to 2, the next picture starts at 0 again. Only the context's reading modes are
    // handled here, not those in the attribute blocks.
    InterpreterContext& c = ctx();
    c.modes = c.defaultModes;
    c.element.colourSelectionMode = c.defaultColourSelectionMode;
}

void rsxpcd(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_SCALEMODE:
        r = scalingMode();
        break;
    case EC_COLRMODE:
        r = colourSelectionMode();
        break;
    case EC_LINEWIDTHMODE:
        // The last argument is the number under which the driver receives the report, not an
        // element code.
        r = specificationMode(KindLineWidthMode, &SpecificationModes::lineWidth, &AttributeBlock::lineWidthMode, 3);
        break;
    case EC_MARKERSIZEMODE:
        r = specificationMode(KindMarkerSizeMode, &SpecificationModes::markerSize, &AttributeBlock::markerSizeMode, 4);
        break;
    case EC_EDGEWIDTHMODE:
        r = specificationMode(KindEdgeWidthMode, &SpecificationModes::edgeWidth, &AttributeBlock::edgeWidthMode, 5);
        break;
    case EC_VDCEXT:
        r = vdcExtent();
        break;
    case EC_BACKCOLR:
        r = backgroundColour();
        break;
    case EC_DEVVP:
        r = deviceViewport();
        break;
    case EC_DEVVPMODE:
        r = deviceViewportMode();
        break;
    case EC_DEVVPMAP:
        r = deviceViewportMapping();
        break;
    case EC_LINEREP:
        r = lineRepresentation();
        break;
    case EC_MARKERREP:
        r = markerRepresentation();
        break;
    case EC_TEXTREP:
        r = textRepresentation();
        break;
    case EC_FILLREP:
        r = fillRepresentation();
        break;
    case EC_EDGEREP:
        r = edgeRepresentation();
        break;
    case EC_INTSTYLEMODE:
        r = specificationMode(KindInteriorStyleMode, &SpecificationModes::interiorStyle,
                              &AttributeBlock::interiorStyleMode, 16);
        break;
    case EC_LINEEDGETYPEDEF:
        r = lineAndEdgeTypeDefinition();
        break;
    case EC_HATCHSTYLEDEF:
        r = miihatchdef();
        break;
    case EC_GEOPATDEF:
        r = miigpatdef();
        break;
    case EC_APSDIR:
        r = applicationStructureDirectory();
        break;
    default:
        r = ErrUnrecognizedElement;
        break;
    }
    // Written only on failure, so the caller has to set *result to 0 before the call.
    if (r != 0)
        *result = r;
}

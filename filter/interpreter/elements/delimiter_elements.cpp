/*
 * Handles the delimiter elements, which open and close the metafile, pictures, figures, regions,
 * tile arrays, application structures and segments. The dispatcher rsxdlm picks a branch by
 * element code; the branch reads any parameters, tells the driver through its optional entries and
 * updates the shared output state. Attribute blocks follow this nesting: the defaults are copied
 * to the current block when a picture begins, and the current block to the body-start block when
 * its body begins. The end elements release what was built up inside, so their order against the
 * driver calls matters.
 */
#include "interpreter/elements/delimiter_elements.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "interpreter/elements/segment_elements.h"
#include "interpreter/elements/segment_tables.h"
#include "interpreter/readers/character_input.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/elements/control_elements.h"
#include "interpreter/records/device_description.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/errors.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/elements/escape_elements.h"
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/records/output_state.h"
#include "interpreter/elements/picture_descriptor.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "output/pipeline/effective_attributes.h"
#include "output/pipeline/primitives.h"
#include "output/raster/cell_array.h"
#include "output/raster/tiles.h"
#include "interpreter/elements/text_elements.h"
#include "output/structures/aps_tree.h"

namespace {
InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }

// The driver tells the delimiters apart by this code: 1 and 2 for the metafile, 3 to 5 for the
// picture, its body and its end, 6 to 9 for the compound elements. The name is null where the
// element has none, and the status is not passed on.
void delimiter(int code, const char* name)
{
    if (auto call = outputDriverEntry<Slot_delimiter>()) {
        int status = 0;
        call(out().driverUser, code, name, &status);
    }
}

void bracket(int phase, int kind)
{
    if (auto call = outputDriverEntry<Slot_bracket>()) {
        int status = 0;
        call(out().driverUser, ctx().elementCounter, phase, ctx().element.code, kind, &status);
    }
}

template <DriverSlot Slot>
void plain()
{
    if (auto call = outputDriverEntry<Slot>()) {
        int status = 0;
        call(out().driverUser, &status);
    }
}

// Reads a name parameter chunk by chunk; each chunk reaches the driver as a
// zero-terminated text. 0, -12 when the string is absent, or a read error.
int readNameChunks(int code, bool setsCodingMode)
{
    // A return of 2 means more chunks follow, and any other positive value marks the last one. A
    // name in three chunks gives three delimiter calls with the same code.
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* text = nullptr;
        int r = ctx().readers->readString(PictureNameChunk, &length, &text, chunk);
        if (r <= 0) {
            kqr_free(text);
            if (r < 0)
                return r;
            // Running out is an error on the first chunk only; after that the name has simply
            // ended.
            return chunk == 0 ? ErrStringMissing : 0;
        }
        if (length < 0)
            length = 0;
        // The reader gives a length rather than a terminated string, so the chunk is copied with
        // one byte more for the zero. An empty chunk still reaches the driver as an empty text.
        auto* name = static_cast<char*>(kqr_malloc(size_t(length) + 1));
        if (!name) {
            kqr_free(text);
            return ErrOutOfMemory;
        }
        if (length > 0 && text)
            std::memcpy(name, text, size_t(length));
        name[length] = '\0';
        if (setsCodingMode) {
            int mode = 0;
            if (chunk == 0 && length >= 4 && std::memcmp(name, "\x1B%/L", 4) == 0)
                mode = 2;
            else if (chunk == 0 && length >= 4 && std::memcmp(name, "\x1B%/I", 4) == 0)
                mode = 1;
            ctx().stringCodingMode = mode;
        }
        delimiter(code, name);
        kqr_free(name);
        kqr_free(text);
        if (r != 2)
            return 0;
    }
}

// An identifier or type of BEGIN APPLICATION STRUCTURE in one piece; with
// two-byte coding the low byte of each character is kept.
int readApsString(char** text, int32_t* length)
{
    // Passing -1 in place of a chunk number asks for the whole string at once. The buffer goes to
    // the caller, who frees it even when this returns an error.
    int r = ctx().readers->readString(PictureNameChunk, length, text, -1);
    if (r <= 0)
        return r < 0 ? r : ErrStringMissing;
    if (ctx().stringCodingMode == 2)
        narrowTwoByteText(*text, length);
    return 0;
}

void beginApplicationStructure()
{
    char* id = nullptr;
    char* type = nullptr;
    int32_t idLength = 0;
    int32_t typeLength = 0;
    int32_t inheritance = 0;
    // The parameters come in the order identifier, type, inheritance. The first failure stops the
    // reading, and then neither the driver nor the structure tree hears of the element.
    int r = readApsString(&id, &idLength);
    if (r == 0)
        r = readApsString(&type, &typeLength);
    if (r == 0) {
        int got = ctx().readers->readEnums(53, &inheritance);
        if (got < 0)
            r = got;
        else if (got == 0)
            r = ErrInsufficientData;
    }
    if (r != 0) {
        ctx().elementError = r;
    } else {
        // The driver is given an empty string in place of a null pointer, while outApsBegin
        // receives the pointers as they are.
        if (auto call = outputDriverEntry<Slot_beginAps>()) {
            int status = 0;
            call(out().driverUser, id ? id : "", idLength, type ? type : "", typeLength, inheritance, &status);
        }
        outApsBegin(id, idLength, type, typeLength, inheritance);
    }
    // Both texts are freed once the calls return, so a callee that needs them longer has to copy
    // them.
    kqr_free(id);
    kqr_free(type);
}

// A figure the driver does not take is collected by the output layer.
void beginFigure()
{
    OutputState& os = out();
    // The attributes go out before the begin call, so that the driver has the line, fill and edge
    // settings when the figure opens.
    bracket(BracketBegin, BracketFigure);
    outLineAttributes();
    outFillAttributes();
    outEdgeAttributes();
    if (auto call = outputDriverEntry<Slot_beginFigure>()) {
        int status = 0;
        call(os.driverUser, &os.outputLayer->fill, &os.outputLayer->edge, &status);
    }
    // The output layer collects only if the element left the interpreter in the figure state, and
    // then only if the device reports no figure support or an override takes figures away from the
    // driver.
    const bool collect =
        ctx().minorState == MinorFigure && (os.device.figureSupport[0] == 0 || (os.driverOverrideBits & OverrideFigures));
    if (collect)
        if (auto figure = outputLayerServices()->figure) {
            int status = 0;
            figure(0, nullptr, 0, &status);
        }
}

void endFigure()
{
    OutputState& os = out();
    bracket(BracketEnd, BracketFigure);
    plain<Slot_endFigure>();
    // The driver has had its end call by now. The rest applies only when beginFigure started a
    // collection, which figureOpen records.
    if (!os.outputLayer->figureOpen)
        return;
    if (auto figure = outputLayerServices()->figure) {
        // The closing steps 1 and 3 run in this order and report into the shared driver status,
        // unlike the opening step, whose status is dropped.
        figure(1, nullptr, 0, &os.driverStatus);
        figure(3, nullptr, 0, &os.driverStatus);
    }
}

void protectionRegion(bool begin)
{
    if (begin) {
        int32_t index = 0;
        // The index is read before the suppression test, so a missing or bad index is recorded
        // even when the element is not carried out.
        int got = ctx().readers->readIndexes(&index);
        if (got <= 0) {
            ctx().elementError = got < 0 ? got : ErrInsufficientData;
            return;
        }
        if (out().suppressElement)
            return;
        bracket(BracketBegin, BracketProtectionRegion);
        outAllAttributes();
        if (auto call = outputDriverEntry<Slot_beginProtectionRegion>()) {
            int status = 0;
            call(out().driverUser, index, &status);
        }
        return;
    }
    if (out().suppressElement)
        return;
    bracket(BracketEnd, BracketProtectionRegion);
    plain<Slot_endProtectionRegion>();
}
}

void beginPictureStart()
{
    InterpreterContext& c = ctx();
    // Undoes what the previous picture may have changed, so each picture starts from the
    // metafile's precision, VDC declaration and modes.
    c.element.precision = c.metafilePrecision;
    c.declaredVdc = c.defaultDeclaredVdc;
    restorePictureModes();
    OutputState& os = out();
    // Attribute changes must land in the current block from here on, so the pointer is set back
    // before that block is filled from the defaults.
    os.currentBlock = &os.currentAttributes;
    os.outputLayer->dashElements = 0;
    os.segmentBytesReplayed = 0;
    os.segmentReplays = 0;
    int r = copyAttrBlock(&os.defaultAttributes, &os.currentAttributes);
    // A failed copy is only recorded; rsxdlm still goes on to read the picture name.
    if (r != 0)
        c.elementError = r;
}

// Sends code 3, the same as BEGIN PICTURE, for a caller that already holds the name as one
// terminated string.
void notifyPictureName(const char* name) { delimiter(3, name); }

namespace {

// The reciprocal of a cell's device length along a VDC unit vector; a VDC
// size of 0 counts as 1.
float reciprocalCellSize(float size, int ux, int uy)
{
    if (size == 0)
        size = 1;
    // With a size of 2 along x and a mapping of 5 device units per VDC unit, the vector is (10, 0)
    // and the result 0.1. A cell that maps to no length gives 0 instead of a division by zero.
    VdcPoint v{};
    makeRealVdcPoint(float(ux) * size, float(uy) * size, &v);
    DevicePoint d{};
    vdcToDevVectors(1, &v, &d);
    const double length = std::sqrt(double(d.x) * d.x + double(d.y) * d.y);
    return length > 0 ? float(1.0 / length) : 0.0f;
}

// BEGIN TILE ARRAY: position; cell path and line progression directions;
// tiles and cells per tile in path and line direction; cell sizes; image
// offsets; cells of the image in path and line direction.
int beginTileArray(bool suppressed)
{
    const ReaderTable& rd = *ctx().readers;
    VdcPoint position{};
    int32_t path = 0, line = 0;
    int32_t counts[4] = {};
    float sizes[2] = {};
    int32_t image[4] = {};
    int failure = 0;
    // Keeps the first failure and ignores later ones. A count other than 1 becomes insufficient
    // data unless it is a negative reader error.
    auto need = [&](int r) {
        if (failure == 0 && r != 1)
            failure = r < 0 ? r : ErrInsufficientData;
        return failure == 0;
    };
    if (need(rd.readPoints(1, &position)) && need(rd.readEnums(6, &path)) && need(rd.readEnums(7, &line))) {
        for (int i = 0; i < 4 && need(rd.readInts(1, &counts[i])); ++i) {
        }
        // The failure test has to stand before the read: the argument of need is evaluated first,
        // so without it one more value would be taken from the data after an error.
        for (int i = 0; i < 2 && failure == 0 && need(rd.readReals(1, &sizes[i])); ++i) {
        }
        for (int i = 0; i < 4 && failure == 0 && need(rd.readInts(1, &image[i])); ++i) {
        }
    }
    // The image starts inside the first tile: a negative offset would place
    // cells before the tile's data.
    if (failure == 0 && (image[0] < 0 || image[1] < 0))
        failure = ErrIllegalData;
    // A broken descriptor opens no array; the element still closes the state.
    if (failure != 0) {
        // The error goes to the context while the function still returns 0, so the handler's own
        // result stays clear.
        ctx().elementError = failure;
        return 0;
    }
    // Tested after the parameters are read and checked, so a suppressed array still reports bad
    // data but leaves the tile state alone.
    if (suppressed)
        return 0;
    OutputState& os = out();
    TileArrayDescriptor a{};
    DevicePoint at{};
    vdcToDevPoints(1, &position, &at);
    a.x = at.x;
    a.y = at.y;
    a.pathDirection = path;
    // Direction values of 90 and 270 are turned into 0 and 1; other values pass through unchanged.
    a.lineDirection = line == 270 ? 1 : line == 90 ? 0 : line;
    a.tilesInPath = counts[0];
    a.tilesInLine = counts[1];
    a.cellsPerTilePath = counts[2];
    a.cellsPerTileLine = counts[3];
    // Paths 0 and 2 run along the x axis, the others along y, and the line direction always takes
    // the other axis.
    const bool alongX = path == 0 || path == 2;
    // The sizes are stored as cells per device unit, not as lengths. The sign is dropped because
    // the two direction fields carry the orientation.
    a.cellSizePath = reciprocalCellSize(std::fabs(sizes[0]), alongX ? 1 : 0, alongX ? 0 : 1);
    a.cellSizeLine = reciprocalCellSize(std::fabs(sizes[1]), alongX ? 0 : 1, alongX ? 1 : 0);
    a.offsetPath = image[0];
    a.offsetLine = image[1];
    a.cellsInPath = image[2];
    a.cellsInLine = image[3];

    TileArrayState* tiles = tileArrayState();
    // The previous array's data goes first, and only then is the new descriptor kept; the other
    // way round the new one would be freed as well.
    outTileDescriptor(TileFreeAll, nullptr);
    outTileDescriptor(TileKeepArray, &a);
    tiles->open = 1;
    tiles->tileNumber = 0;
    tiles->forDriver = 0;
    auto call = outputDriverEntry<Slot_beginTileArray>();
    // The driver is asked only if the device has some capability and filled shapes are not
    // overridden. It takes the array by returning 0; in all other cases forDriver stays 0.
    if (call && os.device.capabilityWord != 0 && !(os.driverOverrideBits & OverrideFilledShapes)) {
        int status = 0;
        tiles->forDriver = call(os.driverUser, &a, &status) == 0 ? 1 : 0;
    }
    if (os.apsCapture && cellArrayServices()->apsRegion) {
        TilePlacement first{}, last{};
        const int32_t count = a.tilesInPath * a.tilesInLine;
        // The region runs from corner 0 of the first tile to corner 2 of the last. With 3 by 2
        // tiles these are tiles 0 and 5. No tiles, or a tile whose geometry fails, means no region
        // is reported.
        if (count > 0 && outTileGeometry(a, 0, &first) == 0 && outTileGeometry(a, count - 1, &last) == 0) {
            const DevicePoint outline[2] = {first.corners[0], last.corners[2]};
            cellArrayServices()->apsRegion(outline, 2, 1);
        }
    }
    return 0;
}

void endTileArray()
{
    plain<Slot_endTileArray>();
    // The tile count stays readable until the next array.
    TileArrayState* tiles = tileArrayState();
    // The driver's end call comes before this, so the descriptor still exists while the driver
    // finishes.
    outTileDescriptor(TileFreeAll, nullptr);
    tiles->open = 0;
    tiles->forDriver = 0;
}

}  // namespace

void rsxdlm(int* result)
{
    InterpreterContext& c = ctx();
    OutputState& os = out();
    bool suppressed = os.suppressElement != 0;
    switch (c.element.code) {
    case EC_NOOP:
        // This element is accepted in the binary encoding only; elsewhere the code counts as
        // unrecognized.
        if (c.encoding != EncodingBinary)
            *result = ErrUnrecognizedElement;
        break;
    case EC_BEGMF: {
        if (c.encoding == EncodingCharacter) {
            // In the character encoding these declarations stand in front of the metafile name, so
            // they must be taken from the input before the name is read.
            const int declared = readSubstitutionDeclarations();
            if (declared != 0) {
                vrnError(declared);
                *result = -1;
                break;
            }
        }
        // Descriptor state and attribute defaults are set up before the name is read. If the
        // set-up fails, the name is not read and the driver gets no begin call.
        resetDescriptorState();
        int start = beginMetafileAttributes();
        *result = start != 0 ? start : readNameChunks(1, true);
        break;
    }
    case EC_ENDMF:
        delimiter(2, nullptr);
        // What lasts for the whole metafile is released here, after the driver has been told of
        // the end. The default attributes must live this long because every BEGIN PICTURE copies
        // them.
        freeDescriptorSegments();
        freeAttrBlock(&os.bodyStartAttributes);
        freeAttrBlock(&os.defaultAttributes);
        break;
    case EC_BEGPIC:
        beginPictureStart();
        *result = readNameChunks(3, false);
        break;
    case EC_BEGPICBODY:
        delimiter(4, nullptr);
        sendBackgroundAndModes();
        // Done for the first picture body only, since END PICTURE does not clear the flag. Segment
        // support is copied after the set-up call so that it reflects what that call left.
        if (!os.deviceSetUpDone) {
            setupDeviceDescription();
            os.driverKeepsSegments = os.device.segmentSupport;
            os.deviceSetUpDone = 1;
        }
        bracket(BracketBegin, BracketPictureBody);
        os.pictureBody = 1;
        {
            int status = 0;
            drawBackground(1, &status);
        }
        outClipArea(1);
        {
            // Taken last, so the copy holds the attributes exactly as they stand when the body
            // starts. END PICTURE frees it.
            int r = copyAttrBlock(&os.currentAttributes, &os.bodyStartAttributes);
            if (r != 0)
                *result = r;
        }
        break;
    case EC_ENDPIC:
        // The driver hears of the end before any picture data is released, so its calls still find
        // the segments, text and structures in place.
        bracket(BracketEnd, BracketPictureBody);
        delimiter(5, nullptr);
        if (auto call = outputDriverEntry<Slot_endPicture>()) {
            int status = 0;
            call(os.driverUser, 1, -1, &status);
        }
        {
            int status = 0;
            drawBackground(0, &status);
        }
        // Everything gathered for this picture is released here, so nothing carries over into the
        // next one. The default block is left alone for the next BEGIN PICTURE.
        freeBodySegments();
        if (auto freeQueuedText = textLayerEntries()->freeQueuedText)
            freeQueuedText();
        outApsFreeTree();
        freePatternEntries();
        freePrimContexts();
        freeAttrBlock(&os.bodyStartAttributes);
        freeDeviceMatrixStack();
        // Clearing these flags marks the mapping as not ready and the body as closed until the
        // next picture sets them up again.
        os.mappingReady = 0;
        os.pictureBody = 0;
        break;
    case EC_BEGFIGURE:
    case EC_ENDFIGURE:
        if (suppressed)
            break;
        if (c.element.code == EC_BEGFIGURE)
            beginFigure();
        else
            endFigure();
        break;
    case EC_BEGPROTREGION:
    case EC_ENDPROTREGION:
        // Suppression is tested inside the function, because the region index has to be read in
        // any case.
        protectionRegion(c.element.code == EC_BEGPROTREGION);
        break;
    case EC_BEGCOMPOLINE:
    case EC_ENDCOMPOLINE:
    case EC_BEGCOMPOTEXTPATH:
    case EC_ENDCOMPOTEXTPATH: {
        if (suppressed)
            break;
        // Relies on the compound line codes being lower than the compound text path codes.
        bool line = c.element.code <= EC_ENDCOMPOLINE;
        bool begin = c.element.code == EC_BEGCOMPOLINE || c.element.code == EC_BEGCOMPOTEXTPATH;
        bracket(begin ? BracketBegin : BracketEnd, line ? BracketCompoundLine : BracketCompoundTextPath);
        delimiter(line ? (begin ? 6 : 7) : (begin ? 8 : 9), nullptr);
        break;
    }
    case EC_BEGTILEARRAY:
        *result = beginTileArray(suppressed);
        break;
    case EC_ENDTILEARRAY:
        if (!suppressed)
            endTileArray();
        break;
    case EC_BEGAPS:
        beginApplicationStructure();
        break;
    case EC_BEGAPSBODY:
        if (!suppressed)
            if (auto call = outputDriverEntry<Slot_beginApsBody>())
                call(os.driverUser);
        break;
    case EC_ENDAPS:
        // Neither begin nor end of a structure is held back by suppression, unlike the structure
        // body above, so the tree sees both.
        if (auto call = outputDriverEntry<Slot_endAps>())
            call(os.driverUser);
        outApsEnd();
        break;
    case EC_BEGSEG:
        *result = beginSegmentElement();
        break;
    case EC_ENDSEG:
        *result = endSegmentElement();
        break;
    default:
        // Reached only if a code that does not belong to this class is dispatched here; the result
        // of 1 is not one of the error constants.
        consoleMessage("rsxdlm: invalid opcode\n");
        *result = 1;
        break;
    }
}

/*
 * Handles segments in one of two ways, chosen by driverKeepsSegments: the driver is told of each
 * step, or the segment's bytes are recorded and every copy in a picture runs them through the
 * element loop again. miicpseg prepares a private attribute block and the copy state, and
 * replaySegment swaps the input and the interpreter state and runs the loop, which can come back
 * to miicpseg for nested copies. Whatever a replay changes must therefore be saved and put back at
 * each level. Several elements act differently during a replay, which they recognise by
 * replayDepth.
 */
#include "interpreter/elements/segment_elements.h"

#include <cstdio>
#include <initializer_list>

#include "interpreter/elements/segment_tables.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/readers/input.h"
#include "interpreter/readers/segment_recording.h"
#include "interpreter/records/console.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"

namespace {
InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

constexpr int KindYesNo = 46;
constexpr int KindInheritance = 51;
constexpr int KindClipInheritance = 48;
constexpr int KindHighlighting = 49;
constexpr int MaxDesignators = 180;

constexpr CgmMatrix IdentityTransformation = {{1.0f, 0.0f, 0.0f, 1.0f}, {{VdcInteger, {0}}, {VdcInteger, {0}}}};

bool suppressed() { return out().suppressElement != 0; }
// The depth counts nested copies, so this holds at every level of nesting.
bool replaying() { return out().segmentCopy.replayDepth > 0; }

void bracket(int phase)
{
    if (auto call = outputDriverEntry<Slot_bracket>()) {
        int status = 0;
        call(out().driverUser, ctx().elementCounter, phase, ctx().element.code, BracketSegment, &status);
    }
}

// The 2 by 2 part as read, the translation in device units.
void deviceMatrix(const CgmMatrix& m, float* device)
{
    for (int i = 0; i < 4; ++i)
        device[i] = m.m[i];
    device[4] = vdcToDevLength(m.t[0]);
    device[5] = vdcToDevLength(m.t[1]);
}

int readOne(int r) { return r == 1 ? 0 : (r < 0 ? r : ErrInsufficientData); }

// The members a group designator sets with it.
void setGroup(int32_t* flags, int group, int32_t value)
{
    // Both ends are included: range(5, 9) sets five flags.
    auto range = [&](int first, int last) {
        for (int d = first; d <= last; ++d)
            flags[d] = value;
    };
    auto list = [&](std::initializer_list<int> members) {
        for (int d : members)
            flags[d] = value;
    };
    // Sets the members only; the caller sets the flag of the designator itself. Designator 36 sets
    // 5 to 9, for example, while one that names no group changes nothing here. The widest groups
    // also cover the flags of smaller groups.
    switch (group) {
    case 35: list({0, 1, 2, 3, 4, 71, 72, 73, 74}); break;
    case 36: range(5, 9); break;
    case 37: range(10, 16); list({75, 76}); break;
    case 38: range(17, 19); break;
    case 39: range(20, 24); list({77}); break;
    case 40: range(25, 30); range(78, 81); break;
    case 41: list({31, 52}); break;
    case 42: list({33, 34, 70}); break;
    case 44: range(0, 45); range(70, 86); break;
    case 45: range(0, 86); break;
    case 64: range(46, 48); break;
    case 65: range(49, 51); break;
    case 66: range(52, 56); break;
    case 67: range(57, 60); break;
    case 68: range(61, 63); break;
    case 69: range(46, 69); break;
    case 86: range(82, 85); break;
    default: break;
    }
}

void miiinhfilter(const int32_t* designators, int count, int32_t setting)
{
    if (suppressed())
        return;
    OutputState& os = out();
    const bool replay = replaying();
    // Outside a replay a setting of 0 is stored as 2, inside one as 0; any other setting is stored
    // as 1. The value 2 thus marks a choice made outside the copied segment.
    const int32_t v = setting != 0 ? 1 : (replay ? 0 : 2);
    // During a copy this is the private block made by miicpseg, so flags set by the segment
    // disappear when the copy ends.
    int32_t* flags = currentAttrBlock()->inheritanceFlags;
    for (int i = 0; i < count; ++i) {
        const int32_t d = designators[i];
        // The flags cover designators 0..86 only.
        if (d < 0 || d >= InheritanceFlagCount)
            continue;
        // A designator marked from outside keeps its flag, so a filter inside the copied segment
        // cannot override it.
        if (replay && (flags[d] & 2))
            continue;
        flags[d] = v;
        setGroup(flags, d, v);
    }
    // The driver gets the designator list as read, including values skipped above, and the stored
    // form of the setting instead of the raw one.
    if (auto call = outputDriverEntry<Slot_inheritanceFilter>())
        call(os.driverUser, designators, count, v);
}

int inheritanceFilter()
{
    int32_t values[MaxDesignators];
    int count = 0;
    // The element has no count, and the last value is recognised as the setting only when the data
    // ends. All values are therefore read with the same enumeration kind.
    while (count < MaxDesignators) {
        const int r = rd().readEnums(KindInheritance, &values[count]);
        if (r < 0)
            return r;
        if (r == 0)
            break;
        ++count;
    }
    if (count == 0)
        return ErrInsufficientData;
    // The values 36, 39, 1 mean designators 36 and 39 with setting 1. A single value is a setting
    // without designators and changes no flag.
    miiinhfilter(values, count - 1, values[count - 1]);
    return 0;
}

int clipInheritance()
{
    int32_t value = 0;
    const int r = readOne(rd().readEnums(KindClipInheritance, &value));
    if (r != 0 || suppressed())
        return r;
    const int v = value != 0 ? 1 : 0;
    AttributeBlock* b = currentAttrBlock();
    b->clipInheritance = v;
    // Keeps the last value given outside a copied segment, which a replay must not overwrite.
    if (!replaying())
        b->clipInheritanceOutsideReplay = v;
    if (auto call = outputDriverEntry<Slot_clipInheritance>())
        call(out().driverUser, v);
    return 0;
}

int segmentTransformation()
{
    int32_t id = 0;
    CgmMatrix m{};
    int r = readOne(rd().readName(&id));
    if (r == 0)
        r = readOne(rd().readMatrix(&m));
    if (r != 0 || suppressed())
        return r;
    OutputState& os = out();
    // Inside a replay this is only noted, and applySegmentCopyTransformation composes it later if
    // the copy asked for it. miicpseg puts the outer value back afterwards.
    os.segmentCopy.segmentTransformation = m;
    if (replaying())
        return 0;
    if (auto call = outputDriverEntry<Slot_segmentTransformation>()) {
        float device[6];
        deviceMatrix(m, device);
        call(os.driverUser, id, device);
    }
    return 0;
}

// One body for highlighting, which is an enumeration, and the two priorities, which are integers;
// the driver slot is fixed at compile time. During a replay the parameters are read just to get
// past them.
template <DriverSlot Slot>
int segmentValue(bool enumerated)
{
    int32_t id = 0;
    int32_t value = 0;
    int r = readOne(rd().readName(&id));
    if (r == 0)
        r = readOne(enumerated ? rd().readEnums(KindHighlighting, &value) : rd().readInts(1, &value));
    if (r != 0 || suppressed() || replaying())
        return r;
    if (auto call = outputDriverEntry<Slot>())
        call(out().driverUser, value);
    return 0;
}

int miicpseg(int32_t id, const CgmMatrix& m, int32_t apply)
{
    if (suppressed())
        return 0;
    InterpreterContext& c = ctx();
    OutputState& os = out();
    // The copy is left to the driver when it keeps segments itself, and also outside a picture
    // body or a segment in one, where no replay takes place.
    if (os.driverKeepsSegments || (c.majorState != MajorPictureBody && c.majorState != MajorBodySegment)) {
        if (auto call = outputDriverEntry<Slot_copySegment>()) {
            float device[6];
            deviceMatrix(m, device);
            call(os.driverUser, id, device, apply);
        }
        return 0;
    }
    // Stops a segment that copies itself, directly or through others, from recursing without end.
    if (os.segmentCopy.replayDepth >= MaxSegmentReplayDepth) {
        char line[80];
        std::snprintf(line, sizeof line, "Copy segment id (%ld) nested too deep.", long(id));
        vrnTrace(line);
        return ErrIllegalData;
    }
    auto* block = static_cast<AttributeBlock*>(kqr_calloc(1, sizeof(AttributeBlock)));
    if (!block)
        return ErrOutOfMemory;
    // An unknown id is traced and skipped as a success, so the rest of the picture is still drawn.
    if (!findSegmentEntry(id, 0)) {
        char line[80];
        std::snprintf(line, sizeof line, "Copy segment id (%ld) not found.", long(id));
        vrnTrace(line);
        kqr_free(block);
        return 0;
    }
    AttributeBlock* saved = currentAttrBlock();
    // The copy starts from the attributes in force, which are then adjusted for this segment. The
    // replay changes only this block, so the caller's attributes survive.
    int r = copyAttrBlock(saved, block);
    if (r == 0)
        r = inheritSegmentAttributes(block, id);
    if (r < 0) {
        freeAttrBlock(block);
        kqr_free(block);
        return r;
    }
    // A nested copy must leave the copy in progress as it found it.
    const SegmentCopyState outer = os.segmentCopy;
    // From here the shared output state is changed, and each change is undone below. A return
    // added in between would leave the picture drawing with the segment's block and copy state.
    os.currentBlock = block;
    ++os.segmentCopy.replayDepth;
    ++os.replayFlag;
    os.segmentCopy.applyTransformation = apply != 0 ? 1 : 0;
    os.segmentCopy.copyMatrix = m;
    os.segmentCopy.segmentTransformation = IdentityTransformation;
    // Lets applySegmentCopyTransformation act once for this copy, even if an enclosing copy has
    // already been transformed.
    os.segmentCopy.transformationApplied = 0;
    const int p = pushDeviceMatrix(0);
    // Only the first pushed position becomes the base; nested copies find it set and leave it.
    if (p > 0 && os.baseMappingPosition == 0)
        os.baseMappingPosition = p;
    // The replay's result is not passed on, so a copy refused by the replay limits does not fail
    // the element.
    if (p > 0)
        replaySegment(id);
    selectDeviceMatrix(p);
    // Brings back replayDepth and the matrices in one step. replayFlag lies outside this structure
    // and needs its own decrement.
    os.segmentCopy = outer;
    --os.replayFlag;
    os.currentBlock = saved;
    // The driver may still hold the segment's attributes, so every group is marked as changed for
    // the restored block.
    os.attributeChangeBits |= ChangeAll;
    freeAttrBlock(block);
    kqr_free(block);
    return p > 0 ? 0 : ErrOutOfMemory;
}

int copySegment()
{
    int32_t id = 0;
    CgmMatrix m{};
    int32_t apply = 0;
    int r = rd().readName(&id);
    if (r == 1)
        r = rd().readMatrix(&m);
    if (r == 1)
        r = rd().readEnums(KindYesNo, &apply);
    // A read error is left in elementError and the element returns 0, while missing data is
    // returned as an error. readOne would merge the two cases, so it is not used here.
    if (r < 0) {
        ctx().elementError = r;
        return 0;
    }
    if (r == 0)
        return ErrInsufficientData;
    return miicpseg(id, m, apply);
}
}  // namespace

void applySegmentCopyTransformation()
{
    SegmentCopyState& s = out().segmentCopy;
    // Does nothing until a copy is running inside a segment body, and then acts once per copy.
    // Composing twice would apply the matrices twice.
    if (s.replayDepth <= 0 || s.transformationApplied || ctx().majorState != MajorBodySegment)
        return;
    s.transformationApplied = 1;
    // The segment's own transformation goes first and only if the copy asked for it; the copy's
    // matrix is composed in either case.
    if (s.applyTransformation)
        composeDeviceMatrix(s.segmentTransformation, 0);
    composeDeviceMatrix(s.copyMatrix, 1);
}

int replaySegment(int32_t id)
{
    InterpreterContext& c = ctx();
    const SegmentRecord* record = findSegmentRecord(id);
    if (!record)
        return -1;
    OutputState& os = out();
    // The depth limit alone does not bound the work: ten copies of a segment that itself makes ten
    // copies already give over a hundred replays. Both the number of replays and the bytes they
    // read are therefore limited per picture.
    if (os.segmentReplays >= MaxSegmentReplaysPerPicture ||
        os.segmentBytesReplayed + record->length > MaxSegmentReplayBytesPerPicture) {
        // Setting the count above its limit does two things: the message appears once per picture,
        // and later copies are refused even if they would fit the byte limit.
        if (os.segmentReplays <= MaxSegmentReplaysPerPicture) {
            os.segmentReplays = MaxSegmentReplaysPerPicture + 1;
            vrnTrace("Segment copies of this picture exceed the replay limit; later copies are skipped.");
        }
        return -1;
    }
    ++os.segmentReplays;
    os.segmentBytesReplayed += record->length;
    // The bytes are decoded with the element state saved for the record, as precisions may have
    // changed since.
    if (pushElementState(record->statePosition) < 0)
        return ErrOutOfMemory;
    // Room for the input source readFromMemory saves, so the file input is
    // never lost to a failed allocation.
    if (pushInputSource(0) < 0) {
        popElementState();
        return ErrOutOfMemory;
    }
    popInputSource();
    readFromMemory(record->length, record->bytes, nullptr);
    const int16_t major = c.majorState;
    const int16_t minor = c.minorState;
    const int32_t recording = c.recordingFlag;
    SegmentRecord* recordingInto = c.recordingSegment;
    // The locals above hold the state for this level, since the loop can reach another COPY
    // SEGMENT and enter this function again. Recording is switched off so that the replayed
    // elements are not recorded a second time.
    c.majorState = MajorBodySegment;
    c.minorState = MinorNone;
    c.recordingFlag = 0;
    c.recordingSegment = nullptr;
    const int result = rsxSegmentLoop();
    c.majorState = major;
    c.minorState = minor;
    c.recordingFlag = recording;
    c.recordingSegment = recordingInto;
    // Undone in reverse order of the pushes: the input source first, then the element state.
    popInputSource();
    popElementState();
    return result;
}

int beginSegmentElement()
{
    InterpreterContext& c = ctx();
    OutputState& os = out();
    int32_t id = 0;
    const int r = readOne(rd().readName(&id));
    if (r != 0)
        return r;
    // A segment of the metafile descriptor starts from the metafile
    // defaults: no picture has set attributes yet. The background and modes
    // wait for the picture body, whose mapping they make.
    if (c.majorState == MajorDescriptorSegment) {
        os.currentBlock = &os.currentAttributes;
        const int copied = copyAttrBlock(&os.defaultAttributes, &os.currentAttributes);
        if (copied != 0)
            return copied;
    }
    if (os.driverKeepsSegments) {
        bracket(BracketBegin);
        // Sent inside the bracket but before the segment begins, so the driver has the full set of
        // attributes when it opens the segment.
        outAllAttributes();
        if (auto call = outputDriverEntry<Slot_beginSegment>()) {
            // Tells the driver where the segment stands: 0 in the metafile descriptor, 2 in a
            // picture body, 1 otherwise.
            const int place = c.majorState == MajorDescriptorSegment ? 0 : (os.pictureBody ? 2 : 1);
            call(os.driverUser, place, id);
        }
        return 0;
    }
    return saveSegment(id);
}

int endSegmentElement()
{
    OutputState& os = out();
    // Must take the same branch as beginSegmentElement did, so driverKeepsSegments may not change
    // while a segment is open.
    if (os.driverKeepsSegments) {
        bracket(BracketEnd);
        if (auto call = outputDriverEntry<Slot_endSegment>())
            call(os.driverUser);
        return 0;
    }
    return endSegmentRecording();
}

void rsxseg(int* result)
{
    int r = 0;
    switch (ctx().element.code) {
    case EC_COPYSEG:
        r = copySegment();
        break;
    case EC_INHFILTER:
        r = inheritanceFilter();
        break;
    case EC_CLIPINH:
        r = clipInheritance();
        break;
    case EC_SEGTRAN:
        r = segmentTransformation();
        break;
    case EC_SEGHIGHL:
        // The flag selects the reader: true reads an enumeration, false an integer.
        r = segmentValue<Slot_segmentHighlighting>(true);
        break;
    case EC_SEGDISPPRI:
        r = segmentValue<Slot_segmentDisplayPriority>(false);
        break;
    case EC_SEGPICKPRI:
        r = segmentValue<Slot_segmentPickPriority>(false);
        break;
    default:
        // Reached only when the caller passes a code that does not belong to this handler. Unlike
        // rsxpcd, this function writes *result on success too.
        consoleMessage("rsxseg: invalid opcode - internal error\n");
        r = ErrUnrecognizedElement;
        break;
    }
    *result = r;
}

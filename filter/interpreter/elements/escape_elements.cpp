/*
 * Reads the escape, message, application data and application structure attribute elements and
 * passes their data to the driver in one piece. The rsx entries choose a reader by element code.
 * For the first three elements the reader feeds data chunks to a staged mii function, which
 * gathers them in a static record, calls the driver slot at its last stage and frees the buffer,
 * so the stages must run in order from start to finish. While output is suppressed the elements
 * are still read, but no driver slot is called. The transparent cell escape is also decoded here
 * and changes the current fill attributes.
 */
#include "interpreter/elements/escape_elements.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "interpreter/readers/sdr_reader.h"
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

constexpr int DataChunk = 16384;
constexpr int ApsTypeChunk = 4096;
constexpr int KindMessageAction = 45;
constexpr int32_t TransparentCellEscape = 22;
constexpr int EnumNameLimit = 50;

bool suppressed() { return out().suppressElement != 0; }
int* status() { return &out().driverStatus; }

void traceNumber(const char* format, long value)
{
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    vrnTrace(line);
}

// The bytes one element gathers from its chunks. A chunk that cannot be
// added is lost with its trace line; the element goes on.
struct Gathered {
    uint8_t* bytes;
    int32_t length;
};

// Pointer and length are cleared together, because append takes a null pointer as the sign of a
// first chunk. A second release then finds an empty record.
void release(Gathered& g)
{
    kqr_free(g.bytes);
    g = Gathered{};
}

// The first chunk allocates exactly its own length and later chunks grow the buffer to the new
// total. Two chunks of 16384 bytes give a length of 16384 and then 32768. The length changes only
// after the copy, so it counts just the bytes really stored.
void append(Gathered& g, int32_t length, const uint8_t* bytes, const char* firstFailure, const char* laterFailure)
{
    if (length <= 0 || !bytes)
        return;
    if (!g.bytes) {
        g.bytes = static_cast<uint8_t*>(kqr_malloc(size_t(length)));
        if (!g.bytes) {
            traceNumber(firstFailure, long(length));
            return;
        }
        std::memcpy(g.bytes, bytes, size_t(length));
        g.length = length;
        return;
    }
    // The sum is formed in 64 bits, since two int32 lengths could overflow before the limit is
    // tested.
    const int64_t total = int64_t(g.length) + length;
    if (total > std::numeric_limits<int32_t>::max() || growArray(size_t(total), &g.bytes) != 0) {
        traceNumber(laterFailure, long(total));
        return;
    }
    std::memcpy(g.bytes + g.length, bytes, size_t(length));
    g.length = int32_t(total);
}

struct EscapeStage {
    int32_t identifier;
    Gathered data;
};
// Kept between the stage calls of one element, so only one escape can be gathered at a time.
EscapeStage escapeStage;

struct MessageStage {
    int32_t action;
    Gathered data;
};
MessageStage messageStage;

struct ApplicationStage {
    int32_t identifier;
    Gathered data;
};
ApplicationStage applicationStage;

// One integer or enumerated parameter: 0, or the error that ends the
// element (a reader failure goes to the element error word, a missing
// value gives -35).
int readOneParameter(int r, int* result)
{
    // Reader results: 1 is a value, 0 is none, negative is an error. On -1 the error is already
    // recorded and the caller only has to return.
    if (r == 1)
        return 0;
    if (r < 0)
        ctx().elementError = r;
    else
        *result = ErrInsufficientData;
    return -1;
}

// Reads the element's data chunks into add(length, bytes). Returns the
// reader's last result: 1 when the data ended normally, 0 when no chunk
// came at all, or a negative error; stopAtEmpty ends the data at a chunk
// of length 0.
template <class Add>
int readChunks(Add add, bool stopAtEmpty)
{
    for (int index = 0;; ++index) {
        int32_t length = 0;
        char* text = nullptr;
        const int r = rd().readString(DataChunk, &length, &text, index);
        if (r <= 0) {
            kqr_free(text);
            // A 0 after at least one chunk is a normal end and becomes 1. Callers therefore see 0
            // only when the very first read gave nothing, and can report the data as missing.
            return index == 0 || r < 0 ? r : 1;
        }
        if (stopAtEmpty && length == 0) {
            // This holds for the first chunk too, so a record that is present but empty counts as
            // a normal end.
            kqr_free(text);
            return 1;
        }
        // The text is freed as soon as add returns, so add has to copy what it wants to keep.
        add(index, length, reinterpret_cast<const uint8_t*>(text), r);
        kqr_free(text);
        if (r == 1)
            return 1;
    }
}

void escape(int* result)
{
    int32_t identifier = 0;
    if (readOneParameter(rd().readInts(1, &identifier), result) != 0)
        return;
    miiescape(0, identifier, nullptr);
    // A chunk that is first and last at once goes out as stage 1, all others as stage 2. miiescape
    // appends in both cases.
    const int r = readChunks(
        [](int index, int32_t length, const uint8_t* bytes, int r) {
            miiescape(index == 0 && r == 1 ? 1 : 2, length, bytes);
        },
        false);
    if (r == 0)
        *result = ErrStringMissing;
    else if (r < 0)
        *result = r;
    // Finishing follows a read error as well: the driver gets the chunks that arrived before it,
    // and the buffer is freed.
    miiescape(3, 0, nullptr);
}

// Both parameters are read for their errors only and the values are dropped. The ring is not read
// when the angle failed.
void domainRing(int* result)
{
    int32_t angle = 0;
    int32_t ring = 0;
    if (readOneParameter(rd().readEnums(0, &angle), result) != 0)
        return;
    readOneParameter(rd().readInts(1, &ring), result);
}

void message(int* result)
{
    int32_t action = 0;
    if (readOneParameter(rd().readEnums(KindMessageAction, &action), result) != 0)
        return;
    // The action stored here is the one the driver receives. The later stages take it as an
    // argument but do not look at it.
    miimessage(0, action, 0, nullptr);
    const int r = readChunks(
        [action](int, int32_t length, const uint8_t* bytes, int) { miimessage(1, action, length, bytes); }, false);
    if (r == 0)
        *result = ErrDataRecordMissing;
    else if (r < 0)
        *result = r;
    miimessage(2, action, 0, nullptr);
}

void applicationData(int* result)
{
    int32_t identifier = 0;
    if (readOneParameter(rd().readInts(1, &identifier), result) != 0)
        return;
    // The identifier can be set before stage 0 because that stage releases only the gathered
    // bytes, not the identifier.
    miiappid(identifier);
    miiapp2(0, 0, nullptr);
    const int r = readChunks([](int, int32_t length, const uint8_t* bytes, int) { miiapp2(1, length, bytes); },
                             true);
    if (r < 0) {
        // A failed read discards what was gathered: no driver call.
        release(applicationStage.data);
        *result = r;
        return;
    }
    if (r == 0)
        *result = ErrDataRecordMissing;
    miiapp2(2, 0, nullptr);
}

void apsAttribute(int* result)
{
    int32_t typeLength = 0;
    char* type = nullptr;
    int r = rd().readString(ApsTypeChunk, &typeLength, &type, -1);
    if (r <= 0) {
        kqr_free(type);
        *result = r < 0 ? r : ErrStringMissing;
        return;
    }
    // Only the type is narrowed. The data record goes to the driver as it was read.
    if (ctx().stringCodingMode == 2)
        narrowTwoByteText(type, &typeLength);
    // The record is gathered whole: long regions are not cut at a chunk.
    Gathered data{};
    r = readChunks(
        [&data](int, int32_t length, const uint8_t* bytes, int) {
            append(data, length, bytes, "No memory for apsattr(%ld)\n", "No more memory for apsattr(%ld)\n");
        },
        false);
    if (r <= 0) {
        kqr_free(type);
        release(data);
        *result = r < 0 ? r : ErrDataRecordMissing;
        return;
    }
    // The driver call gets pointers into buffers that are freed on the next lines, so they are
    // valid only during the call.
    miiapsattr(type, typeLength, data.bytes, data.length);
    kqr_free(type);
    release(data);
}

}  // namespace

void narrowTwoByteText(char* text, int32_t* length)
{
    if (!text || *length <= 0)
        return;
    // Works in place because the read position 2k+1 is always ahead of the write position k. The
    // bytes 00 41 00 42 with length 4 become 41 42 with length 2. An odd last byte is dropped, so
    // length 5 also gives 2.
    const int32_t half = *length / 2;
    for (int32_t k = 0; k < half; ++k)
        text[k] = text[2 * k + 1];
    *length = half;
}

int miiescape(int stage, int32_t length, const uint8_t* bytes)
{
    switch (stage) {
    case 0:
        // Start clears leftovers even while output is suppressed, so an element that was never
        // finished cannot leak its bytes into this one.
        release(escapeStage.data);
        escapeStage.identifier = length;
        return 0;
    case 1:
    case 2:
        if (!suppressed())
            append(escapeStage.data, length, bytes, "No memory for escape(%ld)\n", "No more memory for escape(%ld)\n");
        return 0;
    default: {
        if (!suppressed()) {
            OutputState& os = out();
            if (auto entry = driverEntry<Slot_escape>(os.driver))
                entry(os.driverUser, escapeStage.identifier, escapeStage.data.length, escapeStage.data.bytes,
                      status());
            // Independent of the driver call above: the attribute is set even if the driver has no
            // escape slot. It must come before the release, since it reads the gathered bytes.
            if (escapeStage.identifier == TransparentCellEscape)
                miiesctransparent(escapeStage.data.bytes, escapeStage.data.length);
        }
        release(escapeStage.data);
        return 0;
    }
    }
}

int miimessage(int stage, int32_t action, int32_t length, const uint8_t* bytes)
{
    switch (stage) {
    case 0:
        release(messageStage.data);
        messageStage.action = action;
        return 0;
    case 1:
        if (!suppressed())
            append(messageStage.data, length, bytes, "No memory for message(%ld)\n",
                   "No more memory for message(%ld)\n");
        return 0;
    default:
        if (!suppressed()) {
            OutputState& os = out();
            if (auto entry = driverEntry<Slot_message>(os.driver))
                entry(os.driverUser, messageStage.action, messageStage.data.length, messageStage.data.bytes,
                      status());
        }
        release(messageStage.data);
        return 0;
    }
}

int miiappid(int32_t identifier)
{
    if (!suppressed())
        applicationStage.identifier = identifier;
    return 0;
}

int miiapp2(int stage, int32_t length, const uint8_t* bytes)
{
    switch (stage) {
    case 0:
        release(applicationStage.data);
        return 0;
    case 1:
        if (!suppressed())
            append(applicationStage.data, length, bytes, "No memory for miiapp2(%ld)\n",
                   "No more memory for miiapp2(%ld)\n");
        return 0;
    default:
        if (!suppressed()) {
            OutputState& os = out();
            if (auto entry = driverEntry<Slot_applicationData>(os.driver))
                entry(os.driverUser, applicationStage.identifier, applicationStage.data.length,
                      applicationStage.data.bytes, status());
        }
        release(applicationStage.data);
        return 0;
    }
}

int miiapsattr(const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength)
{
    if (suppressed())
        return 0;
    OutputState& os = out();
    if (auto entry = driverEntry<Slot_apsAttribute>(os.driver))
        entry(os.driverUser, type, typeLength, data, dataLength, status());
    return 0;
}

int miiesctransparent(const uint8_t* data, int32_t length)
{
    // Once misdr_begin has succeeded, the decoding below falls through to misdr_end instead of
    // returning early, so the reader is always closed.
    if (!data || length <= 0 || misdr_begin(length, data) != 0)
        return 0;
    int32_t type = 0;
    int32_t count = 0;
    // -1 means no usable indicator. It stays so for a wrong type, an unknown name or a value other
    // than 0 and 1, and the colour is then not read.
    int32_t indicator = -1;
    if (misdr_next(&type, &count) == 1 && type == SdrEnumerated && count == 1) {
        char name[EnumNameLimit];
        int32_t nameLength = 0;
        int32_t value = 0;
        if (misdr_get_enum(EnumNameLimit, &nameLength, name, &value) == 1) {
            // Clear text is judged by its letters: "on" gives 1, "off" and a lone "o" give 0, and
            // a name that starts otherwise leaves -1.
            if (ctx().encoding == EncodingClearText) {
                // ON or OFF; a one-character name has no second character.
                if (nameLength >= 1 && (name[0] == 'o' || name[0] == 'O'))
                    indicator = nameLength >= 2 && (name[1] == 'n' || name[1] == 'N') ? 1 : 0;
            } else if (value == 0 || value == 1) {
                indicator = value;
            }
        }
    }
    CgmColour colour{};
    bool haveColour = false;
    if (indicator >= 0 && misdr_next(&type, &count) == 1) {
        if (type == SdrColourIndex) {
            int32_t index = 0;
            if (misdr_get_int(&index) == 1) {
                colour.kind = 0;
                colour.component[0].i = index;
                haveColour = true;
            }
        } else if (type == SdrDirectColour) {
            haveColour = misdr_get_color(1, &colour) == 1;
        }
    }
    misdr_end();
    // Indicator and colour are stored together or not at all, so a half-read record leaves the
    // attributes unchanged.
    if (!haveColour)
        return 0;
    colour.modelEntry = out().colourModels.current;
    AttributeBlock* current = currentAttrBlock();
    // Without a current attribute block the change goes to the output state's own attributes. The
    // fill change bit is set in both cases.
    AttributeBlock& block = current ? *current : out().currentAttributes;
    block.transparentCellIndicator = uint8_t(indicator);
    block.transparentCellColour = colour;
    out().attributeChangeBits |= ChangeFill;
    return 0;
}

void rsxesc(int* result)
{
    switch (ctx().element.code) {
    case EC_ESCAPE:
        escape(result);
        break;
    case EC_DOMAINRING:
        domainRing(result);
        break;
    default:
        *result = ErrUnrecognizedElement;
        break;
    }
}

void rsxext(int* result)
{
    switch (ctx().element.code) {
    case EC_MESSAGE:
        message(result);
        break;
    case EC_APPLDATA:
        applicationData(result);
        break;
    // Other codes pass without an error here, whereas rsxesc and rsxaps report them as
    // unrecognized.
    default:
        break;
    }
}

void rsxaps(int* result)
{
    if (ctx().element.code == EC_APSATTR)
        apsAttribute(result);
    else
        *result = ErrUnrecognizedElement;
}

/*
 * Reads text elements and gathers their string chunks into one buffer, which goes to the text
 * layer in a single call. rsxText drives miitxt through stages 0, 1, 2 for each chunk and 3;
 * rsxAppendText drives miiatx through 0, 1 for each chunk and 2. Between stages the text waits in
 * the file-wide textStage and appendStage, so two elements of the same kind cannot be in progress
 * at once. Position and restriction box go into the shared text element state, and the result of
 * drawing comes back through the driver status word of the current OutputState.
 */
#include "interpreter/elements/text_elements.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/loop/element_loop.h"
#include "interpreter/records/errors.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "interpreter/records/trace.h"
#include "interpreter/mapping/vdc_mapping.h"

namespace {

// These accessors dereference the current context and output state without a check, so both must
// be selected before anything in this file runs.
InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }
const ReaderTable& rd() { return *ctx().readers; }

constexpr int StringChunk = 16384;
constexpr int KindFinalFlag = 30;
constexpr int32_t ErrAppendTextState = -3202;

bool suppressed() { return out().suppressElement != 0; }
bool capturing() { return out().apsCapture != 0; }
int* status() { return &out().driverStatus; }

void traceNumber(const char* format, long value)
{
    char line[96];
    std::snprintf(line, sizeof line, format, value);
    vrnTrace(line);
}

// The joined string of one element. Once a chunk is lost, later chunks are
// dropped too, so what is handed on is the text up to the loss, never a
// text with a hole in it.
struct TextBuffer {
    char* bytes;
    int32_t length;
    uint8_t lost;
};

// Clears the lost mark along with the bytes, so the next element can collect text again after one
// that ran out of memory.
void releaseText(TextBuffer& t)
{
    kqr_free(t.bytes);
    t = TextBuffer{};
}

// Appends a chunk with room for `spare` zero bytes behind the text; false
// when memory ran out (the text so far stays valid).
bool appendChunk(TextBuffer& t, int32_t length, const char* bytes, int spare, const char* firstFailure,
                 const char* laterFailure)
{
    if (t.lost)
        return false;
    // A negative length or a null pointer counts as an empty chunk, which keeps the size_t
    // conversions below from turning into huge sizes.
    if (length < 0 || !bytes)
        length = 0;
    if (!t.bytes) {
        auto* first = static_cast<char*>(kqr_malloc(size_t(length) + size_t(spare)));
        if (!first) {
            traceNumber(firstFailure, long(length));
            t.lost = 1;
            return false;
        }
        t.bytes = first;
        t.length = 0;
    } else if (length > 0) {
        // Summed in 64 bits because the length is kept as int32_t; a total that would not fit
        // together with its spare bytes is handled like a failed allocation.
        const int64_t total = int64_t(t.length) + length;
        if (total + spare > std::numeric_limits<int32_t>::max() ||
            growArray(size_t(total + spare), &t.bytes) != 0) {
            traceNumber(laterFailure, long(total));
            t.lost = 1;
            return false;
        }
    }
    if (length > 0)
        std::memcpy(t.bytes + t.length, bytes, size_t(length));
    t.length += length;
    return true;
}

// TEXT and RESTRICTED TEXT between their stages. noString holds from the
// start of every element until a chunk arrives.
struct TextStage {
    uint8_t noString = 1;
    uint8_t restricted = 0;
    int32_t final = 0;
    TextBuffer text{};
};
TextStage textStage;

// APPEND TEXT between its stages.
struct AppendStage {
    int32_t final;
    TextBuffer text;
};
AppendStage appendStage;

TextElementState& elementState() { return *textElementState(); }

// Frees the bytes before the assignment, which would otherwise overwrite the only pointer to them.
// Afterwards noString is 1 again.
void resetTextStage()
{
    releaseText(textStage.text);
    textStage = TextStage{};
}

// Only negative reader results are errors in their own right and go into elementError. For a short
// count, 0 or more, the callers set ErrInsufficientData instead.
void readFailure(int r)
{
    if (r < 0)
        ctx().elementError = r;
}

}  // namespace

// Stages 1 and 2 do nothing while elements are suppressed, and stage 3 then just resets, so a
// suppressed element leaves no text behind for the next one.
int miitxt(int stage, const VdcValue* deltas, const VdcPoint* point, int32_t final, int32_t length,
           const char* bytes)
{
    switch (stage) {
    case 0:
        resetTextStage();
        return 0;
    case 1: {
        if (suppressed())
            return 0;
        OutputState& os = out();
        OutputLayerState& layer = *os.outputLayer;
        layer.simulatePath = 0;
        layer.simulateHorizontal = 0;
        layer.simulateVertical = 0;
        layer.text.finalFlag = final;
        if (auto freeQueuedText = textLayerEntries()->freeQueuedText)
            freeQueuedText();
        outTextAttributes();
        // The presence of deltas is what marks RESTRICTED TEXT; stage 3 chooses its calls by this
        // flag, as the deltas are not passed again.
        textStage.restricted = deltas ? 1 : 0;
        elementState().restricted = textStage.restricted;
        if (deltas && os.currentBlock) {
            const AttributeBlock& b = *os.currentBlock;
            // Elements 0 and 1 of the orientation are the up vector, 2 and 3 the base vector. The
            // width is measured along the base and the height along the up vector, so the box
            // follows rotated or skewed text.
            const VdcPoint baseVector{b.characterOrientation[2], b.characterOrientation[3]};
            const VdcPoint upVector{b.characterOrientation[0], b.characterOrientation[1]};
            elementState().restrictedWidth = vdcLengthAlong(float(vdcValue(deltas[0])), baseVector);
            elementState().restrictedHeight = vdcLengthAlong(float(vdcValue(deltas[1])), upVector);
        }
        if (point)
            vdcToDevPoints(1, point, &elementState().position);
        textStage.final = final;
        textStage.text.length = 0;
        return 0;
    }
    case 2:
        if (suppressed())
            return 0;
        textStage.noString = 0;
        appendChunk(textStage.text, length, bytes, 2, "No memory for miitxt(%ld)\n",
                    "No more memory for miitxt(%ld)\n");
        return 0;
    case 3: {
        // No chunk, or not even the first could be kept: nothing to hand on.
        if (suppressed() || textStage.noString || !textStage.text.bytes) {
            resetTextStage();
            return 0;
        }
        TextBuffer& t = textStage.text;
        // Both zero bytes lie in the spare room of 2 that stage 2 asked for. This also holds after
        // a lost chunk, since the buffer kept from before the loss had the same spare room.
        t.bytes[t.length] = '\0';
        t.bytes[t.length + 1] = '\0';
        const PrimitiveRegionReports& regions = *primitiveRegionReports();
        const TextLayerEntries& layer = *textLayerEntries();
        const DevicePoint position = elementState().position;
        if (textStage.restricted) {
            // During capture the region report comes before the text layer's call. Each hook may
            // be null and is then skipped.
            if (capturing() && regions.restrictedText)
                regions.restrictedText(position, textStage.final);
            if (layer.restrictedTextString)
                layer.restrictedTextString(position, t.bytes, t.length, textStage.final, status());
        } else {
            if (capturing() && regions.text)
                regions.text(position, textStage.final, t.bytes, t.length);
            if (layer.textString)
                layer.textString(position, t.bytes, t.length, textStage.final, status());
        }
        const int r = *status();
        // Frees the buffer just handed over, so the text layer has to copy whatever it needs after
        // its call returns.
        resetTextStage();
        return r;
    }
    default:
        resetTextStage();
        return 0;
    }
}

// Unlike miitxt, which drops an element without a string, stage 2 calls the text layer even when
// no chunk arrived, with an empty string and length 0. The final flag used there is the one stored
// at stage 0; the parameter of the later stages is not read.
int miiatx(int stage, int32_t final, int32_t length, const char* bytes)
{
    if (suppressed())
        return 0;
    switch (stage) {
    case 0:
        releaseText(appendStage.text);
        appendStage.final = final;
        out().outputLayer->text.finalFlag = final;
        outTextAttributes();
        return 0;
    case 1:
        appendChunk(appendStage.text, length, bytes, 1, "No memory for miiatx(%ld)\n",
                    "No more memory for miiatx(%ld)\n");
        return 0;
    case 2: {
        TextBuffer& t = appendStage.text;
        if (t.bytes)
            t.bytes[t.length] = '\0';
        const PrimitiveRegionReports& regions = *primitiveRegionReports();
        if (capturing() && regions.appendText)
            regions.appendText();
        if (auto call = textLayerEntries()->appendTextString)
            call(t.bytes ? t.bytes : "", t.bytes ? t.length : 0, appendStage.final, status());
        const int r = *status();
        releaseText(t);
        return r;
    }
    default:
        releaseText(appendStage.text);
        return 0;
    }
}

// Reads the parameters in the order they are stored: the two deltas for RESTRICTED TEXT, the
// point, the final flag, then the string. Every early exit runs stage 3, which with noString still
// set only resets.
void rsxText(int* result)
{
    InterpreterContext& c = ctx();
    const bool restricted = c.element.code == EC_RESTRTEXT;
    VdcValue deltas[2]{};
    VdcPoint point{};
    int r = 0;
    // A failure before stage 0 finishes an element that holds no string.
    if (restricted) {
        r = rd().readVdcs(2, deltas);
        if (r != 2) {
            readFailure(r);
            if (r >= 0)
                *result = ErrInsufficientData;
            miitxt(3, nullptr, nullptr, 0, 0, nullptr);
            return;
        }
    }
    r = rd().readPoints(1, &point);
    if (r != 1) {
        readFailure(r);
        if (r >= 0)
            *result = ErrInsufficientData;
        miitxt(3, nullptr, nullptr, 0, 0, nullptr);
        return;
    }
    miitxt(0, nullptr, nullptr, 0, 0, nullptr);
    int32_t final = 0;
    r = rd().readEnums(KindFinalFlag, &final);
    if (r != 1) {
        readFailure(r);
        if (r >= 0)
            *result = ErrInsufficientData;
        miitxt(3, nullptr, nullptr, 0, 0, nullptr);
        return;
    }
    // Any nonzero enumeration value counts as final, so the later code sees just 0 or 1.
    final = final != 0 ? 1 : 0;
    miitxt(1, restricted ? deltas : nullptr, &point, final, 0, nullptr);
    // Set before the string is read and regardless of suppression, so a text that is not final
    // opens the append state even if its string is then missing or not drawn.
    if (!final)
        stcTextState(1);
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* bytes = nullptr;
        // A result of 2 means more chunks follow, another positive value that this was the last
        // one, 0 that there is none, and a negative value an error. The bytes belong to this loop
        // and are freed on each path. A 0 is reported as a missing string only for chunk 0.
        r = rd().readString(StringChunk, &length, &bytes, chunk);
        if (r <= 0) {
            kqr_free(bytes);
            if (r < 0)
                c.elementError = r;
            else if (chunk == 0)
                *result = ErrStringMissing;
            break;
        }
        miitxt(2, nullptr, nullptr, 0, length, bytes);
        kqr_free(bytes);
        if (r != 2)
            break;
    }
    // Also reached after a read error, so chunks gathered before the error are still drawn.
    miitxt(3, nullptr, nullptr, 0, 0, nullptr);
}

// An element outside the append state is reported but still carried out. If the final flag cannot
// be read, the function returns before touching the text state, which stays as it was.
void rsxAppendText(int* result)
{
    InterpreterContext& c = ctx();
    if (c.minorState != MinorAwaitingAppendText)
        vrnError(ErrAppendTextState);
    int32_t final = 0;
    int r = rd().readEnums(KindFinalFlag, &final);
    if (r != 1) {
        readFailure(r);
        if (r >= 0)
            *result = ErrInsufficientData;
        return;
    }
    final = final != 0 ? 1 : 0;
    // A final piece closes the append state; any other keeps it open for the next APPEND TEXT.
    stcTextState(final ? 0 : 1);
    miiatx(0, final, 0, nullptr);
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* bytes = nullptr;
        r = rd().readString(StringChunk, &length, &bytes, chunk);
        if (r <= 0) {
            kqr_free(bytes);
            if (r < 0)
                c.elementError = r;
            else if (chunk == 0)
                *result = ErrStringMissing;
            break;
        }
        miiatx(1, final, length, bytes);
        kqr_free(bytes);
        if (r != 2)
            break;
    }
    miiatx(2, final, 0, nullptr);
}

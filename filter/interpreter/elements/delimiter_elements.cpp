#include "elements/delimiter_elements.h"

#include <cstring>

#include "records/alloc.h"
#include "records/console.h"
#include "elements/control_elements.h"
#include "records/device_description.h"
#include "records/driver_table.h"
#include "records/errors.h"
#include "mapping/geometry.h"
#include "records/interpreter_context.h"
#include "elements/escape_elements.h"
#include "elements/metafile_descriptor.h"
#include "records/output_state.h"
#include "elements/picture_descriptor.h"
#include "elements/text_elements.h"
#include "structures/aps_tree.h"

namespace {
using ProtectionRegionEntry = int (*)(void* user, int32_t index, int* status);
using PlainEntry = int (*)(void* user, int* status);
using EndPictureEntry = int (*)(void* user, int one, int minusOne, int* status);
using BeginApsEntry = int (*)(void* user, const char* id, int32_t idLength, const char* type, int32_t typeLength,
                              int32_t inheritance, int* status);
using ApsBodyEntry = int (*)(void* user);

InterpreterContext& ctx() { return *currentContext(); }
OutputState& out() { return *currentOutputState(); }

template <class Entry>
Entry entry(DriverSlot slot)
{
    return driverEntry<Entry>(out().driver, slot);
}

void delimiter(int code, const char* name)
{
    if (auto call = entry<DelimiterEntry>(Slot_delimiter)) {
        int status = 0;
        call(out().driverUser, code, name, &status);
    }
}

void bracket(int phase, int kind)
{
    if (auto call = entry<BracketEntry>(Slot_bracket)) {
        int status = 0;
        call(out().driverUser, ctx().elementCounter, phase, ctx().element.code, kind, &status);
    }
}

void plain(DriverSlot slot)
{
    if (auto call = entry<PlainEntry>(slot)) {
        int status = 0;
        call(out().driverUser, &status);
    }
}

// Reads a name parameter chunk by chunk; each chunk reaches the driver as a
// zero-terminated text. 0, -12 when the string is absent, or a read error.
int readNameChunks(int code, bool setsCodingMode)
{
    for (int chunk = 0;; ++chunk) {
        int32_t length = 0;
        char* text = nullptr;
        int r = ctx().readers->readString(PictureNameChunk, &length, &text, chunk);
        if (r <= 0) {
            kqr_free(text);
            if (r < 0)
                return r;
            return chunk == 0 ? ErrStringMissing : 0;
        }
        if (length < 0)
            length = 0;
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
        if (auto call = entry<BeginApsEntry>(Slot_beginAps)) {
            int status = 0;
            call(out().driverUser, id ? id : "", idLength, type ? type : "", typeLength, inheritance, &status);
        }
        outApsBegin(id, idLength, type, typeLength, inheritance);
    }
    kqr_free(id);
    kqr_free(type);
}

void protectionRegion(bool begin)
{
    if (begin) {
        int32_t index = 0;
        int got = ctx().readers->readIndexes(&index);
        if (got <= 0) {
            ctx().elementError = got < 0 ? got : ErrInsufficientData;
            return;
        }
        if (out().suppressElement)
            return;
        bracket(1, 4);
        if (auto call = entry<ProtectionRegionEntry>(Slot_beginProtectionRegion)) {
            int status = 0;
            call(out().driverUser, index, &status);
        }
        return;
    }
    if (out().suppressElement)
        return;
    bracket(2, 4);
    plain(Slot_endProtectionRegion);
}
}

void beginPictureStart()
{
    InterpreterContext& c = ctx();
    c.element.precision = c.metafilePrecision;
    c.declaredVdc = c.defaultDeclaredVdc;
    restorePictureModes();
    OutputState& os = out();
    os.currentBlock = &os.currentAttributes;
    int r = copyAttrBlock(&os.defaultAttributes, &os.currentAttributes);
    if (r != 0)
        c.elementError = r;
}

void notifyPictureName(const char* name) { delimiter(3, name); }

void rsxdlm(int* result)
{
    InterpreterContext& c = ctx();
    OutputState& os = out();
    bool suppressed = os.suppressElement != 0;
    switch (c.element.code) {
    case EC_NOOP:
        if (c.encoding != EncodingBinary)
            *result = ErrUnrecognizedElement;
        break;
    case EC_BEGMF: {
        resetDescriptorState();
        int start = beginMetafileAttributes();
        *result = start != 0 ? start : readNameChunks(1, true);
        break;
    }
    case EC_ENDMF:
        delimiter(2, nullptr);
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
        if (!os.deviceSetUpDone) {
            setupDeviceDescription();
            os.driverKeepsSegments = os.device.segmentSupport;
            os.deviceSetUpDone = 1;
        }
        bracket(1, 1);
        os.pictureBody = 1;
        {
            int status = 0;
            drawBackground(1, &status);
        }
        {
            int r = copyAttrBlock(&os.currentAttributes, &os.bodyStartAttributes);
            if (r != 0)
                *result = r;
        }
        break;
    case EC_ENDPIC:
        bracket(2, 1);
        delimiter(5, nullptr);
        if (auto call = entry<EndPictureEntry>(Slot_endPicture)) {
            int status = 0;
            call(os.driverUser, 1, -1, &status);
        }
        {
            int status = 0;
            drawBackground(0, &status);
        }
        if (auto freeQueuedText = textLayerEntries()->freeQueuedText)
            freeQueuedText();
        outApsFreeTree();
        freePatternEntries();
        freePrimContexts();
        freeAttrBlock(&os.bodyStartAttributes);
        freeDeviceMatrixStack();
        os.mappingReady = 0;
        os.pictureBody = 0;
        break;
    case EC_BEGFIGURE:
    case EC_ENDFIGURE:
        if (suppressed)
            break;
        bracket(c.element.code == EC_BEGFIGURE ? 1 : 2, 2);
        plain(c.element.code == EC_BEGFIGURE ? Slot_beginFigure : Slot_endFigure);
        break;
    case EC_BEGPROTREGION:
    case EC_ENDPROTREGION:
        protectionRegion(c.element.code == EC_BEGPROTREGION);
        break;
    case EC_BEGCOMPOLINE:
    case EC_ENDCOMPOLINE:
    case EC_BEGCOMPOTEXTPATH:
    case EC_ENDCOMPOTEXTPATH: {
        if (suppressed)
            break;
        bool line = c.element.code <= EC_ENDCOMPOLINE;
        bool begin = c.element.code == EC_BEGCOMPOLINE || c.element.code == EC_BEGCOMPOTEXTPATH;
        bracket(begin ? 1 : 2, line ? 5 : 6);
        delimiter(line ? (begin ? 6 : 7) : (begin ? 8 : 9), nullptr);
        break;
    }
    case EC_ENDTILEARRAY:
        if (!suppressed)
            plain(Slot_endTileArray);
        break;
    case EC_BEGAPS:
        beginApplicationStructure();
        break;
    case EC_BEGAPSBODY:
        if (!suppressed)
            if (auto call = entry<ApsBodyEntry>(Slot_beginApsBody))
                call(os.driverUser);
        break;
    case EC_ENDAPS:
        if (auto call = entry<ApsBodyEntry>(Slot_endAps))
            call(os.driverUser);
        outApsEnd();
        break;
    case EC_BEGSEG:
    case EC_ENDSEG:
    case EC_BEGTILEARRAY:
        // Segments and tile arrays are read and passed over until the
        // recorder and the tile decoder exist.
        break;
    default:
        consoleMessage("rsxdlm: invalid opcode\n");
        *result = 1;
        break;
    }
}

/*
 * Gives the host program its way into the interpreter: numbered commands with an array of words,
 * options, and a few queries about the current element. A create command yields the OutputState
 * handle that later commands, options and file calls select before they work, as most of the code
 * underneath acts on whichever state and context are current. Attaching a metafile finds the
 * fonts, prepares the input and reads the descriptor, so options that affect these steps must be
 * set between create and attach. Pictures are then interpreted by number or name, and close frees
 * the instance.
 */
#include "interpreter/front/front.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/elements/cell_array_element.h"
#include "fonts/charset_list.h"
#include "interpreter/elements/closed_shapes.h"
#include "output/pipeline/curves.h"
#include "output/figures/figures.h"
#include "output/lines/dash_pattern.h"
#include "output/lines/line_types.h"
#include "output/polygons/polygon_set_decomposition.h"
#include "fonts/text/text_pieces.h"
#include "interpreter/front/region_capture.h"
#include "interpreter/elements/delimiter_elements.h"
#include "interpreter/records/errors.h"
#include "fonts/font_config.h"
#include "fonts/manager/font_manager.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/records/output_state.h"
#include "output/pipeline/primitives.h"
#include "interpreter/front/instance_parts.h"
#include "interpreter/front/reader_level.h"

namespace {
// The largest point run one driver call may carry; keeps the point buffer
// (points x 8 + 8 bytes) well inside 32 bits.
constexpr int32_t MaxPointsPerCallLimit = 1 << 20;

// The copy belongs to the caller and is released with kqr_free. Null comes back both for null
// input and for failed memory; replaceText tells them apart by looking at text.
char* copyText(const char* text)
{
    if (!text)
        return nullptr;
    size_t n = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(kqr_malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}

// 0 when the text could be copied into *slot (the earlier text freed).
int replaceText(char** slot, const char* text)
{
    // Copied before the old text is freed, so a failure keeps the old text, and passing the slot's
    // own string works. A null text empties the slot.
    char* copy = copyText(text);
    if (text && !copy)
        return ErrOutOfMemory;
    kqr_free(*slot);
    *slot = copy;
    return 0;
}

// Rounds down to an even number, for negative values too: 7 becomes 6 and -3 becomes -4.
int32_t evenDown(int32_t v) { return (v & 1) ? v - 1 : v; }

bool tryFontDirectory(const char* dir) { return dir && kqrOlf_font_Init(dir) == 0; }

// Takes the trace stream in words[0] and returns the new handle in words[1], which stays untouched
// when memory runs out.
void commandCreate(FrontWord* words, int* status)
{
    wireInstanceParts();
    OutputState* os = newOutputState();
    if (!os) {
        *status = ErrOutOfMemory;
        return;
    }
    initOutputState();
    // Process-wide tables; filling them again changes nothing.
    registerShapeReaders();
    registerCellArrayReader();
    installCurveServices();
    installLineTypeServices();
    installFigureServices();
    installDecompositionService();
    installTextLayer();
    installOutlineText();
    installRegionCapture();
    os->traceStream = reinterpret_cast<FILE*>(words[0]);
    words[1] = reinterpret_cast<FrontWord>(os);
}

// words[0] is the stream, words[1] a number passed on to rsxAttachFile, and words[3] the value the
// character set list is reset with. Reading the descriptor comes last, once fonts, input and point
// buffer are in place.
void commandAttachMetafile(OutputState* os, FrontWord* words, int* status)
{
    csetListReset(int(words[3]));
    // The same start for each metafile makes the random dash sequence begin alike, whatever was
    // drawn before.
    dashRandomSeed(DashRandomStart);
    FILE* stream = reinterpret_cast<FILE*>(words[0]);
    if (rsxAttachFile(os->contextIndex, int(words[1]), stream) != 0) {
        *status = ErrOutOfMemory;
        return;
    }
    if (stream) {
        // The size is found by seeking to the end; the earlier position is put back because
        // reading continues from there. A size that cannot be told is stored as 0.
        long saved = std::ftell(stream);
        std::fseek(stream, 0, SEEK_END);
        long size = std::ftell(stream);
        std::fseek(stream, saved, SEEK_SET);
        os->fileSize = size > 0 ? int32_t(size) : 0;
    }
    // A font map that cannot be read leaves every font on the default
    // mapping; it must not abort the metafile.
    int fontStatus = 0;
    fontCfgRead(os->fontMapPath, &fontStatus);
    if (vrnFindFontDir() != 0) {
        // Missing fonts are reported but do not stop the attach: outline text is switched off,
        // even if OptOutlineText had turned it on, and the descriptor is still read.
        os->outlineTextOn = 0;
        vrnError(ErrFontFilesNotFound);
    } else {
        os->fontsReady = 1;
    }
    if (os->memoryInputOn && startMemoryInput() != 0) {
        *status = ErrOutOfMemory;
        return;
    }
    // Sized for the option in force; regrown when option 11 changes later.
    if (!outPointBuffer()) {
        *status = ErrOutOfMemory;
        return;
    }
    int result = rsxReadDescriptor(os->contextIndex);
    if (result != 0)
        *status = result;
}

void commandAttachDriver(OutputState* os, FrontWord* words)
{
    replaceText(&os->workstationType, reinterpret_cast<const char*>(words[0]));
    os->driverUser = reinterpret_cast<void*>(words[2]);
    // The table is copied, so the caller's own may change or go away afterwards. A null table
    // clears all driver entries.
    const auto* table = reinterpret_cast<const OutputDriverTable*>(words[1]);
    if (table)
        os->driver = *table;
    else
        os->driver = OutputDriverTable{};
}

// words[0] gives the number of entries that follow. A positive entry interprets that picture; an
// entry of 0 or less interprets everything from the one after the last picture done, and entries
// behind it are not looked at. With words 2, 3, 0 picture 3 is drawn, then 4, 5 and so on to the
// end; with 1, 0 all pictures are drawn from the first.
void commandPicturesByNumber(OutputState* os, FrontWord* words, int* status)
{
    int32_t n = int32_t(words[0]);
    int32_t next = 1;
    for (int32_t i = 1; i <= n; ++i) {
        int32_t number = int32_t(words[i]);
        if (number > 0) {
            if (rsxInterpretPicture(os->contextIndex, number) != 0) {
                *status = ErrNoSuchPicture;
                return;
            }
            next = number + 1;
            continue;
        }
        for (;; ++next) {
            int result = rsxInterpretPicture(os->contextIndex, next);
            if (result == 0)
                continue;
            // -1 and -2 end the run without an error, since running past the last picture is how
            // this loop normally stops.
            if (result != -1 && result != -2)
                *status = result;
            return;
        }
    }
}

// With words[0] equal to 1 it only rewinds the input. Otherwise it walks the remaining pictures
// and reports each name through notifyPictureName; words[1] turns from 1 to 2 only when the end of
// the metafile is reached, so a caller can tell a full listing from one that broke off.
void commandListPictureNames(FrontWord* words, int* status)
{
    InterpreterContext& c = *currentContext();
    if (words[0] == 1) {
        rewindInput(status);
        return;
    }
    words[1] = 1;
    words[2] = 0;
    for (;;) {
        int seek = 0;
        rsxSeekPicture(c.pictureCounter + 1, &seek);
        // Both codes mean here that no further picture follows, so they count as success.
        if (seek == ErrPrematureEof || seek == ErrSeekNextPicture) {
            words[1] = 2;
            *status = 0;
            return;
        }
        // Seek errors that vrnError rates below 3 are reported and the listing goes on; from 3
        // upwards it stops with the error as status.
        if (seek != 0 && vrnError(seek) >= 3) {
            *status = seek;
            return;
        }
        beginPictureStart();
        int32_t length = 0;
        char* name = nullptr;
        int read = c.readers->readString(PictureNameChunk, &length, &name, 0);
        if (read <= 0) {
            kqr_free(name);
            *status = read;
            return;
        }
        notifyPictureName(name);
        // The name is freed right after the notification, so a receiver that wants to keep it has
        // to copy it.
        kqr_free(name);
        c.readers->endElement(0);
    }
}

// The input source is popped first, while the state still exists and its context can be selected.
// Afterwards the handle is invalid and must not be used again.
void commandClose(OutputState* os)
{
    if (os->memoryInputOn && selectInterpreterContext(os->contextIndex) == 0)
        popInputSource();
    freeOutputState(os);
    kqrOlf_font_Close();
}

// words[1] to words[n] hold pointers to the names. The first name that fails ends the command, but
// pictures before it have already been interpreted.
void commandPicturesByName(OutputState* os, FrontWord* words, int* status)
{
    int32_t n = int32_t(words[0]);
    for (int32_t i = 1; i <= n; ++i) {
        if (rsxInterpretNamed(os->contextIndex, reinterpret_cast<const char*>(words[i])) != 0) {
            *status = ErrNoSuchPicture;
            return;
        }
    }
}
}

void vrnCommand(OutputState* handle, int command, int* count, FrontWord* words, int* status)
{
    (void)count;
    *status = 0;
    // Handled ahead of the handle check because there is no handle yet.
    if (command == CmdCreate) {
        commandCreate(words, status);
        return;
    }
    // Unknown and ignored command numbers return with status 0 and do not look at the handle.
    if (command < 0 || command > CmdPicturesByName || command == CmdIgnored)
        return;
    // A stale or foreign handle must never drive whichever instance is current.
    if (selectOutputState(handle) != 0) {
        *status = ErrBadHandle;
        return;
    }
    OutputState* os = handle;
    // Attaching a driver and closing must also work when no interpreter context can be selected,
    // so they are exempt; commandClose selects one itself if it needs it.
    if (command != CmdAttachDriver && command != CmdClose && selectInterpreterContext(os->contextIndex) != 0) {
        *status = ErrBadHandle;
        return;
    }
    switch (command) {
    case CmdAttachMetafile:
        commandAttachMetafile(os, words, status);
        return;  // the element loop has reported its own errors
    case CmdAttachDriver:
        commandAttachDriver(os, words);
        break;
    case CmdPicturesByNumber:
        commandPicturesByNumber(os, words, status);
        break;
    case CmdListPictureNames:
        commandListPictureNames(words, status);
        return;
    case CmdClose:
        commandClose(os);
        return;
    case CmdPicturesByName:
        commandPicturesByName(os, words, status);
        break;
    }
    // Reports errors of the commands that break out of the switch; those that return have dealt
    // with theirs. ErrSeekNextPicture still reaches the caller in status but is not reported.
    if (*status != 0 && *status != ErrSeekNextPicture)
        vrnError(*status);
}

// A missing value is read as 0, and where that would be mistaken for a real setting the case asks
// for hasValue first. Cases that adjust a value write it back to values[0], so the caller sees
// what was made of it. Unknown options are ignored with status 0.
void vrnSetOption(OutputState* handle, int option, int count, FrontWord* values, int* status)
{
    *status = 0;
    if (selectOutputState(handle) != 0) {
        *status = ErrBadHandle;
        return;
    }
    OutputState& os = *handle;
    bool hasValue = count > 0 && values;
    FrontWord v = hasValue ? values[0] : 0;
    auto i32 = int32_t(v);
    switch (option) {
    case OptVdcClamp:
        // Only 0, 16 and 32 are accepted; anything else gives status -1 and keeps the mode and
        // range in force. Mode 0 leaves the range as it is.
        if (i32 == 0) {
            os.vdcClampMode = 0;
        } else if (i32 == 16) {
            os.vdcClampMode = 16;
            os.clampRange[0] = -32767.0f;
            os.clampRange[1] = 32767.0f;
        } else if (i32 == 32) {
            os.vdcClampMode = 32;
            os.clampRange[0] = -2147483648.0f;
            os.clampRange[1] = 2147483648.0f;
        } else {
            *status = -1;
        }
        break;
    case OptTrace:
        os.traceSwitch = i32;
        break;
    case OptFontMapPath:
        *status = replaceText(&os.fontMapPath, reinterpret_cast<const char*>(v));
        break;
    case OptFontDirectory:
        *status = replaceText(&os.fontDirectory, reinterpret_cast<const char*>(v));
        break;
    case OptTextAttributesOff:
        os.textAttributeSwitch = 0;
        break;
    case OptMaxPointsPerCall: {
        // The rounded number is written back even when it is then refused: 7 is stored as 6, while
        // 1 comes back as 0 and leaves the setting alone.
        int32_t even = evenDown(i32);
        if (hasValue && even != i32)
            values[0] = even;
        // Fewer than two points cannot carry a line piece; the upper bound
        // keeps the point buffer size from overflowing.
        if (even >= 2 && even <= MaxPointsPerCallLimit)
            os.maxPointsPerCall = even;
        break;
    }
    case OptMemoryInput:
        // Values up to 100 are ignored, so this option can switch memory input on but not off.
        // commandAttachMetafile acts on it, which means it must be set earlier.
        if (i32 > 100) {
            os.memoryInputOn = 1;
            os.memoryInputSize = i32;
        }
        break;
    case OptDriverOverride:
        os.driverOverrideBits = uint32_t(i32);
        break;
    case OptRotation: {
        // The remainder keeps its sign: 450 becomes 90 and is stored as about 1.5708 radians,
        // while -450 becomes -90. The caller gets degrees back, not radians.
        int32_t degrees = i32 % 360;
        if (hasValue)
            values[0] = degrees;
        os.rotation = float(degrees * 3.1415926535 / 180.0);
        break;
    }
    case OptOutlineText:
        // Switched on whatever the value; only a positive one also replaces the parameter.
        os.outlineTextOn = 1;
        if (i32 > 0)
            os.outlineTextParameter = i32;
        break;
    case OptTextMode:
        if (hasValue && i32 >= 0 && i32 <= 2)
            os.textMode = i32;
        break;
    case OptClosingCornerOff:
        os.closingCornerSwitch = 0;
        break;
    case OptStopRequest:
        os.stopRequest = 1;
        break;
    case OptGreyFuzz:
        if (hasValue) {
            os.greyFuzzSet = 1;
            // Only the low byte counts, so 300 is stored as 44, and 256 as 0, which turns the
            // standard palette mode off. greyFuzzSet still records that the option was given.
            os.greyFuzzPercent = uint8_t(v & 0xFF);
            os.standardPaletteMode = os.greyFuzzPercent != 0;
        }
        break;
    case OptRestrictedTextFit:
        if (hasValue && i32 >= 0 && i32 <= 7)
            os.restrictedTextFit = i32;
        break;
    case OptImageSwitch:
        if (hasValue)
            os.imageSwitch = uint8_t(v & 0xFF);
        break;
    case OptImageBandBudget:
        if (hasValue)
            os.imageBandBudget = i32;
        break;
    case OptMaxPointsPerPolygon: {
        int32_t even = evenDown(i32);
        if (hasValue && even != i32)
            values[0] = even;
        os.maxPointsPerPolygon = even;
        break;
    }
    case OptTextSimulation:
        if (hasValue && i32 != 0)
            os.textSimulation = 1;
        break;
    case OptMaxPointsPerPolygonSet: {
        int32_t even = evenDown(i32);
        if (hasValue && even != i32)
            values[0] = even;
        os.maxPointsPerPolygonSet = even;
        break;
    }
    case OptMetafileProducer:
        if (i32 >= 0 && i32 <= 9)
            os.metafileProducer = i32;
        break;
    case OptStoredSwitch:
        // Without a value this switches off, whereas the two options below leave their setting
        // alone in that case.
        os.storedSwitch = i32 != 0;
        break;
    case OptApsBodyCapture:
        if (hasValue)
            os.apsBodyCapture = i32 != 0;
        break;
    case OptIdentity:
        if (hasValue)
            os.identitySwitch = i32 != 0;
        break;
    default:
        break;
    }
}

// The caller's stream is written only on success, and every failure, a bad handle included, comes
// back as ErrOpenMetafile. The stream is also noted as the one memory input works from.
int vrnOpenFile(OutputState* handle, const char* path, int* encoding, FILE** stream)
{
    if (selectOutputState(handle) != 0)
        return ErrOpenMetafile;
    FILE* opened = nullptr;
    if (rsxOpen(handle->contextIndex, path, encoding, &opened) != 0)
        return ErrOpenMetafile;
    *stream = opened;
    handle->memoryInput.stream = opened;
    return 0;
}

int vrnStatusClass(OutputState*, int status) { return status != 0 ? 3 : 0; }

// Tries the configured directory, the VRNFONTS variable, the directory of the font map and finally
// the current directory; the first that kqrOlf_font_Init accepts wins. A directory found through
// the variable or the font map is copied into fontDirectory and so comes first next time; the
// current directory is not remembered.
int vrnFindFontDir()
{
    OutputState& os = *currentOutputState();
    static const char CurrentDirectory[] = ".\\";
    if (tryFontDirectory(os.fontDirectory))
        return 0;
    const char* env = std::getenv("VRNFONTS");
    if (tryFontDirectory(env))
        return replaceText(&os.fontDirectory, env);
    if (!os.fontMapPath)
        return kqrOlf_font_Init(CurrentDirectory);
    char dir[256];
    // strncpy writes no terminator when the path fills the space, hence the explicit zero at 255.
    // Cutting at the last backslash turns C:\maps\font.map into C:\maps.
    std::strncpy(dir, os.fontMapPath, 255);
    dir[255] = '\0';
    if (char* cut = std::strrchr(dir, '\\'))
        *cut = '\0';
    if (tryFontDirectory(dir))
        return replaceText(&os.fontDirectory, dir);
    return kqrOlf_font_Init(CurrentDirectory);
}

// Asks about the current context without selecting a handle; both numbers are 0 when there is
// none.
void vrnCurrentElement(int pair[2])
{
    const InterpreterContext* c = currentContext();
    pair[0] = c ? c->element.cls : 0;
    pair[1] = c ? c->element.id : 0;
}

int vrnSkipPicture(OutputState* handle)
{
    if (selectOutputState(handle) != 0)
        return ErrBadHandle;
    return rsxSkip(handle->contextIndex);
}

// Null for a handle that cannot be selected, so callers have to check before printing the text.
const char* vrnErrText(OutputState* handle, int code)
{
    if (selectOutputState(handle) != 0)
        return nullptr;
    const char* text = nullptr;
    vrnErrMsg(code, &text);
    return text;
}

int rsxCurrentElementCode()
{
    const InterpreterContext* c = currentContext();
    return c ? c->element.code : EC_UNKNOWN;
}

const char* rsxEncodingName(int encoding)
{
    switch (encoding) {
    case EncodingBinary: return "bin";
    case EncodingCharacter: return "chr";
    case EncodingClearText: return "ctx";
    default: return nullptr;
    }
}

// Selection mode 0 needs a single component whatever the colour model, and so does the case
// without a context. Otherwise it is 3, or 4 for model 4.
int rsxColourComponentCount()
{
    const InterpreterContext* c = currentContext();
    if (!c || c->element.colourSelectionMode == 0)
        return 1;
    return c->element.colourModel == 4 ? 4 : 3;
}

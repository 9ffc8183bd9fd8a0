/*
 * Drives interpretation of a metafile: fetches an element header, filters it, passes it to the
 * handler of its class, reports errors, then lets the reader finish the element and polls for an
 * abort. One loop runs until a picture or the metafile ends, the other replays segment content
 * without counting. Separately, a state check compares each code with a table of major and minor
 * states and versions, and may move the state or mark the element refused, which the filter then
 * consults. Everything works on the current context and output state, so these must be set first.
 */
#include "interpreter/loop/element_loop.h"

#include <cstdio>

#include "interpreter/elements/attribute_elements.h"
#include "interpreter/records/console.h"
#include "interpreter/elements/control_elements.h"
#include "interpreter/elements/delimiter_elements.h"
#include "interpreter/elements/escape_elements.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/element_codes.h"
#include "interpreter/records/errors.h"
#include "interpreter/elements/graphical_primitives.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/records/output_state.h"
#include "interpreter/elements/picture_descriptor.h"
#include "interpreter/elements/segment_elements.h"
#include "interpreter/front/picture_directory.h"
#include "interpreter/loop/state_stacks.h"
#include "interpreter/loop/state_table.h"

// Classes whose handlers exist; the others are read and passed over.
ClassHandler classHandlers[ClassHandlerCount] = {rsxdlm, rsxmfd, rsxpcd, rsxctl, rsxgpr,
                                                 rsxatr, rsxesc, rsxext, rsxseg, rsxaps};

// Replaces the entry for a class; an index out of range is ignored. A null handler makes
// dispatchElement pass the class over.
void registerClassHandler(int cls, ClassHandler handler)
{
    if (cls >= 0 && cls < ClassHandlerCount)
        classHandlers[cls] = handler;
}

// Returns the reader's result, or -1 if there is no context or header reader.
int readNextHeader()
{
    InterpreterContext* ctx = currentContext();
    if (!ctx || !ctx->readers || !ctx->readers->readHeader)
        return -1;
    // Position is noted before the read. Movement in any one of the three values counts as
    // progress, so only a read that left them all alone is turned into -1.
    const uint8_t* base = ctx->input.base;
    const int32_t bit = ctx->input.bitPosition;
    const int32_t bytes = ctx->element.byteCounter;
    int header = ctx->readers->readHeader();
    // A header read that consumed nothing would be read again for ever:
    // take it as the end of the input.
    if (header != -1 && base == ctx->input.base && bit == ctx->input.bitPosition && bytes == ctx->element.byteCounter)
        return -1;
    return header;
}

// The return value says whether a handler took the element; the handler's own outcome goes into
// result, which stays untouched when there is none.
int dispatchElement(int cls, int* result)
{
    if (cls < 0 || cls >= ClassHandlerCount || !classHandlers[cls])
        return 0;
    classHandlers[cls](result);
    return 1;
}

namespace {
constexpr int ClassGraphicalPrimitive = 4;
constexpr int UnknownVersion = -1;

// Lowest declared version of the metafile element list set names 180..186.
constexpr int16_t SetNameVersion[] = {0, 0, 2, 2, 2, 3, 4};

// Refusal: the element is marked, and the error reported unless the caller
// is only skipping or searching.
int refuse(InterpreterContext* ctx, int32_t error)
{
    // The mark is set even in quiet mode, since elementFilter depends on it; takeHeader clears it
    // when a new header is read.
    ctx->element.refused = 1;
    if (!ctx->quiet)
        vrnError(error);
    return -1;
}

// A misplaced BEGIN or END PICTURE still moves to where the file most
// likely is, so the elements after it are judged sensibly.
int refuseState(InterpreterContext* ctx, int code, int32_t error)
{
    // The error is reported before the state moves, and the answer stays -1 although the state may
    // have changed.
    refuse(ctx, error);
    if (code == EC_BEGPIC) {
        ctx->majorState = MajorPictureBody;
        ctx->minorState = MinorNone;
    } else if (code == EC_ENDPIC) {
        ctx->majorState = MajorBetweenPictures;
        ctx->minorState = MinorNone;
    }
    return -1;
}

// Codes in neither the table nor the set name range give 0, which no version fails.
int lowestVersion(int code)
{
    if (code >= 0 && code < StateTableRows)
        return StateTable[code][StateColumnVersion];
    if (code >= EC_DRAWINGSET && code <= EC_VERSION4)
        return SetNameVersion[code - EC_DRAWINGSET];
    return 0;
}

// Applies the version column of a code below 180; 0 passes, -1 refused.
int checkVersion(InterpreterContext* ctx, int code)
{
    // With a known version 2, a code needing 3 is refused. With an unknown version it passes and
    // raises highestVersionSeen to 3; only a need above 4 is refused.
    int lowest = StateTable[code][StateColumnVersion];
    if (ctx->version == UnknownVersion) {
        if (lowest > 4)
            return refuse(ctx, ErrVersion);
        if (lowest > ctx->highestVersionSeen)
            ctx->highestVersionSeen = int16_t(lowest);
        return 0;
    }
    if (lowest > ctx->version)
        return refuse(ctx, ErrVersion);
    return 0;
}

// Answers 1 if the major state changed, 0 if the element passes without a change, and -1 if it is
// refused. Besides plain states, the action number encodes an operation by its range, with the
// target state as an offset within it.
int applyMajorAction(InterpreterContext* ctx, int code, int16_t action)
{
    const int16_t before = ctx->majorState;
    // An unknown version is -1 and so counts as older than 2 here.
    const bool version2 = ctx->version >= 2;
    if (action == MajorAllowed)
        return 0;
    if (action == MajorForbidden)
        return refuseState(ctx, code, ErrMajorState);
    if (action == MajorPop) {
        ctx->majorState = majorSt_pop();
    } else if (action >= MajorPushMinorFirst && action <= MajorPushMinorLast) {
        // The old minor state is kept for a later MinorPop. The action is the new minor state plus
        // 10, so 13 would mean state 3. The major state stays, hence the answer is 0.
        minorSt_push(ctx->minorState);
        ctx->minorState = int16_t(action - 10);
    } else if (action >= MajorTextFirst && action <= MajorTextLast) {
        // Only noted here; stcTextState acts on it once it is known whether the text is final.
        ctx->textFlag = 2;
    } else if (action == MajorVersion2Only) {
        if (!version2)
            return refuse(ctx, ErrVersionHere);
    } else if (action >= MajorSetVersion2First && action <= MajorSetVersion2Last) {
        if (!version2)
            return refuse(ctx, ErrVersionStateChange);
        ctx->majorState = int16_t(action - 40);
    } else if (action >= MajorPushVersion2First && action <= MajorPushVersion2Last) {
        // Version 1 or unknown: allowed as it stands.
        if (version2) {
            // The push must come before the change, as MajorPop returns to this saved state. The
            // target is the action less 50.
            majorSt_push(ctx->majorState);
            ctx->majorState = int16_t(action - 50);
        }
    } else {
        ctx->majorState = action;
    }
    // Compared rather than assumed, because a pop or a set can land on the state already in force.
    return ctx->majorState != before ? 1 : 0;
}

void callBracket(OutputState* os, InterpreterContext* ctx, int phase)
{
    if (auto bracket = driverEntry<Slot_bracket>(os->driver))
        bracket(os->driverUser, ctx->elementCounter, phase, ctx->element.id, BracketElementPrimitive, &os->driverStatus);
}

// Start of a loop pass: 0 with a header in hand, else the reader's result.
// A pending header keeps its refusal and the abort it caused.
int takeHeader(InterpreterContext* ctx, OutputState* os)
{
    ctx->elementError = 0;
    // A pending header was read in an earlier pass and not consumed. Clearing the refusal or abort
    // flags here would lose what was decided when it was read.
    if (ctx->headerPending) {
        ctx->headerPending = 0;
        return 0;
    }
    ctx->element.refused = 0;
    os->abortElement = 0;
    return readNextHeader();
}

int endElement(InterpreterContext* ctx, int executed)
{
    if (!ctx->readers || !ctx->readers->endElement)
        return -1;
    return ctx->readers->endElement(executed);
}
}

// Returns -1 on a stop or end of input, -2 after END METAFILE, 0 when the descriptor pass reaches
// a picture, and otherwise an error, a nonzero result from finishing an element, or the result of
// the END PICTURE element.
int rsxMainLoop()
{
    InterpreterContext* ctx = currentContext();
    OutputState* os = currentOutputState();
    if (!ctx || !os)
        return -1;
    for (;;) {
        int result = 0;     // per element, so every error is reported once
        int executed = 1;
        int header = takeHeader(ctx, os);
        const bool endOfInput = header == -1 && ctx->elementCounter != 0;
        // A failure before the first element counts as an unknown encoding; the same failure later
        // is either the end of input or one unrecognized element.
        if (header != 0 && ctx->elementCounter == 0) {
            vrnError(ErrEncodingNotDetected);
            return ErrEncodingNotDetected;
        }
        // At the end of input this may still be the previous element's code, so the -1 result has
        // to return before the code is tested below.
        const int code = ctx->element.code;
        if (endOfInput) {
            result = -1;
        } else {
            // Reported only: the element is still counted, filtered and finished, so the loop can
            // move past it.
            if (header != 0)
                vrnError(ErrUnrecognizedElement);

            // The first BEGIN PICTURE ends the descriptor pass without being executed. Its header
            // stays pending, so the next call starts with it. The counter has not yet advanced,
            // hence the + 1: after 7 elements, the directory gets 8.
            if (code == EC_BEGPIC && ctx->descriptorMode) {
                ++ctx->pictureCounter;
                recordPictureDirectory(ctx->pictureCounter, ctx->element.elementStart, ctx->elementCounter + 1);
                ctx->headerPending = 1;
                ctx->descriptorMode = 0;
                return result;
            }

            ++ctx->elementCounter;
            int filter = elementFilter(code);
            // The stop is -1 whatever the element did: the front must not
            // take it for a finished picture.
            if (filter == -1)
                return -1;
            // Skipped: the reader finishes the element as not executed, and neither a handler nor
            // endOfElement runs.
            if (filter == -2) {
                int ended = endElement(ctx, 0);
                if (ended != 0)
                    return ended;
                continue;
            }

            // Nothing read the parameters of an element no handler took.
            if (code < 0 || !dispatchElement(ctx->element.cls, &result))
                executed = 0;
        }

        // A negative error noted in the context during the element takes precedence over the
        // handler's result.
        if (ctx->elementError < 0)
            result = ctx->elementError;
        // Errors of element severity make the reader finish the element as not executed; other
        // severities leave that flag alone.
        if (result != 0 && vrnError(result) == SeverityElement)
            executed = 0;
        if (result == -1)
            return -1;

        // The answers of both closing calls are dropped, because the metafile is over and -2 is
        // returned whatever they say.
        if (code == EC_ENDMF) {
            endElement(ctx, 0);
            endOfElement();
            return -2;
        }
        int ended = endElement(ctx, executed);
        if (ended != 0)
            return ended;
        ended = endOfElement();
        if (ended != 0)
            return ended;

        if (code == EC_ENDPIC) {
            ++ctx->pictureCounter;
            return result;
        }
    }
}

// Same cycle as the main loop, but it touches no element or picture counters and has no exit for
// END PICTURE or END METAFILE. It runs until the input ends, a stop is asked for or finishing an
// element gives a nonzero value.
int rsxSegmentLoop()
{
    InterpreterContext* ctx = currentContext();
    OutputState* os = currentOutputState();
    if (!ctx || !os)
        return -1;
    for (;;) {
        int result = 0;
        int executed = 1;
        int header = takeHeader(ctx, os);
        // Checked before anything else, so the end of the segment's input is no error, even on the
        // first pass.
        if (header == -1)
            return -1;
        if (header != 0)
            vrnError(ErrUnrecognizedElement);
        const int code = ctx->element.code;

        int filter = elementFilter(code);
        if (filter == -1)
            return -1;
        if (filter == -2) {
            int ended = endElement(ctx, 0);
            if (ended != 0)
                return ended;
            continue;
        }
        // Nothing read the parameters of an element no handler took.
        if (code < 0 || !dispatchElement(ctx->element.cls, &result))
            executed = 0;

        if (ctx->elementError < 0)
            result = ctx->elementError;
        if (result != 0)
            vrnError(result);
        if (result == -1)
            return -1;

        int ended = endElement(ctx, executed);
        if (ended != 0)
            return ended;
        ended = endOfElement();
        if (ended != 0)
            return ended;
    }
}

// Checks the current element against the state table: 1 if the major state changed, 0 if it
// passes, -1 if refused. Version comes first, then the minor state, then the major state.
int rsxstc()
{
    InterpreterContext* ctx = currentContext();
    if (!ctx)
        return -1;
    const int code = ctx->element.code;
    if (code < 0)
        return 0;
    // Reset for each element, so that stcTextState never acts on an earlier element's flag.
    ctx->textFlag = 0;

    if (ctx->majorState == MajorNoMetafile) {
        if (code == EC_BEGMF) {
            ctx->majorState = MajorMetafileDescriptor;
            ctx->minorState = MinorNone;
            return 1;
        }
        return refuse(ctx, ErrNoBeginMetafile);
    }

    // Set names and DASHCAP can arrive as elements in clear text but have
    // no row: only the version decides, and they change no state.
    if (code >= StateTableRows) {
        if (code > EC_VERSION4)
            return 0;
        if (stcVersionCheck(code) != 0)
            return refuse(ctx, ErrVersion);
        if (ctx->version == UnknownVersion && lowestVersion(code) > ctx->highestVersionSeen)
            ctx->highestVersionSeen = int16_t(lowestVersion(code));
        return 0;
    }
    if (checkVersion(ctx, code) != 0)
        return -1;

    const int16_t major = ctx->majorState;
    const int16_t minor = ctx->minorState;
    // Major states start at 1, while minor state 0 is valid and means that none is active.
    const bool majorValid = major >= 1 && major <= MajorStateCount;
    const bool minorValid = minor >= 0 && minor <= MinorStateCount;
    char text[48];
    if (!majorValid) {
        std::snprintf(text, sizeof text, "rsxstc: major state error: %d\n", int(major));
        consoleMessage(text);
    }
    if (!minorValid) {
        std::snprintf(text, sizeof text, "rsxstc: minor state error: %d\n", int(minor));
        consoleMessage(text);
    }
    // A state outside the table must never index it.
    if (!majorValid)
        return refuseState(ctx, code, ErrMajorState);
    if (!minorValid)
        return refuseState(ctx, code, ErrMinorState);

    const int16_t* row = StateTable[code];
    // An active minor state decides first. Its allow, pop and append actions return without
    // consulting the major column; only other values fall through to it.
    if (minor != 0) {
        switch (row[StateColumnMinor + minor]) {
        case MinorAllowed:
            return 0;
        case MinorForbidden:
            return refuseState(ctx, code, ErrMinorState);
        case MinorPop:
            ctx->minorState = minorSt_pop();
            return 0;
        case MinorAppendText:
            ctx->textFlag = 1;
            return 0;
        default:
            break;
        }
    }
    return applyMajorAction(ctx, code, row[StateColumnMajor + major]);
}

// Answers 0 to go on, -1 to stop the loop and -2 to skip the element.
int elementFilter(int code)
{
    InterpreterContext* ctx = currentContext();
    OutputState* os = currentOutputState();
    if (!ctx || !os)
        return -1;
    // These abort requests are honoured here only for a refused element, and each is cleared once
    // used so that it acts once. A refused element with neither request goes on to the handlers.
    if (ctx->element.refused) {
        if (os->abortElement) {
            os->abortElement = 0;
            return -2;
        }
        if (os->abortAll) {
            os->abortAll = 0;
            return -1;
        }
    }
    os->suppressElement = 0;

    const int cls = ctx->element.cls;
    if (!os->driverKeepsSegments) {
        // The interpreter records and replays segments itself.
        if (code == EC_BEGSEG || code == EC_ENDSEG)
            return 0;
        // Suppressed elements still return 0, so their handlers run and their parameters are read.
        if (ctx->majorState == MajorDescriptorSegment) {
            os->suppressElement = 1;
            return 0;
        }
        if (ctx->majorState == MajorPictureDescriptorSegment) {
            // Picture descriptor, control and attribute classes stay active in this state; the
            // rest are suppressed.
            if (cls != 2 && cls != 3 && cls != 5)
                os->suppressElement = 1;
            return 0;
        }
    }

    if (ctx->majorState == MajorStructureBody) {
        // Either region entry is enough, but capture also needs apsBodyCapture. Outside a
        // structure body the flag keeps its last value.
        const bool regionEntry =
            hasDriverEntry<Slot_apsPolygonSetRegion>(os->driver) || hasDriverEntry<Slot_apsPolygonRegion>(os->driver);
        os->apsCapture = regionEntry && os->apsBodyCapture ? 1 : 0;
    }

    if (cls == ClassGraphicalPrimitive || code == EC_COPYSEG)
        applySegmentCopyTransformation();
    if (cls == ClassGraphicalPrimitive) {
        callBracket(os, ctx, BracketBegin);
        // Tested after the bracket call, so a request raised during it stops the loop before the
        // primitive is handled.
        if (os->stopRequest)
            return -1;
    }
    return 0;
}

int endOfElement()
{
    InterpreterContext* ctx = currentContext();
    OutputState* os = currentOutputState();
    if (!ctx || !os)
        return -1;
    if (ctx->element.cls == ClassGraphicalPrimitive)
        callBracket(os, ctx, BracketEnd);
    // The driver is polled even if abortAll is already set. Either one gives -1, and the request
    // is cleared so that a later loop can start afresh.
    int polled = 0;
    if (auto poll = driverEntry<Slot_pollAbort>(os->driver))
        polled = poll(os->driverUser);
    if (os->abortAll || polled != 0) {
        os->abortAll = 0;
        return -1;
    }
    return 0;
}

// Pairs the pushes and pops of the minor state around split text. Non-final text with flag 2
// pushes the state and waits; a final append with flag 1 pops it. A non-final append changes
// nothing, so the wait continues.
void stcTextState(int notFinal)
{
    InterpreterContext* ctx = currentContext();
    if (!ctx)
        return;
    if (notFinal) {
        if (ctx->textFlag == 2) {
            minorSt_push(ctx->minorState);
            ctx->minorState = MinorAwaitingAppendText;
        }
    } else if (ctx->textFlag == 1) {
        ctx->minorState = minorSt_pop();
    }
}

// Acts only while defaults are being replaced, so a call in another state is harmless to the
// state.
void stcEndDefaults()
{
    InterpreterContext* ctx = currentContext();
    if (ctx && ctx->majorState == MajorDefaultsReplacement)
        ctx->majorState = MajorMetafileDescriptor;
}

// Changes no state and reports nothing. A code needing version 3 fails for version 2 and passes
// for an unknown version, where only needs of 4 or more fail. Negative codes and a missing context
// give -1.
int stcVersionCheck(int code)
{
    if (code < 0)
        return -1;
    const InterpreterContext* ctx = currentContext();
    if (!ctx)
        return -1;
    const int lowest = lowestVersion(code);
    if (ctx->version == UnknownVersion)
        return lowest >= 4 ? -1 : 0;
    return lowest > ctx->version ? -1 : 0;
}

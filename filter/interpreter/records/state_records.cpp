/*
 * Keeps the table of output instances and the table of interpreter contexts, with one current
 * record in each. newOutputState makes an instance together with its context and links them by
 * contextIndex; initOutputState must follow to set the defaults. Layers above take part through
 * the hooks in parts, and a null hook is skipped. All of this is plain global state without
 * locking, and most functions work on the current records, so selecting the right one comes first.
 */
#include <cstring>

#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"

namespace {
// A null entry is a free slot; the entries double as the list of valid handles.
OutputState* instanceTable[MaxInstances];
int openInstances;
OutputState* currentInstance;

// Grows on demand. Only the pointer array is resized, so the contexts themselves stay where they
// are and an index remains valid until its context is freed.
InterpreterContext** contextSlots;
int contextCapacity;
int liveContexts;
InterpreterContext* current;

InstanceParts parts;

// Also called for a half-built context from newInterpreterContext, so a releaseContext hook must
// cope with a record whose fields are still zero.
void freeContextRecord(InterpreterContext* ctx)
{
    if (parts.releaseContext)
        parts.releaseContext(ctx);
    kqr_free(ctx->primitiveBuffer);
    kqr_free(ctx->workArray);
    kqr_free(ctx->inputBuffer);
    kqr_free(ctx->minorStack.entries);
    kqr_free(ctx->majorStack.entries);
    kqr_free(ctx->elementStates.entries);
    kqr_free(ctx->inputSources.entries);
    kqr_free(ctx->readers);
    kqr_free(ctx);
}

// Frees what the instance holds but not the record itself. The instance must be current, because
// freeColrTables takes no handle. The release hook runs first, while the lists still exist, and
// detach last, since it frees the layer states that release works on.
void freeInstanceOwned(OutputState* os)
{
    if (parts.release)
        parts.release(os);
    for (int i = 0; i < os->ownedPointerCount; ++i)
        kqr_free(os->ownedPointers[i]);
    kqr_free(os->ownedPointers);
    kqr_free(os->pointBuffer);
    kqr_free(os->fontDirectory);
    kqr_free(os->fontMapPath);
    kqr_free(os->workstationType);
    kqr_free(os->matrixStack);
    freeAttrBlock(&os->currentAttributes);
    freeAttrBlock(&os->defaultAttributes);
    freeAttrBlock(&os->bodyStartAttributes);
    freeColrTables();
    if (parts.detach)
        parts.detach(os);
}
}

InstanceParts* instanceParts() { return &parts; }

OutputState* currentOutputState() { return currentInstance; }
InterpreterContext* currentContext() { return current; }
int openInstanceCount() { return openInstances; }

OutputState* newOutputState()
{
    if (openInstances == 0)
        std::memset(instanceTable, 0, sizeof instanceTable);
    // Takes the lowest free slot; with five instances open the sixth request returns null.
    int slot = 0;
    while (slot < MaxInstances && instanceTable[slot])
        ++slot;
    if (slot == MaxInstances)
        return nullptr;
    auto* os = static_cast<OutputState*>(kqr_calloc(1, sizeof(OutputState)));
    if (!os)
        return nullptr;
    // A failed attach leaves nothing allocated, so only the record needs freeing here.
    if (parts.attach && parts.attach(os) != 0) {
        kqr_free(os);
        return nullptr;
    }
    // Also makes the new context current. On failure the steps so far are undone in reverse order;
    // the instance enters the table only after everything has succeeded.
    int index = rsxNew();
    if (index < 0) {
        if (parts.detach)
            parts.detach(os);
        kqr_free(os);
        return nullptr;
    }
    os->contextIndex = index;
    instanceTable[slot] = os;
    ++openInstances;
    currentInstance = os;
    return os;
}

// Clears the current record to zero and sets the non-zero defaults. Only the context index and the
// two layer states are carried across the memset, so call it before the instance owns anything
// else: other pointers would be lost.
void initOutputState()
{
    OutputState* os = currentInstance;
    int32_t index = os->contextIndex;
    OutputLayerState* outputLayer = os->outputLayer;
    TextLayerState* textLayer = os->textLayer;
    std::memset(os, 0, sizeof *os);
    os->contextIndex = index;
    os->outputLayer = outputLayer;
    os->textLayer = textLayer;
    os->traceStream = stderr;
    os->attributeChangeBits = 0x3F;
    os->workstationType = nullptr;
    os->maxPointsPerCall = 5000;
    os->maxPointsPerPolygon = 32767;
    os->maxPointsPerPolygonSet = 32767;
    os->colourTolerance = 0.000001f;
    os->closingCornerSwitch = 1;
    os->memoryInputSize = 4096;
    os->outlineTextParameter = 16;
    os->outlineScale = 1.0f;
    os->restrictedTextFit = -1;
    os->textAttributeSwitch = 1;
    os->textSwitch = 1;
    os->metafileProducer = 1;
    // Points into the record itself, so an OutputState must not be moved or copied byte by byte.
    os->currentBlock = &os->currentAttributes;
    os->maxColourCount = DefaultMaxColourCount;
    os->colourIndexFlag = 1;
    os->colourComponentFlag = 1;
    // Runs last so that the layers find the record's own defaults in place.
    if (parts.init)
        parts.init(os);
}

// Compares the handle with the table without dereferencing it, so null or an already freed handle
// normally gives -1. The current context is not switched; that takes selectInterpreterContext with
// the instance's contextIndex.
int selectOutputState(OutputState* handle)
{
    for (OutputState* os : instanceTable) {
        if (os && os == handle) {
            currentInstance = os;
            return 0;
        }
    }
    return -1;
}

int freeOutputState(OutputState* handle)
{
    int slot = 0;
    while (slot < MaxInstances && instanceTable[slot] != handle)
        ++slot;
    // A null handle matches the first empty slot in the loop above, so it has to be rejected
    // separately.
    if (!handle || slot == MaxInstances)
        return -1;
    // Everything below works on the current records: make the handle's own
    // instance and context current so no other instance loses its context.
    currentInstance = handle;
    // Has to run while the instance is still whole, before its lists and layer states go.
    if (parts.closeContext)
        parts.closeContext(handle->contextIndex);
    freeInstanceOwned(handle);
    kqr_free(handle);
    instanceTable[slot] = nullptr;
    // No instance is current afterwards, even if another one was before the call; the caller must
    // select again.
    currentInstance = nullptr;
    --openInstances;
    return 0;
}

int newInterpreterContext()
{
    int slot = 0;
    while (slot < contextCapacity && contextSlots[slot])
        ++slot;
    // Capacity grows 0, 2, 7, 12 and so on. The added entries must be nulled, because a non-null
    // slot counts as a live context.
    if (slot == contextCapacity) {
        int grown = contextCapacity == 0 ? 2 : contextCapacity + 5;
        if (growArray(size_t(grown), &contextSlots) != 0)
            return ErrOutOfMemory;
        for (int i = contextCapacity; i < grown; ++i)
            contextSlots[i] = nullptr;
        contextCapacity = grown;
    }
    auto* ctx = static_cast<InterpreterContext*>(kqr_calloc(1, sizeof(InterpreterContext)));
    if (!ctx)
        return ErrOutOfMemory;
    ctx->primitiveBuffer = static_cast<uint8_t*>(kqr_malloc(PrimitiveWorkBufferSize));
    ctx->workArray = static_cast<int32_t*>(kqr_calloc(WorkArrayWords, sizeof(int32_t)));
    ctx->inputBuffer = static_cast<uint8_t*>(kqr_calloc(InputBufferSize + 1, 1));
    // The record was zeroed, so a buffer that failed is null and the others can be released
    // together. Slot and live count are still untouched.
    if (!ctx->primitiveBuffer || !ctx->workArray || !ctx->inputBuffer) {
        freeContextRecord(ctx);
        return ErrOutOfMemory;
    }
    contextSlots[slot] = ctx;
    ++liveContexts;
    current = ctx;
    return slot;
}

int selectInterpreterContext(int index)
{
    if (index < 0 || index >= contextCapacity || !contextSlots[index])
        return -1;
    current = contextSlots[index];
    return 0;
}

int freeInterpreterContext(int index)
{
    if (index < 0 || index >= contextCapacity || !contextSlots[index])
        return -1;
    InterpreterContext* ctx = contextSlots[index];
    // Cleared before the record goes, so current never dangles. A releaseContext hook must
    // therefore use its argument and not currentContext().
    if (current == ctx)
        current = nullptr;
    freeContextRecord(ctx);
    contextSlots[index] = nullptr;
    // The last context takes the slot array with it, and the next one starts again at index 0.
    if (--liveContexts == 0) {
        kqr_free(contextSlots);
        contextSlots = nullptr;
        contextCapacity = 0;
    }
    return 0;
}

// Counts allocated slots, not live contexts: after the first context it is 2.
int contextSlotCapacity() { return contextCapacity; }

int rsxNew()
{
    int index = newInterpreterContext();
    if (index < 0)
        return index;
    rsxReset();
    // rsxReset returns nothing, so a failed stack allocation shows only as a null pointer. The
    // stacks come from the resetContext hook; without that hook a new context always ends here
    // with -68.
    if (!current->minorStack.entries || !current->majorStack.entries) {
        freeInterpreterContext(index);
        return ErrOutOfMemory;
    }
    return index;
}

// Puts the current context, which must exist, back to its starting values. Buffers are kept, and
// fields not named here keep their contents, which is why there is no memset of the whole record.
void rsxReset()
{
    InterpreterContext* ctx = current;
    ctx->elementError = 0;
    ctx->majorState = MajorNoMetafile;
    ctx->minorState = MinorNone;
    ctx->version = -1;
    ctx->pictureCounter = 0;
    ctx->elementCounter = 0;
    ctx->defaultsElementCounter = 0;
    ctx->headerPending = 0;
    ctx->stream = nullptr;
    ctx->endOfFile = 0;
    ctx->defaultsRemainingBits = 0;
    ctx->inDefaults = 0;
    ctx->maxColourIndex = 63;
    for (int i = 0; i < 3; ++i) {
        ctx->colourValueExtentMin[i] = 0;
        ctx->colourValueExtentMax[i] = 255;
    }
    ctx->descriptorMode = 1;
    ctx->recordingSegment = nullptr;
    ctx->recordingFlag = 0;
    ctx->quiet = 0;
    ctx->parameterCounter = 0;
    ctx->textFlag = 0;
    ctx->highestVersionSeen = 1;
    // The non-zero element fields must be set after this clearing.
    std::memset(&ctx->element, 0, sizeof ctx->element);
    ctx->element.inputFromFile = 1;
    ctx->element.colourModel = 1;
    ctx->input.refill = nullptr;
    ctx->input.base = ctx->inputBuffer;
    ctx->input.current = ctx->inputBuffer;
    ctx->input.endBits = 0;
    ctx->input.bitPosition = 0;
    ctx->input.sizeBytes = InputBufferSize;
    ctx->input.byteCount = 0;
    for (int16_t& entry : ctx->input.substitution)
        entry = -1;
    ctx->input.substitutionPending = 0;
    ctx->modeWord = 1;
    ctx->stringCodingMode = 0;
    // Comes last, since the hook builds the state stacks on the fields just reset.
    if (parts.resetContext)
        parts.resetContext();
}

#include <cstring>

#include "records/alloc.h"
#include "records/attribute_block.h"
#include "records/colour_tables.h"
#include "elements/control_elements.h"
#include "font_config.h"
#include "mapping/geometry.h"
#include "readers/input.h"
#include "readers/segment_recording.h"
#include "records/interpreter_context.h"
#include "elements/metafile_descriptor.h"
#include "elements/segment_tables.h"
#include "records/output_state.h"
#include "front/picture_directory.h"
#include "loop/state_stacks.h"
#include "structures/aps_tree.h"

namespace {
OutputState* instanceTable[MaxInstances];
int openInstances;
OutputState* currentInstance;

InterpreterContext** contextSlots;
int contextCapacity;
int liveContexts;
InterpreterContext* current;

void freeContextRecord(InterpreterContext* ctx)
{
    kqr_free(ctx->primitiveBuffer);
    kqr_free(ctx->workArray);
    kqr_free(ctx->inputBuffer);
    kqr_free(ctx->minorStack.entries);
    kqr_free(ctx->majorStack.entries);
    if (auto* dir = static_cast<PictureDirectory*>(ctx->pictureDirectory))
        kqr_free(dir->entries);
    kqr_free(ctx->pictureDirectory);
    kqr_free(ctx->elementStates.entries);
    kqr_free(ctx->inputSources.entries);
    kqr_free(ctx->readers);
    freeSegmentRecords(ctx);
    kqr_free(ctx);
}

void freeInstanceOwned(OutputState* os)
{
    for (int i = 0; i < os->ownedPointerCount; ++i)
        kqr_free(os->ownedPointers[i]);
    kqr_free(os->ownedPointers);
    freeMemoryInput();
    freeSegmentTables(os);
    kqr_free(os->pointBuffer);
    kqr_free(os->fontDirectory);
    kqr_free(os->fontMapPath);
    kqr_free(os->workstationType);
    fontCfgFree(os);
    freeFontList();
    kqr_free(os->matrixStack);
    for (int32_t i = 0; i < os->patternEntryCount; ++i) {
        kqr_free(os->patternEntries[i].colourIndexes);
        kqr_free(os->patternEntries[i].further);
    }
    kqr_free(os->patternEntries);
    freePrimContexts();
    outApsFreeTree();
    txtFreePieces();
    freeAttrBlock(&os->currentAttributes);
    freeAttrBlock(&os->defaultAttributes);
    freeAttrBlock(&os->bodyStartAttributes);
    freeColrTables();
    outFreeLayerState(&os->outputLayer);
}
}

OutputState* currentOutputState() { return currentInstance; }
InterpreterContext* currentContext() { return current; }
int openInstanceCount() { return openInstances; }

OutputState* newOutputState()
{
    if (openInstances == 0)
        std::memset(instanceTable, 0, sizeof instanceTable);
    int slot = 0;
    while (slot < MaxInstances && instanceTable[slot])
        ++slot;
    if (slot == MaxInstances)
        return nullptr;
    auto* os = static_cast<OutputState*>(kqr_calloc(1, sizeof(OutputState)));
    if (!os)
        return nullptr;
    int index = rsxNew();
    if (index < 0) {
        kqr_free(os);
        return nullptr;
    }
    os->contextIndex = index;
    instanceTable[slot] = os;
    ++openInstances;
    currentInstance = os;
    return os;
}

void initOutputState()
{
    OutputState* os = currentInstance;
    int32_t index = os->contextIndex;
    std::memset(os, 0, sizeof *os);
    os->contextIndex = index;
    os->traceStream = stderr;
    os->attributeChangeBits = 0x3F;
    os->workstationType = nullptr;
    os->maxPointsPerCall = 5000;
    os->maxPointsPerPolygon = 32767;
    os->maxPointsPerPolygonSet = 32767;
    os->colourTolerance = 0.000001f;
    os->option22Switch = 1;
    os->memoryInputSize = 4096;
    os->outlineTextParameter = 16;
    os->outlineScale = 1.0f;
    os->restrictedTextFit = -1;
    os->textAttributeSwitch = 1;
    os->textSwitch = 1;
    os->metafileProducer = 1;
    os->currentBlock = &os->currentAttributes;
    os->maxColourCount = DefaultMaxColourCount;
    os->colourIndexFlag = 1;
    os->colourComponentFlag = 1;
    outInitLayerState(&os->outputLayer);
}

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
    if (!handle || slot == MaxInstances)
        return -1;
    // Everything below works on the current records: make the handle's own
    // instance and context current so no other instance loses its context.
    currentInstance = handle;
    rsxClose(handle->contextIndex);
    freeInstanceOwned(handle);
    kqr_free(handle);
    instanceTable[slot] = nullptr;
    currentInstance = nullptr;
    --openInstances;
    return 0;
}

int newInterpreterContext()
{
    int slot = 0;
    while (slot < contextCapacity && contextSlots[slot])
        ++slot;
    if (slot == contextCapacity) {
        int grown = contextCapacity == 0 ? 2 : contextCapacity + 5;
        if (growArray(size_t(grown), &contextSlots) != 0)
            return -68;
        for (int i = contextCapacity; i < grown; ++i)
            contextSlots[i] = nullptr;
        contextCapacity = grown;
    }
    auto* ctx = static_cast<InterpreterContext*>(kqr_calloc(1, sizeof(InterpreterContext)));
    if (!ctx)
        return -68;
    ctx->primitiveBuffer = static_cast<uint8_t*>(kqr_malloc(PrimitiveWorkBufferSize));
    ctx->workArray = static_cast<int32_t*>(kqr_calloc(WorkArrayWords, sizeof(int32_t)));
    ctx->inputBuffer = static_cast<uint8_t*>(kqr_calloc(InputBufferSize + 1, 1));
    if (!ctx->primitiveBuffer || !ctx->workArray || !ctx->inputBuffer) {
        freeContextRecord(ctx);
        return -68;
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
    if (current == ctx)
        current = nullptr;
    freeContextRecord(ctx);
    contextSlots[index] = nullptr;
    if (--liveContexts == 0) {
        kqr_free(contextSlots);
        contextSlots = nullptr;
        contextCapacity = 0;
    }
    return 0;
}

int contextSlotCapacity() { return contextCapacity; }

int rsxNew()
{
    int index = newInterpreterContext();
    if (index < 0)
        return index;
    rsxReset();
    if (!current->minorStack.entries || !current->majorStack.entries) {
        freeInterpreterContext(index);
        return -68;
    }
    return index;
}

void rsxReset()
{
    InterpreterContext* ctx = current;
    ctx->elementError = 0;
    ctx->majorState = 0;
    ctx->minorState = 0;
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
    stcinit();
}

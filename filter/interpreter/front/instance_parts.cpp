/*
 * Supplies the functions that set up and tear down one instance and its reading contexts, gathered
 * into a table that the records call through. Allocation and initialisation are split: attach
 * gives the instance two zeroed layer blocks, init fills them, release frees what they and the
 * instance's tables own, and detach frees the blocks themselves. Release therefore has to come
 * before detach, since it still reads the output layer block.
 */
#include "interpreter/front/instance_parts.h"

#include <cstring>

#include "interpreter/elements/control_elements.h"
#include "interpreter/elements/metafile_descriptor.h"
#include "interpreter/elements/segment_tables.h"
#include "fonts/font_config.h"
#include "interpreter/front/picture_directory.h"
#include "interpreter/mapping/geometry.h"
#include "interpreter/loop/state_stacks.h"
#include "output/pipeline/effective_attributes.h"
#include "interpreter/readers/input.h"
#include "interpreter/readers/segment_recording.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/errors.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "output/structures/aps_tree.h"
#include "fonts/text/text_pieces.h"

namespace {
void detachLayers(OutputState* os)
{
    kqr_free(os->outputLayer);
    kqr_free(os->textLayer);
    os->outputLayer = nullptr;
    os->textLayer = nullptr;
}

int attachLayers(OutputState* os)
{
    os->outputLayer = static_cast<OutputLayerState*>(kqr_calloc(1, sizeof(OutputLayerState)));
    os->textLayer = static_cast<TextLayerState*>(kqr_calloc(1, sizeof(TextLayerState)));
    if (os->outputLayer && os->textLayer)
        return 0;
    // One of the two may have been allocated; detaching frees it and leaves both pointers null, so
    // a failed attach leaves no half-built instance.
    detachLayers(os);
    return ErrOutOfMemory;
}

void initLayers(OutputState* os)
{
    // As the record's own fields: the text layer starts from zero.
    std::memset(os->textLayer, 0, sizeof *os->textLayer);
    outInitLayerState(os->outputLayer);
}

void releaseLayers(OutputState* os)
{
    freeMemoryInput();
    freeSegmentTables(os);
    fontCfgFree(os);
    freeFontList();
    // Each pattern entry owns two arrays, which have to go before the entry table that holds their
    // pointers.
    for (int32_t i = 0; i < os->patternEntryCount; ++i) {
        kqr_free(os->patternEntries[i].colourIndexes);
        kqr_free(os->patternEntries[i].further);
    }
    kqr_free(os->patternEntries);
    freePrimContexts();
    outApsFreeTree();
    txtFreePieces();
    outFreeLayerState(os->outputLayer);
}

void closeContext(int contextIndex) { rsxClose(contextIndex); }

void releaseContext(InterpreterContext* ctx)
{
    // The entries are reached through the directory, so they are freed first.
    if (auto* dir = static_cast<PictureDirectory*>(ctx->pictureDirectory))
        kqr_free(dir->entries);
    kqr_free(ctx->pictureDirectory);
    ctx->pictureDirectory = nullptr;
    freeSegmentRecords(ctx);
}
}

void wireInstanceParts()
{
    InstanceParts& p = *instanceParts();
    p.attach = attachLayers;
    p.init = initLayers;
    p.release = releaseLayers;
    p.detach = detachLayers;
    p.resetContext = stcinit;
    p.closeContext = closeContext;
    p.releaseContext = releaseContext;
}

// The front's instance record: options, the driver's table and everything
// the output layer needs. One instance is current at a time.
#pragma once
#include <cstdint>
#include <cstdio>

#include "interpreter/records/attribute_block.h"
#include "interpreter/records/cgm_values.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/records/device_description.h"
#include "interpreter/records/driver_table.h"

constexpr int MaxInstances = 5;

struct FontConfigEntry;   // font_config.h
struct FontMapCacheRow;
struct PatternEntry;      // geometry.h
struct SavedPrimitiveContext;   // control_elements.h
struct ApsNode;                 // structures/aps_tree.h
struct OutputLayerState;        // pipeline/effective_attributes.h
struct TextLayerState;          // text/text_pieces.h

// File-backed memory input of front option 13.
struct MemoryInput {
    FILE* stream;
    int32_t filePosition;
    uint8_t* buffer;
    int32_t capacity;   // bytes in buffer: option 13 as the input started, made even
    int32_t word;
};

// A segment's identifier and the 1-based position of its saved attributes.
struct SegmentEntry {
    int32_t id;
    int32_t position;
};

// Attribute states saved at BEGIN SEGMENT; equal states share one block.
struct SegmentTable {
    AttributeBlock* blocks;
    int32_t blockCount;
    SegmentEntry* entries;
    int32_t entryCount;
};

// The COPY SEGMENT in progress: its matrix, the segment's own
// transformation, and whether they were composed into the mapping yet.
struct SegmentCopyState {
    int32_t replayDepth;
    uint8_t applyTransformation;   // the COPY SEGMENT's application flag
    uint8_t transformationApplied;
    CgmMatrix copyMatrix;
    CgmMatrix segmentTransformation;
};

struct OutputState {
    int32_t contextIndex;
    FILE* traceStream;
    uint32_t attributeChangeBits;
    void** ownedPointers;
    int32_t ownedPointerCount;
    char* fontMapPath;
    FontConfigEntry* fontConfigEntries;   // font configuration file, in file order
    int32_t fontConfigCount;
    int32_t fontConfigCapacity;
    FontMapCacheRow* fontMapCache;        // up to 128 rows, allocated on first use
    int32_t fontMapCacheCount;
    char** fontList;                      // FONT LIST names, 256-byte buffers
    int32_t fontListCount;
    float clampRange[2];
    float rotation;             // radians
    // VDC-to-device mapping.
    float deviceWidth;
    DeviceMatrix mainMatrix;
    DeviceMatrix clipMatrix;    // only for the clip rectangle
    uint8_t deviceMirrored;     // exactly one device axis runs backwards
    uint8_t vdcMirrored;        // exactly one VDC axis runs backwards
    uint8_t vdcXReversed;
    uint8_t vdcYReversed;
    uint8_t deviceXReversed;
    uint8_t deviceYReversed;
    uint8_t mappingReady;       // cleared by VDC EXTENT and END PICTURE
    DeviceMatrixEntry* matrixStack;
    int32_t matrixStackAllocated;
    int32_t matrixStackSelected;   // 1-based, 0 none
    int32_t matrixStackInUse;
    int32_t baseMappingPosition;   // first saved unrotated mapping, 0 none
    float deviceClipRectangle[4];  // x1, y1, x2, y2 as last given to the driver
    PatternEntry* patternEntries;
    int32_t patternEntryCount;
    void* driverUser;
    char* workstationType;
    int32_t maxPointsPerCall;
    int32_t maxPointsPerPolygon;
    int32_t maxPointsPerPolygonSet;
    OutputDriverTable driver;
    DeviceDescription device;
    int32_t paletteWords[2];
    float colourTolerance;
    uint32_t driverOverrideBits;   // option 16
    int16_t vdcClampMode;          // option 2: 0, 16, 32
    int32_t traceSwitch;           // option 5
    int32_t outlineTextOn;         // option 19
    int32_t closingCornerSwitch;   // OptClosingCornerOff clears it
    int32_t stopRequest;           // option 23
    uint8_t suppressElement;
    int32_t abortAll;
    int32_t abortElement;
    int32_t memoryInputOn;         // option 13
    MemoryInput memoryInput;
    int32_t memoryInputSize;
    int32_t fileSize;
    uint8_t* pointBuffer;
    uint8_t deviceSetUpDone;
    int32_t pictureBody;
    uint8_t imageSwitch;           // option 26
    uint8_t standardPaletteMode;   // option 24
    uint8_t greyFuzzSet;
    uint8_t greyFuzzPercent;
    int32_t imageBandBudget;       // option 27
    int32_t outlineTextParameter;  // option 19: minimum outline height
    float outlineScale;            // font library units to device units
    float outlineOriginX, outlineOriginY;   // device position of the piece being drawn
    uint8_t textSimulation;        // option 29
    int32_t restrictedTextFit;     // option 25
    int32_t textMode;              // option 20
    char* fontDirectory;
    uint8_t textAttributeSwitch;   // option 10
    int32_t fontsReady;
    int32_t textSwitch;
    int32_t metafileProducer;      // option 31
    int32_t vdcType;               // VDC TYPE of the metafile: 0 integer, 1 real
    uint8_t defaultsExtentGiven;   // VDC EXTENT inside the defaults replacement
    int32_t storedSwitch;          // OptStoredSwitch
    int32_t apsBodyCapture;        // OptApsBodyCapture
    int32_t apsCapture;
    ApsNode** apsTopNodes;         // structure tree of the picture
    int32_t apsTopCount;
    ApsNode* apsCurrent;           // innermost open structure
    int32_t identitySwitch;        // option 34
    uint8_t driverKeepsSegments;   // set at the picture body from the workstation's capability
    int32_t driverStatus;          // the status word the driver entries write
    // Colours and attribute blocks.
    ColourModelTable colourModels;
    PseudoColourTable pseudoColours;
    ProducerColourRecord producerColours;   // as the driver last answered it
    uint8_t colourIndexFlag;                // driver accepts colour indexes
    uint8_t colourComponentFlag;            // driver accepts normalised components
    int32_t maxColourCount;                 // pseudo colour limit, 0 none
    AttributeBlock currentAttributes;
    AttributeBlock defaultAttributes;       // metafile defaults
    AttributeBlock bodyStartAttributes;     // taken at BEGIN PICTURE BODY
    AttributeBlock* currentBlock;           // the block element implementations write
    uint8_t replayFlag;                     // raised while a COPY SEGMENT replay runs
    SegmentTable descriptorSegments;        // segments begun in the metafile descriptor
    SegmentTable bodySegments;              // all others; freed at END PICTURE
    SegmentCopyState segmentCopy;
    int64_t segmentBytesReplayed;           // COPY SEGMENT bytes replayed in this picture
    int32_t segmentReplays;                 // and their number
    SavedPrimitiveContext* primitiveContexts;   // SAVE PRIMITIVE CONTEXT records of the picture
    int32_t primitiveContextCount;
    // Output layer: effective attribute records (the driver attribute
    // cache), clip state last sent, point buffer size (filter/output).
    OutputLayerState* outputLayer;
    // Text layer: queued pieces and their extent (filter/fonts/text).
    TextLayerState* textLayer;
};

OutputState* currentOutputState();

// The current output state's driver entry of a slot; null when it is empty.
template <DriverSlot Slot>
SlotEntry<Slot> outputDriverEntry()
{
    return driverEntry<Slot>(currentOutputState()->driver);
}

// What the layers above the records keep in an instance and its context.
// The front fills the table (wireInstanceParts) before it makes an
// instance; a null entry has nothing to do.
struct InterpreterContext;
struct InstanceParts {
    // Storage of the output and text layer states of a new instance; 0, or
    // -68 out of memory (nothing is left allocated).
    int (*attach)(OutputState* os);
    // Their defaults, once the record's own are set.
    void (*init)(OutputState* os);
    // Frees what those layers hold in the instance (the instance is
    // current); runs before the record frees its own lists.
    void (*release)(OutputState* os);
    // Frees the storage attach made.
    void (*detach)(OutputState* os);
    // The context's element state stacks after a reset of its fields.
    void (*resetContext)();
    // Ends the reading of a context as its instance goes.
    void (*closeContext)(int contextIndex);
    // Frees what the readers and the front keep in a context.
    void (*releaseContext)(InterpreterContext* ctx);
};
InstanceParts* instanceParts();

// Instance table of the front.
OutputState* newOutputState();
void initOutputState();
int selectOutputState(OutputState* handle);
int freeOutputState(OutputState* handle);
int openInstanceCount();

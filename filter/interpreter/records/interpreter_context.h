// The reader record of one open metafile, and the slot table that holds the
// contexts. One context is current; readers and handlers work on it.
#pragma once
#include <cstdint>
#include <cstdio>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/element_codes.h"

struct ReaderTable;   // readers/reader_table.h

// Where the element stream stands (the state table's major columns).
enum MajorState : int16_t {
    MajorNoMetafile = 0,
    MajorBetweenPictures = 1,
    MajorMetafileDescriptor = 2,
    MajorDefaultsReplacement = 3,
    MajorDescriptorSegment = 4,          // segment in the metafile descriptor
    MajorPictureDescriptorSegment = 5,   // segment in a picture descriptor
    MajorPictureDescriptor = 6,
    MajorPictureBody = 7,
    MajorBodySegment = 8,                // segment in a picture body
    MajorStructureHeader = 9,            // application structure before its body
    MajorStructureBody = 10,
};

// What is open inside the major state (the state table's minor columns).
enum MinorState : int16_t {
    MinorNone = 0,
    MinorFigure = 1,
    MinorAwaitingAppendText = 2,
    MinorCompound = 3,             // compound line or compound text path
    MinorProtectionRegion = 4,
    MinorTileArray = 5,
};

enum Encoding : int32_t { EncodingBinary = 1, EncodingCharacter = 2, EncodingClearText = 3 };

constexpr int InputBufferSize = 4096;        // bytes used of the 4097-byte buffer
constexpr int PrimitiveWorkBufferSize = 16384;
constexpr int WorkArrayWords = 2048;
constexpr int SubstitutionMapSize = 128;

// Precisions the readers decode with; a metafile-level copy is kept as the
// descriptor left it and copied in at reader set-up and every BEGIN PICTURE.
struct PrecisionSet {
    int32_t integerPrecision;
    int32_t indexPrecision;
    int32_t namePrecision;
    int32_t colourPrecision;
    int32_t colourIndexPrecision;
    int32_t realFixed;          // 1 fixed point, 0 floating point
    int32_t realWhole;          // fixed: whole-part width; float: exponent width
    int32_t realFraction;       // fixed: fraction width; float: fraction width
    int32_t real64;             // floating point read as IEEE double
    int32_t vdcIntegerPrecision;
    int32_t vdcRealFixed;
    int32_t vdcRealWhole;
    int32_t vdcRealFraction;
    int32_t vdcReal64;
};

// Specification modes of the picture descriptor: they decide whether later
// widths and sizes are read as reals or as VDC values.
struct SpecificationModes {
    int32_t lineWidth;      // 0 absolute, 1 scaled, 2 fractional, 3 millimetres
    int32_t markerSize;
    int32_t edgeWidth;
    int32_t interiorStyle;
};

// REAL PRECISION as the character and clear-text encodings declare it.
struct DeclaredRealPrecision {
    int32_t characterWords[3];
    int32_t characterForm;
    float minimum;          // clear text
    float maximum;
    int32_t digits;
};

// VDC INTEGER and VDC REAL PRECISION as the character and clear-text
// encodings declare them.
struct DeclaredVdcPrecision {
    int32_t integerMinimum;     // clear text
    int32_t integerMaximum;
    int32_t characterWords[3];  // character encoding
    int32_t characterForm;
    float realMinimum;          // clear text
    float realMaximum;
    int32_t realDigits;
};

struct StringContinuation {
    int32_t remaining;     // bytes of the current piece still unread
    int32_t continued;     // 1 when a further piece follows
    int32_t quote;         // open quote character of a clear-text string
};

// Everything that describes the element being read; saved and restored whole
// around embedded reads.
struct ElementState {
    int32_t inputFromFile;       // 1 file, 0 memory
    int32_t elementBits;         // parameter bits of the element
    int32_t partitionBits;       // parameter bits left in the current partition
    int32_t separatorFlags;      // clear text
    int32_t vdcType;             // 0 integer, 1 real
    int32_t colourModel;
    int32_t colourSelectionMode; // 0 indexed, 1 direct
    PrecisionSet precision;
    int32_t byteCounter;
    int16_t cls;
    int16_t id;
    ElementCode code;
    uint8_t partitionFlag;
    int32_t headerStart;
    int32_t elementStart;
    int32_t binaryWords[4];      // the binary reader's precision words
    int32_t incrementalList;
    uint8_t refused;
    StringContinuation string;
};

// The source the byte and bit access reads from: the file buffer or a memory
// block. The refill routine is none for file input.
using RefillRoutine = int (*)(int keep);

struct InputSource {
    RefillRoutine refill;
    uint8_t* base;
    uint8_t* current;
    int32_t endBits;
    int32_t bitPosition;
    int32_t sizeBytes;
    int32_t byteCount;
    int16_t substitution[SubstitutionMapSize];
    uint8_t substitutionPending;
};

template <class T>
struct OwnedStack {
    T* entries;
    int32_t capacity;
    int32_t depth;
};

struct StateStack {
    int16_t* entries;
    int16_t capacity;
    int16_t depth;
};

// Colour-list read of one element: set up by ReaderTable.setupColrList; the
// run in hand survives between readColrList calls.
struct ColourListState {
    int32_t initialised;
    int32_t localPrecision;      // 0: the current colour (index) precision
    int32_t representationMode;  // 0 run length, else packed
    int32_t runRemaining;
    CgmColour runColour;
    // Character encoding: the list's coding type (-1 not read yet) and its
    // open six-bit stream.
    int32_t codingType;
    int32_t streamByte;
    int32_t streamBitsLeft;
};

// Bitmap read of one element: open after a result 2; bitOffset is the
// position inside the last byte of a row (binary rows end on a byte).
struct BitmapReadState {
    int32_t open;
    int32_t bitOffset;
};

// The member of a structured data record being read: its type, the values
// still unread, and whether its colour list reader was set up.
struct SdrMember {
    int32_t type;
    int32_t left;
    int32_t colourListReady;
};

// The raw element bytes of one segment, as read between its BEGIN and END
// SEGMENT, with the reader state saved at its BEGIN SEGMENT.
struct SegmentRecord {
    int32_t id;              // 0 none yet, -1 after a recording
    uint8_t* bytes;
    int32_t capacity;
    int32_t length;
    int32_t statePosition;   // 1-based entry of the element-state stack
    uint8_t failed;          // a byte could not be kept: the record is dropped
};

struct InterpreterContext {
    int32_t elementError;
    int16_t majorState;
    int16_t minorState;
    int32_t version;             // declared metafile version, -1 unknown
    int32_t pictureCounter;
    int32_t elementCounter;
    int32_t defaultsElementCounter;
    uint8_t headerPending;
    FILE* stream;
    uint8_t endOfFile;
    int32_t defaultsRemainingBits;
    uint8_t inDefaults;
    // Descriptor values the readers and handlers consult.
    int32_t maxColourIndex;
    int32_t colourValueExtentMin[3];
    int32_t colourValueExtentMax[3];
    int32_t encoding;
    uint8_t descriptorMode;
    // Character-encoding incremental point state.
    VdcPoint incrementalBase;
    int32_t pointListMode[2];
    // The incremental unit and scale, as powers of two.
    int32_t pointListUnitExponent;
    int32_t pointListScaleExponent;
    // The stream byte of an incremental list and its unread bits: a list
    // is read in chunks, and a chunk may end inside a byte.
    int32_t pointListByte;
    int32_t pointListBitsLeft;
    // Segment recording: the record bytes go to while one is being
    // recorded (none otherwise), the recording flag, and the recorded ones.
    SegmentRecord* recordingSegment;
    int32_t recordingFlag;
    SegmentRecord segmentRecording;
    SegmentRecord* segmentRecords;
    int32_t segmentRecordCount;
    uint8_t quiet;
    int32_t parameterCounter;
    uint8_t textFlag;
    StateStack minorStack;
    StateStack majorStack;
    PrecisionSet metafilePrecision;
    uint8_t* primitiveBuffer;
    void* pictureDirectory;
    int16_t highestVersionSeen;
    ElementState element;
    SdrMember sdrMember;
    OwnedStack<ElementState> elementStates;
    InputSource input;
    uint8_t* inputBuffer;        // the 4097-byte file buffer
    OwnedStack<InputSource> inputSources;
    int32_t segmentWords[2];
    int32_t* workArray;
    int32_t modeWord;
    int32_t stringCodingMode;
    ReaderTable* readers;
    ColourListState colourList;
    BitmapReadState bitmap;
    // Picture descriptor modes in force, and the defaults copies that every
    // BEGIN PICTURE restores.
    SpecificationModes modes;
    SpecificationModes defaultModes;
    int32_t defaultColourSelectionMode;
    DeclaredRealPrecision declaredReal;
    // Declared VDC precisions in force, and the copy the defaults
    // replacement leaves for every BEGIN PICTURE.
    DeclaredVdcPrecision declaredVdc;
    DeclaredVdcPrecision defaultDeclaredVdc;
};

InterpreterContext* currentContext();

// Slot table of contexts.
int newInterpreterContext();
int selectInterpreterContext(int index);
int freeInterpreterContext(int index);
int rsxNew();
void rsxReset();

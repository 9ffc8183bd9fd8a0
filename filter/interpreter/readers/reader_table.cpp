/*
 * Builds the table of function pointers through which a context's parameters are decoded, so that
 * callers need not know the encoding. rsxBuildReaders first points every slot at a stub, then lets
 * one fill function put in the readers of the chosen encoding and sets that encoding's default
 * precisions. Binary and clear text share the byte functions of the input buffer, while the
 * character encoding brings its own. The table belongs to the context and is replaced as a whole
 * on each build.
 */
#include "interpreter/readers/reader_table.h"


#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/readers/binary_reader.h"
#include "interpreter/readers/character_input.h"
#include "interpreter/readers/character_reader.h"
#include "interpreter/readers/clear_text_reader.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"

namespace {

// The entry of every slot an encoding does not fill; one instance per slot
// signature, all with the same effect.
template <class... Args>
int noReader(Args...)
{
    consoleMessage("mixinit: dummy function called\n");
    // Callers take 0 as no value read, so a stubbed slot ends a read without passing for an error,
    // which would be negative.
    return 0;
}

// Deduces the argument types from the slot, so the stub has exactly the slot's type and no
// function pointer cast is needed.
template <class... Args>
void setNoReader(int (*&slot)(Args...))
{
    slot = &noReader<Args...>;
}

// A slot added to ReaderTable needs a line here as well. Otherwise it keeps the zero bytes from
// kqr_calloc, and a call through it in an encoding that does not fill it has no function to reach.
void setAllNoReader(ReaderTable& t)
{
    setNoReader(t.getByte);
    setNoReader(t.nextByte);
    setNoReader(t.peekByte);
    setNoReader(t.readHeader);
    setNoReader(t.endElement);
    // None of the three fill functions replaces this slot, so it stays a stub in every encoding.
    setNoReader(t.noReader);
    setNoReader(t.readInts);
    setNoReader(t.readIntsPrec);
    setNoReader(t.readUintsPrec);
    setNoReader(t.readIndexes);
    setNoReader(t.readName);
    setNoReader(t.readReals);
    setNoReader(t.readDirectColr);
    setNoReader(t.readSignedPrec);
    setNoReader(t.readUnsignedPrec);
    setNoReader(t.beginPointList);
    setNoReader(t.readPointList);
    setNoReader(t.readPoints);
    setNoReader(t.readVdcs);
    setNoReader(t.readEnums);
    setNoReader(t.readMatrix);
    setNoReader(t.readString);
    setNoReader(t.readBitmap);
    setNoReader(t.setupColrList);
    setNoReader(t.readColrList);
}

// Slot 20 of every encoding: the 2 by 2 part as reals, the translation as
// VDC values, through the encoding's own slots.
int readMatrixThroughSlots(CgmMatrix* out)
{
    const ReaderTable& t = *currentContext()->readers;
    int r = t.readReals(4, out->m);
    // Only a complete matrix gives 1. A negative result is passed on, while a short count such as
    // 3 of 4 becomes 0; out may then be partly written.
    if (r != 4)
        return r < 0 ? r : 0;
    r = t.readVdcs(2, out->t);
    if (r != 2)
        return r < 0 ? r : 0;
    return 1;
}

// Clear text keeps no state for a point list, so there is nothing to prepare and callers can still
// call the slot.
int noPointListSetUp() { return 0; }

void fillBinary(ReaderTable& t)
{
    t.getByte = inputGetByte;
    t.nextByte = inputNextByte;
    t.peekByte = inputPeekByte;
    t.readHeader = binReadHeader;
    t.endElement = binEndElement;
    t.readInts = binReadInts;
    t.readIntsPrec = binReadIntsPrec;
    t.readUintsPrec = binReadUintsPrec;
    t.readIndexes = binReadIndexes;
    t.readName = binReadName;
    t.readReals = binReadReals;
    t.readDirectColr = binReadDirectColr;
    t.readSignedPrec = binReadSignedPrec;
    t.readUnsignedPrec = binReadUnsignedPrec;
    t.beginPointList = binBeginPointList;
    t.readPointList = binReadPointList;
    t.readPoints = binReadPoints;
    t.readVdcs = binReadVdcs;
    t.readEnums = binReadEnums;
    t.readMatrix = readMatrixThroughSlots;
    t.readString = binReadString;
    t.readBitmap = binReadBitmap;
    t.setupColrList = binSetupColrList;
    t.readColrList = binReadColrList;
}

// Byte access is replaced too, so code that needs bytes in this encoding must go through the slots
// and not call inputGetByte directly.
void fillCharacter(ReaderTable& t)
{
    t.getByte = chrGetByte;
    t.nextByte = chrNextByte;
    t.peekByte = chrPeekByte;
    t.readHeader = chrReadHeader;
    t.endElement = chrEndElement;
    t.readInts = chrReadInts;
    t.readIntsPrec = chrReadIntsPrec;
    t.readUintsPrec = chrReadUintsPrec;
    t.readIndexes = chrReadIndexes;
    t.readName = chrReadName;
    t.readReals = chrReadReals;
    t.readDirectColr = chrReadDirectColr;
    t.readSignedPrec = chrReadSignedPrec;
    t.readUnsignedPrec = chrReadUnsignedPrec;
    t.beginPointList = chrBeginPointList;
    t.readPointList = chrReadPointList;
    t.readPoints = chrReadPoints;
    t.readVdcs = chrReadVdcs;
    t.readEnums = chrReadEnums;
    t.readMatrix = readMatrixThroughSlots;
    t.readString = chrReadString;
    t.readBitmap = chrReadBitmap;
    t.setupColrList = chrSetupColrList;
    t.readColrList = chrReadColrList;
}

void fillClearText(ReaderTable& t)
{
    t.getByte = inputGetByte;
    t.nextByte = inputNextByte;
    t.peekByte = inputPeekByte;
    t.readHeader = ctxReadHeader;
    t.endElement = ctxEndElement;
    t.readInts = ctxReadInts;
    t.readIntsPrec = ctxReadIntsPrec;
    t.readUintsPrec = ctxReadUintsPrec;
    t.readIndexes = ctxReadIndexes;
    t.readName = ctxReadName;
    t.readReals = ctxReadReals;
    // Shared with the binary table, so a change to binReadDirectColr affects both encodings.
    t.readDirectColr = binReadDirectColr;
    t.readSignedPrec = ctxReadSignedPrec;
    t.readUnsignedPrec = ctxReadUnsignedPrec;
    t.beginPointList = noPointListSetUp;
    // Both point slots use the same reader, so a point list is read just like separate points.
    t.readPointList = ctxReadPoints;
    t.readPoints = ctxReadPoints;
    t.readVdcs = ctxReadVdcs;
    t.readEnums = ctxReadEnums;
    t.readMatrix = readMatrixThroughSlots;
    t.readString = ctxReadString;
    t.readBitmap = ctxReadBitmap;
    t.setupColrList = ctxSetupColrList;
    t.readColrList = ctxReadColrList;
}

}  // namespace

int rsxBuildReaders(int encoding)
{
    InterpreterContext* c = currentContext();
    if (!c)
        return -1;
    c->encoding = encoding;
    // The old table goes first, so no reference to it may be kept across a rebuild. If the
    // allocation then fails, readers is left null and encoding already holds the new value.
    kqr_free(c->readers);
    c->readers = static_cast<ReaderTable*>(kqr_calloc(1, sizeof(ReaderTable)));
    if (!c->readers)
        return -1;
    ReaderTable& t = *c->readers;
    setAllNoReader(t);
    switch (encoding) {
    case EncodingBinary:
        fillBinary(t);
        // The defaults go into the metafile-level set; the copy after the switch carries them to
        // the element state, so it must stay after this.
        binDefaultPrecisions(&c->metafilePrecision);
        c->element.vdcType = 0;
        break;
    case EncodingCharacter:
        fillCharacter(t);
        c->element.vdcType = 0;
        chrDefaultPrecisions(*c);
        break;
    case EncodingClearText:
        fillClearText(t);
        ctxDefaultPrecisions(*c);
        c->element.vdcType = 0;
        break;
    // An unknown encoding keeps the stubs in all slots and still returns 0.
    default:
        break;
    }
    // The set the readers decode with starts as the metafile-level set, as
    // it does again at every BEGIN PICTURE.
    c->element.precision = c->metafilePrecision;
    return 0;
}

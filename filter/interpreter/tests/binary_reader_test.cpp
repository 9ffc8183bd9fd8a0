/*
 * Feeds small hand-built or generated binary metafiles to the reader table and checks values,
 * return codes and counters. Bytes come from literals, BinaryCgm or BitWriter and go into a
 * Reader, which sets up a context, fetches the table and attaches the bytes as a memory block or a
 * temporary file. A test then calls readHeader, one or more value readers and, to move on to a
 * further element, endElement. These calls share the context's element record, which holds the
 * precisions, the remaining bits and the last error, so their order matters. Value readers return
 * a positive result for data, 0 at the end and a negative code for an error.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "interpreter/records/alloc.h"
#include "interpreter/readers/binary_reader.h"
#include "cgm_builder.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "interpreter/readers/reader_table.h"
#include "recording_driver.h"
#include "state_records_fixture.h"
#include "test_files.h"

namespace {

using Bytes = BinaryCgm::Bytes;

// Many tests loop over both values, because the two sources take different paths through the
// reader and must agree.
enum class Source { Memory, File };

const char* sourceName(Source s) { return s == Source::Memory ? "memory" : "file"; }

// One context reading the given bytes either from a memory block (byte and
// bit access only) or from a stream through the file buffer (direct access).
struct Reader {
    // Declared first because members are initialised in declaration order: the fixture has to
    // exist before currentContext() is asked for the context bound to c.
    ContextFixture fixture{EncodingBinary};
    InterpreterContext& c = *currentContext();
    ReaderTable* t = nullptr;
    // Keeps the block handed to readFromMemory at a fixed address for the life of the Reader; it
    // stays empty for a file source.
    Bytes memory;

    // Uses EXPECT rather than ASSERT throughout, since GoogleTest's fatal assertions cannot be
    // used in a constructor. After a failure here the test body still runs.
    Reader(const Bytes& bytes, Source source)
    {
        EXPECT_EQ(rsxBuildReaders(EncodingBinary), 0);
        // The table can only be fetched after rsxBuildReaders has set it in the context.
        t = c.readers;
        c.quiet = 1;
        // State 0 is the one before BEGIN METAFILE, in which a header marks its element as
        // refused. Starting at 1 lets a test begin with a bare element;
        // StateCheckRefusalSetsRefusedFlag goes back to 0.
        c.majorState = 1;
        if (source == Source::Memory) {
            memory = bytes;
            readFromMemory(int32_t(memory.size()), memory.data(), nullptr);
        } else {
            // Gives every file its own name within the run, since two file Readers can be alive at
            // once, as in ValueCutOffGivesMinus35AndEndGivesZero.
            static int serial = 0;
            const std::string path =
                testfiles::writeTemp("binary-reader-" + std::to_string(++serial) + ".cgm", bytes);
            c.stream = std::fopen(path.c_str(), "rb");  // closed with the instance
            EXPECT_NE(c.stream, nullptr) << path;
        }
    }

    // Returns the live set, not a copy. readHeader leaves changes to it in place, so a test may
    // set a precision before or after the header as long as it precedes the value read.
    PrecisionSet& precision() { return c.element.precision; }
};

// Bits most significant first, as the binary encoding packs them.
struct BitWriter {
    Bytes bytes;
    int bit = 0;
    // Appends the low width bits of value. A zero byte is added whenever bit reaches a multiple of
    // 8, so unused bits at the end stay 0. For example put(5, 3) on an empty writer gives the bits
    // 101 and the byte 0xA0; a following put(1, 1) turns it into 0xB0.
    void put(uint64_t value, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            if (bit % 8 == 0)
                bytes.push_back(0);
            if ((value >> i) & 1)
                bytes.back() |= uint8_t(0x80 >> (bit % 8));
            ++bit;
        }
    }
};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Builds a stream holding just this element. No END METAFILE follows, so a test that wants to read
// a second header must append one.
Bytes element(ElementId e, const Bytes& params)
{
    BinaryCgm b;
    b.element(e, params);
    return b.data;
}

// Takes over the buffer that readString returned: copies it, then releases it with kqr_free, so
// the caller's pointer must not be used afterwards. With a null text the length is not looked at,
// so a length still at -1 cannot turn into a huge size.
std::string takeString(char* text, int32_t length)
{
    std::string s = text ? std::string(text, size_t(length)) : std::string();
    kqr_free(text);
    return s;
}

// A long-form string parameter of 303 bytes: the marker 0xFF, the length word 0x012C = 300, then
// the letters a to z repeated.
const Bytes Pad300 = [] {
    Bytes b{0xFF, 0x01, 0x2C};
    for (int i = 0; i < 300; ++i)
        b.push_back(uint8_t('a' + i % 26));
    return b;
}();

}  // namespace

// Runs each case against both sources with a fresh Reader, so precision changes made in one check
// cannot reach the next. An ASSERT that fails inside a check leaves only that lambda, and the
// remaining cases still run.
TEST(BinaryReader, EdgeCasesByteForByte)
{
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(Reader&)> check;
    };
    const Case cases[] = {
        {"POLYLINE header 40 26",
         {0x40, 0x26, 0x00, 0x01, 0x00, 0x02, 0xFF, 0xFD},
         [](Reader& r) {
             // The header word 0x4026 splits into 4 bits of class, 7 of id and 5 of length: 0100
             // 0000001 00110 is class 4, id 1 and 6 bytes, hence 48 element bits.
             ASSERT_EQ(r.t->readHeader(), 0);
             EXPECT_EQ(r.c.element.cls, 4);
             EXPECT_EQ(r.c.element.id, 1);
             EXPECT_EQ(r.c.element.code, 82);
             EXPECT_EQ(r.c.element.elementBits, 48);
             EXPECT_EQ(r.c.element.partitionFlag, 0);
             VdcValue v[8];
             // Asks for more values than the element holds; the result is the number found, 6
             // bytes / 2 = 3. The last word 0xFFFD is -3 in two's complement.
             ASSERT_EQ(r.t->readVdcs(8, v), 3);
             EXPECT_EQ(v[0].kind, VdcInteger);
             EXPECT_EQ(v[0].i, 1);
             EXPECT_EQ(v[1].i, 2);
             EXPECT_EQ(v[2].i, -3);
         }},
        {"long form 31 with 80 10 partition flag",
         concat({{0x40, 0x3F, 0x80, 0x10}, Bytes(16, 0x01), {0x00, 0x04, 0x00, 0x07, 0x00, 0x08}}),
         [](Reader& r) {
             // A length field of 31 means that the real length is in the next word. In 0x8010 the
             // top bit says that another partition follows and the rest gives 16 bytes.
             ASSERT_EQ(r.t->readHeader(), 0);
             EXPECT_EQ(r.c.element.partitionFlag, 1);
             EXPECT_EQ(r.c.element.partitionBits, 128);
             int32_t v[12];
             // The read runs over the partition end without help from the caller: 8 values come
             // from the first 16 bytes, then the word 0x0004 opens a last partition with 2 more.
             ASSERT_EQ(r.t->readInts(12, v), 10);
             EXPECT_EQ(v[7], 0x0101);
             EXPECT_EQ(v[8], 7);
             EXPECT_EQ(v[9], 8);
             // Entering the last partition clears the flag, and elementBits covers both
             // partitions: 128 + 32 = 160.
             EXPECT_EQ(r.c.element.partitionFlag, 0);
             EXPECT_EQ(r.c.element.elementBits, 160);
         }},
        {"string AB",
         {0x00, 0x23, 0x02, 0x41, 0x42, 0x00},
         [](Reader& r) {
             ASSERT_EQ(r.t->readHeader(), 0);
             int32_t length = -1;
             char* text = nullptr;
             // The result 1 means that the string is complete. The first parameter byte, 2, is its
             // length; the final 0x00 pads the 3 parameter bytes to an even number and is not part
             // of the text.
             EXPECT_EQ(r.t->readString(100, &length, &text, 0), 1);
             EXPECT_EQ(takeString(text, length), "AB");
         }},
        {"300-byte string FF 01 2C",
         concat({{0x00, 0x3F, 0x01, 0x2F}, Pad300, {0x00}}),
         [](Reader& r) {
             // The length word 0x012F is 303: the 0xFF marker, the two-byte string length and 300
             // characters.
             ASSERT_EQ(r.t->readHeader(), 0);
             int32_t length = -1;
             char* text = nullptr;
             EXPECT_EQ(r.t->readString(16384, &length, &text, 0), 1);
             // Skips the marker and the length word, which must not show up in the text.
             EXPECT_EQ(takeString(text, length), std::string(Pad300.begin() + 3, Pad300.end()));
         }},
        {"fixed 0001 8000 is 1.5, FFFE 8000 is -1.5",
         {0x50, 0x68, 0x00, 0x01, 0x80, 0x00, 0xFF, 0xFE, 0x80, 0x00},
         [](Reader& r) {
             ASSERT_EQ(r.t->readHeader(), 0);
             float v[3];
             // A fixed real is a signed 16-bit whole part plus an unsigned fraction of 65536ths.
             // 0x8000 is 0.5, so 0x0001 gives 1 + 0.5 and 0xFFFE gives -2 + 0.5 = -1.5; the
             // fraction is added even to a negative whole part.
             ASSERT_EQ(r.t->readReals(3, v), 2);
             EXPECT_EQ(v[0], 1.5f);
             EXPECT_EQ(v[1], -1.5f);
         }},
        {"IEEE 3F C0 00 00 is 1.5; 7F 80 00 00 and FF 80 00 00 are +-1.7e38",
         {0x50, 0x6C, 0x3F, 0xC0, 0x00, 0x00, 0x7F, 0x80, 0x00, 0x00, 0xFF, 0x80, 0x00, 0x00},
         [](Reader& r) {
             // Fixed point is the default, so the IEEE cases have to switch it off before reading.
             r.precision().realFixed = 0;
             ASSERT_EQ(r.t->readHeader(), 0);
             float v[3];
             ASSERT_EQ(r.t->readReals(3, v), 3);
             EXPECT_EQ(v[0], 1.5f);
             // Infinities are replaced by a finite limit with the same sign and leave elementError
             // at 0, unlike the NaN case below.
             EXPECT_EQ(v[1], 1.7e38f);
             EXPECT_EQ(v[2], -1.7e38f);
             EXPECT_EQ(r.c.elementError, 0);
         }},
        {"IEEE double 3F F8 .. is 1.5",
         {0x50, 0x68, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0},
         [](Reader& r) {
             r.precision().realFixed = 0;
             // Each value now takes 8 bytes, so the 8 parameter bytes hold one real rather than
             // two.
             r.precision().real64 = 1;
             ASSERT_EQ(r.t->readHeader(), 0);
             float v[2];
             ASSERT_EQ(r.t->readReals(2, v), 1);
             EXPECT_EQ(v[0], 1.5f);
         }},
        {"NaN pattern gives -42",
         {0x50, 0x64, 0x7F, 0xC0, 0x00, 0x01},
         [](Reader& r) {
             r.precision().realFixed = 0;
             ASSERT_EQ(r.t->readHeader(), 0);
             float v = 0;
             // The NaN still counts as a value read: the result is 1, and the problem shows only
             // in elementError.
             ASSERT_EQ(r.t->readReals(1, &v), 1);
             EXPECT_TRUE(std::isnan(v));
             EXPECT_EQ(r.c.elementError, -42);
         }},
        {"denormal gives -25 and 0.0",
         {0x50, 0x64, 0x80, 0x00, 0x00, 0x01},
         [](Reader& r) {
             r.precision().realFixed = 0;
             ASSERT_EQ(r.t->readHeader(), 0);
             // Starts at a non-zero value, so the 0.0 checked below must have been stored by the
             // reader.
             float v = 1;
             ASSERT_EQ(r.t->readReals(1, &v), 1);
             EXPECT_EQ(v, 0.0f);
             EXPECT_EQ(r.c.elementError, -25);
         }},
        {"odd VDC count gives -47",
         {0x40, 0x26, 0x00, 0x01, 0x00, 0x02, 0x00, 0x03},
         [](Reader& r) {
             ASSERT_EQ(r.t->readHeader(), 0);
             r.t->beginPointList();
             VdcPoint p[4];
             // Three 16-bit values make one point and half of another. The error replaces the
             // count even though the first point is whole.
             EXPECT_EQ(r.t->readPointList(4, p), -47);
         }},
        {"run-length list (3,red)(2,blue) n=4 then continuation",
         {0x40, 0x2A, 0x00, 0x03, 0xFF, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0xFF},
         [](Reader& r) {
             // Selects direct colours, so a list entry is three components of 8 bits instead of
             // one index.
             r.c.element.colourSelectionMode = 1;
             ASSERT_EQ(r.t->readHeader(), 0);
             // A second argument of 0 announces run-length data, that is a 16-bit count followed
             // by a colour; 1 announces plain colours. A first argument of 0 keeps the current
             // colour precision.
             EXPECT_EQ(r.t->setupColrList(0, 0), 0);
             CgmColour c[4];
             // Filling 4 entries takes the whole run of 3 reds and one of the 2 blues.
             ASSERT_EQ(r.t->readColrList(4, c), 4);
             for (int i = 0; i < 4; ++i) {
                 const bool red = i < 3;
                 EXPECT_EQ(c[i].kind, 1) << i;
                 EXPECT_EQ(c[i].component[0].i, red ? 255 : 0) << i;
                 EXPECT_EQ(c[i].component[2].i, red ? 0 : 255) << i;
             }
             // The unfinished run is remembered between calls, so 2 - 1 = 1 blue is still due.
             // Once it is handed out and no data remains, the result is 0.
             ASSERT_EQ(r.t->readColrList(4, c), 1);
             EXPECT_EQ(c[0].component[2].i, 255);
             EXPECT_EQ(r.t->readColrList(4, c), 0);
         }},
        {"END METAFILE 00 40 then end of file",
         {0x00, 0x40},
         [](Reader& r) {
             ASSERT_EQ(r.t->readHeader(), 0);
             EXPECT_EQ(r.c.element.code, 2);
             EXPECT_EQ(r.c.element.elementBits, 0);
             EXPECT_EQ(r.t->endElement(1), 0);
             EXPECT_EQ(r.c.elementError, 0);
             // Running out of input where a header should start is reported as -1, for a memory
             // block as well as for a file.
             EXPECT_EQ(r.t->readHeader(), -1);
         }},
    };
    for (Source source : {Source::Memory, Source::File}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " from " + sourceName(source));
            Reader r(k.bytes, source);
            k.check(r);
        }
    }
}

// Cuts values in the middle of a partition and reads them back whole. The sizes are chosen so that
// the boundaries fall inside values: 3 + 5 + 4 bytes split the first integer after its third byte,
// and 1 + 6 + 1 bytes split the first and the last coordinate.
TEST(BinaryReader, ValuesSplitAcrossPartitions)
{
    Bytes ints;
    BinaryCgm::i32(ints, 0x11223344);
    BinaryCgm::i32(ints, -2);
    BinaryCgm::i32(ints, 0x7FFFFFFF);
    Bytes text;
    BinaryCgm::str(text, "hello world");
    Bytes points;
    for (int v : {10, -20, 30, -40})
        BinaryCgm::i16(points, v);

    BinaryCgm b;
    b.partitioned(el::POLYLINE, ints, {3, 5, 4});
    // The length byte and 11 characters make 12 bytes; the cut after 5 falls inside "hello".
    b.partitioned(el::BEGIN_METAFILE, text, {5, 7});
    b.partitioned(el::POLYLINE, points, {1, 6, 1});
    b.endMetafile();

    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(b.data, source);
        // With inDefaults set, the reader takes every bit it consumes off defaultsRemainingBits.
        // Both are set before the first header so that the header is counted too; 10000 is well
        // above the 448 bits used.
        r.c.inDefaults = 1;
        r.c.defaultsRemainingBits = 10000;

        ASSERT_EQ(r.t->readHeader(), 0);
        // Affects only readInts. The points further down are read at the VDC precision, which is
        // still 16 bits.
        r.precision().integerPrecision = 32;
        int32_t v[4];
        ASSERT_EQ(r.t->readInts(4, v), 3);
        EXPECT_EQ(v[0], 0x11223344);
        EXPECT_EQ(v[1], -2);
        EXPECT_EQ(v[2], 0x7FFFFFFF);
        EXPECT_EQ(r.c.element.elementBits, 96);
        EXPECT_EQ(r.t->endElement(1), 0);

        ASSERT_EQ(r.t->readHeader(), 0);
        int32_t length = 0;
        char* chunk = nullptr;
        EXPECT_EQ(r.t->readString(100, &length, &chunk, 0), 1);
        EXPECT_EQ(takeString(chunk, length), "hello world");
        EXPECT_EQ(r.t->endElement(1), 0);

        ASSERT_EQ(r.t->readHeader(), 0);
        VdcPoint p[3];
        ASSERT_EQ(r.t->readPoints(3, p), 2);
        EXPECT_EQ(p[0].x.i, 10);
        EXPECT_EQ(p[0].y.i, -20);
        EXPECT_EQ(p[1].x.i, 30);
        EXPECT_EQ(p[1].y.i, -40);
        EXPECT_EQ(r.t->endElement(1), 0);

        ASSERT_EQ(r.t->readHeader(), 0);
        EXPECT_EQ(r.c.element.code, 2);
        // Headers (32 bits + 16 per further partition) and the data.
        const int expected = (32 + 16 * 2 + 96) + (32 + 16 + 96) + (32 + 16 * 2 + 64) + 16;
        EXPECT_EQ(10000 - r.c.defaultsRemainingBits, expected);
    }
}

// Element data may end on an odd byte, but the next header starts on an even offset. The word
// 0x0021 announces 1 byte, 0x05 is that byte and 0x99 is the filler, so the second header starts
// at offset 4.
TEST(BinaryReader, HeaderSkipsPaddingByteAndCountsItInDefaults)
{
    // An odd element, its padding byte, then a POLYLINE.
    const Bytes bytes{0x00, 0x21, 0x05, 0x99, 0x40, 0x26, 0, 1, 0, 2, 0, 3};
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(bytes, source);
        r.c.inDefaults = 1;
        r.c.defaultsRemainingBits = 1000;
        ASSERT_EQ(r.t->readHeader(), 0);
        EXPECT_EQ(r.c.element.elementBits, 8);
        // No value has been read, so endElement itself has to move past the data byte.
        EXPECT_EQ(r.t->endElement(0), 0);
        ASSERT_EQ(r.t->readHeader(), 0);
        EXPECT_EQ(r.c.element.code, 82);
        EXPECT_EQ(r.c.element.headerStart, 4);
        // First element 24 bits, filler 8, second element with all its data 64: 96 in total,
        // although none of the second element's integers has been read yet. A header therefore
        // charges its data in advance.
        EXPECT_EQ(1000 - r.c.defaultsRemainingBits, (16 + 8) + 8 + (16 + 48));
        int32_t v[4];
        ASSERT_EQ(r.t->readInts(4, v), 3);
        EXPECT_EQ(v[2], 3);
    }
}

// Reads strings through a limit of 4 characters a call. Index 0 starts a string, higher indexes
// continue it and -1 takes one chunk and drops the rest. The result is 2 while more text remains
// and 1 with the last piece.
TEST(BinaryReader, StringsInChunks)
{
    Bytes params;
    BinaryCgm::str(params, "abcdef");
    BinaryCgm::str(params, "0123456789");
    // One string in two parts: 0x8003 is 3 characters with the top bit set for "another part
    // follows", 0x0002 is the final 2.
    params.insert(params.end(), {0xFF, 0x80, 0x03, 'x', 'y', 'z', 0x00, 0x02, 'u', 'v'});
    BinaryCgm::i16(params, 0x1234);
    const Bytes bytes = element(el::BEGIN_METAFILE, params);

    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(bytes, source);
        ASSERT_EQ(r.t->readHeader(), 0);
        struct Step {
            int chunkIndex;
            int result;
            const char* text;
        } steps[] = {
            {0, 2, "abcd"}, {1, 1, "ef"},     // result 2, then 1 with the rest
            {-1, 1, "0123"},                  // one chunk; the rest is skipped
            {0, 2, "xyzu"},                   // long form: the parts are joined
        };
        for (const Step& s : steps) {
            int32_t length = -1;
            char* text = nullptr;
            // The order of the steps matters, because each call goes on from the position the one
            // before it left.
            ASSERT_EQ(r.t->readString(4, &length, &text, s.chunkIndex), s.result) << s.text;
            EXPECT_EQ(takeString(text, length), s.text);
        }
        int32_t length = -1;
        char* text = nullptr;
        ASSERT_EQ(r.t->readString(4, &length, &text, 1), 1);
        EXPECT_EQ(takeString(text, length), "v");
        int32_t after = 0;
        // Reads the right number only if the skipped and the joined string were both consumed to
        // their last byte.
        ASSERT_EQ(r.t->readInts(1, &after), 1);
        EXPECT_EQ(after, 0x1234);
        // No string open any more.
        EXPECT_EQ(r.t->readString(4, &length, &text, 1), 0);
        // text still held the pointer released by takeString, so a null here shows that the call
        // overwrites it.
        EXPECT_EQ(text, nullptr);
    }
}

// Each parameter list promises more string than the element contains: 5 characters with 2 present,
// 0x7FFF = 32767 with 1, a first part whose follow-up length word is absent, and half a length
// word. The reader has to stop at the element's end and not at the end of the input.
TEST(BinaryReader, StringLongerThanItsDataGivesMinus36)
{
    struct Case {
        const char* name;
        Bytes params;
    } cases[] = {
        {"short form", {0x05, 'a', 'b'}},
        {"long form", {0xFF, 0x7F, 0xFF, 'a'}},
        {"continuation word missing", {0xFF, 0x80, 0x01, 'a'}},
        {"long form word cut", {0xFF, 0x01}},
    };
    for (Source source : {Source::Memory, Source::File}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " from " + sourceName(source));
            // The element ends with the string; anything after it is
            // another element that must not be read into the string.
            Bytes bytes = concat({element(el::BEGIN_METAFILE, k.params), element(el::END_METAFILE, {})});
            Reader r(bytes, source);
            ASSERT_EQ(r.t->readHeader(), 0);
            int32_t length = -1;
            char* text = nullptr;
            EXPECT_EQ(r.t->readString(16384, &length, &text, 0), -36);
            // A failed read hands over no partial text, so there is nothing to release.
            EXPECT_EQ(text, nullptr);
            // The element can still be closed after the error, and the next header is found where
            // it belongs.
            EXPECT_EQ(r.t->endElement(0), 0);
            ASSERT_EQ(r.t->readHeader(), 0);
            EXPECT_EQ(r.c.element.code, 2);
        }
    }
}

// Writes the limits of each width and reads them back, first one at a time with an explicit width,
// then as a batch. For w = 3 the signed values are -4, -1, 0, 3 and 1, the unsigned ones 0, 1, 7
// and 3.
TEST(BinaryReader, WidthsOneToThirtyTwoRoundTrip)
{
    for (int w = 1; w <= 32; ++w) {
        // The limits are computed in 64 bits because 1 << 32, needed for umax at w = 32, does not
        // fit in 32.
        const int64_t smallest = -(int64_t(1) << (w - 1));
        const int64_t largest = (int64_t(1) << (w - 1)) - 1;
        const uint64_t umax = (uint64_t(1) << w) - 1;
        // At w = 1 the signed range is only -1 to 0, so the value 1 is left out there.
        std::vector<int64_t> signedValues{smallest, -1, 0, largest};
        if (w > 1)
            signedValues.push_back(1);
        const std::vector<uint64_t> unsignedValues{0, 1, umax, umax >> 1};

        // A 3-bit lead-in keeps the values off byte boundaries.
        BitWriter bits;
        // The lead-in is read back as 5 before anything else, which also puts both sources at bit
        // 3 of the first byte.
        bits.put(5, 3);
        for (int64_t v : signedValues)
            bits.put(uint64_t(v) & umax, w);
        for (uint64_t v : unsignedValues)
            bits.put(v, w);
        for (int64_t v : signedValues)
            bits.put(uint64_t(v) & umax, w);
        const Bytes bytes = element(el::MESSAGE, bits.bytes);

        for (Source source : {Source::Memory, Source::File}) {
            SCOPED_TRACE("width " + std::to_string(w) + " from " + sourceName(source));
            Reader r(bytes, source);
            ASSERT_EQ(r.t->readHeader(), 0);
            uint32_t lead = 0;
            ASSERT_EQ(r.t->readUintsPrec(3, &lead), 1);
            EXPECT_EQ(lead, 5u);
            for (int64_t v : signedValues) {
                int32_t got = 0;
                ASSERT_EQ(r.t->readIntsPrec(w, &got), 1);
                EXPECT_EQ(got, v);
            }
            for (uint64_t v : unsignedValues) {
                uint32_t got = 0;
                ASSERT_EQ(r.t->readUintsPrec(w, &got), 1);
                EXPECT_EQ(got, v);
            }
            r.precision().integerPrecision = w;
            int32_t many[8];
            ASSERT_EQ(r.t->readInts(int(signedValues.size()), many), int(signedValues.size()));
            for (size_t i = 0; i < signedValues.size(); ++i)
                EXPECT_EQ(many[i], signedValues[i]) << i;
        }
    }
}

// A width outside 1 to 32 gives -8, whether it comes as an argument or from the precision set. The
// call must leave the output variable and the read position as they were.
TEST(BinaryReader, WidthsOutsideOneToThirtyTwoAreRefused)
{
    const Bytes bytes = element(el::POLYLINE, Bytes(20, 0xFF));
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(bytes, source);
        ASSERT_EQ(r.t->readHeader(), 0);
        for (int w : {33, 64, 0, -1, -32}) {
            // The value 7 is a marker: if it is still there after the call, nothing was stored.
            int32_t s = 7;
            uint32_t u = 7;
            EXPECT_EQ(r.t->readIntsPrec(w, &s), -8) << w;
            EXPECT_EQ(r.t->readUintsPrec(w, &u), -8) << w;
            EXPECT_EQ(s, 7);
            EXPECT_EQ(u, 7u);
        }
        PrecisionSet& p = r.precision();
        int32_t ints[2];
        float reals[2];
        VdcValue vdc[2];
        p.integerPrecision = 33;
        EXPECT_EQ(r.t->readInts(2, ints), -8);
        // Each precision field is spoiled just before the reader that uses it. The earlier ones
        // stay wrong, which does not matter, as the later readers depend on other fields.
        p.realWhole = 40;
        EXPECT_EQ(r.t->readReals(2, reals), -8);
        p.vdcIntegerPrecision = 0;
        EXPECT_EQ(r.t->readVdcs(2, vdc), -8);
        // Nothing was consumed by the refusals.
        EXPECT_EQ(r.c.element.partitionBits, 160);
    }
}

// Separates a value cut in half from a clean end. With 3 bytes the error -35 replaces the count,
// although 0x1234 was whole; with 2 bytes the result is 1 and the next call gives 0.
TEST(BinaryReader, ValueCutOffGivesMinus35AndEndGivesZero)
{
    // Three bytes: one 16-bit value, then half of the next.
    const Bytes bytes = element(el::POLYLINE, {0x12, 0x34, 0x56});
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(bytes, source);
        ASSERT_EQ(r.t->readHeader(), 0);
        int32_t v[2];
        EXPECT_EQ(r.t->readInts(2, v), -35);
        Reader exact(element(el::POLYLINE, {0x12, 0x34}), source);
        ASSERT_EQ(exact.t->readHeader(), 0);
        EXPECT_EQ(exact.t->readInts(2, v), 1);
        EXPECT_EQ(v[0], 0x1234);
        EXPECT_EQ(exact.t->readInts(2, v), 0);
    }
}

// Here the input itself ends, not the element's declared length, so the code is -1 instead of the
// -35 of a value cut off by its element.
TEST(BinaryReader, MissingInputStoresMinusOne)
{
    // The header promises 6 bytes; the file ends after 2 of them.
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r({0x40, 0x26, 0x00, 0x01}, source);
        ASSERT_EQ(r.t->readHeader(), 0);
        int32_t v[3];
        EXPECT_EQ(r.t->readInts(3, v), -1);
        // The error is both returned and left in elementError.
        EXPECT_EQ(r.c.elementError, -1);

        // A single byte is half a header word and counts as the end of input too.
        Reader half({0x40}, source);
        EXPECT_EQ(half.t->readHeader(), -1);
    }
}

TEST(BinaryReader, HeaderOfUnknownElementIsConsumed)
{
    BinaryCgm b;
    b.element(4, 30, {0x01, 0x02});  // class 4 assigns no id 30
    b.endMetafile();
    Reader r(b.data, Source::File);
    // The error comes with code -1, but the length in the header has been understood. endElement
    // can thus skip the 2 parameter bytes and the walk continues at END METAFILE.
    EXPECT_EQ(r.t->readHeader(), -45);
    EXPECT_EQ(r.c.element.code, -1);
    EXPECT_EQ(r.t->endElement(0), 0);
    ASSERT_EQ(r.t->readHeader(), 0);
    EXPECT_EQ(r.c.element.code, 2);
}

TEST(BinaryReader, StateCheckRefusalSetsRefusedFlag)
{
    BinaryCgm b;
    b.polyline({1, 2});
    Reader r(b.data, Source::File);
    r.c.majorState = 0;  // before BEGIN METAFILE nothing else is allowed
    // Cleared first, so that a 1 afterwards can only come from readHeader.
    r.c.element.refused = 0;
    // The refusal does not change the return value. A caller that looks only at the result would
    // take the element as permitted, so it has to test the flag as well.
    ASSERT_EQ(r.t->readHeader(), 0);
    EXPECT_EQ(r.c.element.refused, 1);
}

// Reads one of two points and then closes the element. Left-over data reaches the driver as -37
// when endElement is told that the element was executed; a skipped element is expected to have
// unread data. Both ways the result is 0 and the next header is found.
TEST(BinaryReader, LeftOverDataIsReportedOnlyForExecutedElements)
{
    for (int executed : {1, 0}) {
        SCOPED_TRACE(executed);
        BinaryCgm b;
        b.polyline({1, 2, 3, 4});
        b.endMetafile();
        // Declared before the Reader, so the driver still exists while the Reader and its context
        // are torn down.
        RecordingDriver driver;
        Reader r(b.data, Source::File);
        currentOutputState()->driver = driver.table;
        ASSERT_EQ(r.t->readHeader(), 0);
        VdcPoint p;
        ASSERT_EQ(r.t->readPoints(1, &p), 1);
        EXPECT_EQ(r.t->endElement(executed), 0);
        EXPECT_EQ(driver.errors, executed ? std::vector<int>{-37} : std::vector<int>{});
        ASSERT_EQ(r.t->readHeader(), 0);
        EXPECT_EQ(r.c.element.code, 2);
    }
}

// The precision argument overrides the context's colour precision, and 0 means "use the
// context's". Thus 0xC8 alone is index 200 at the default 8 bits, while 01 02 with precision 16 is
// the single index 0x102.
TEST(BinaryReader, DirectColours)
{
    struct Case {
        const char* name;
        int selectionMode;
        int model;
        int precision;
        Bytes params;
        int result;
        std::vector<int> components;
    } cases[] = {
        {"index, colour index precision", 0, 1, 0, {0xC8}, 1, {200}},
        {"index, given precision 16", 0, 1, 16, {0x01, 0x02}, 1, {0x102}},
        {"RGB", 1, 1, 0, {1, 2, 3}, 1, {1, 2, 3}},
        {"CMYK four components", 1, 4, 0, {1, 2, 3, 4}, 1, {1, 2, 3, 4}},
        {"RGB at 16 bits", 1, 1, 16, {0xFF, 0xFF, 0, 1, 0x80, 0}, 1, {65535, 1, 32768}},
        {"second component missing", 1, 1, 0, {9}, -35, {}},
        {"nothing left", 1, 1, 0, {}, 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Reader r(element(el::POLYLINE, k.params), Source::File);
        r.c.element.colourSelectionMode = k.selectionMode;
        r.c.element.colourModel = k.model;
        ASSERT_EQ(r.t->readHeader(), 0);
        CgmColour colour;
        ASSERT_EQ(r.t->readDirectColr(k.precision, &colour), k.result);
        // For 0 and -35 no complete colour was delivered, so there is nothing to compare.
        if (k.result != 1)
            continue;
        // kind is 0 for an index, otherwise the number of the colour model.
        EXPECT_EQ(colour.kind, k.selectionMode ? k.model : 0);
        for (size_t i = 0; i < k.components.size(); ++i)
            EXPECT_EQ(colour.component[i].i, k.components[i]) << i;
    }

    Reader unknown(element(el::POLYLINE, {1, 2, 3}), Source::File);
    unknown.c.element.colourSelectionMode = 1;
    unknown.c.element.colourModel = 9;
    ASSERT_EQ(unknown.t->readHeader(), 0);
    CgmColour colour;
    // The message goes to standard output, so capturing has to start before the call.
    testing::internal::CaptureStdout();
    EXPECT_EQ(unknown.t->readDirectColr(0, &colour), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mixcolr: internal error\n");
    // An unknown model consumes nothing, although the result is 1: all 3 bytes * 8 = 24 bits are
    // left.
    EXPECT_EQ(unknown.c.element.partitionBits, 24);
}

TEST(BinaryReader, PackedColourListAndUnsetState)
{
    // 4-bit colour indexes at a local precision, then direct RGB at 8 bits.
    Reader r(element(el::CELL_ARRAY, {0x12, 0x3F}), Source::File);
    ASSERT_EQ(r.t->readHeader(), 0);
    CgmColour c[6];
    testing::internal::CaptureStdout();
    // Without setupColrList first, the call prints a message, returns 0 and takes no data; the
    // read below still finds all four indexes.
    EXPECT_EQ(r.t->readColrList(2, c), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mibclist: not initialized\n");
    r.t->setupColrList(4, 1);
    // Two bytes hold four 4-bit indexes: 0x12 and 0x3F give 1, 2, 3 and 15. Six were asked for, so
    // the result is what was available.
    ASSERT_EQ(r.t->readColrList(6, c), 4);
    const int indexes[] = {1, 2, 3, 15};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c[i].kind, 0);
        EXPECT_EQ(c[i].component[0].i, indexes[i]);
    }

    Reader rgb(element(el::CELL_ARRAY, {1, 2, 3, 4, 5}), Source::File);
    rgb.c.element.colourSelectionMode = 1;
    ASSERT_EQ(rgb.t->readHeader(), 0);
    rgb.t->setupColrList(0, 1);
    // Five bytes are one RGB colour and two components of another, so the error replaces the count
    // of 1.
    EXPECT_EQ(rgb.t->readColrList(2, c), -35);  // the second colour is cut off
}

// Fetches a 7-byte bitmap in rows of at most 3 bytes, which gives 3, 3 and 1. As with strings, 2
// means more to come and 1 means the last row; bitCount gives the bits really delivered, 8 in the
// last row.
TEST(BinaryReader, BitmapRows)
{
    Bytes data;
    for (int i = 0; i < 7; ++i)
        data.push_back(uint8_t(0x10 + i));
    const Bytes bytes = element(el::CELL_ARRAY, data);
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(bytes, source);
        ASSERT_EQ(r.t->readHeader(), 0);
        struct Step {
            int chunkIndex;
            int result;
            Bytes row;
        } steps[] = {
            {0, 2, {0x10, 0x11, 0x12}},
            {1, 2, {0x13, 0x14, 0x15}},
            {2, 1, {0x16}},
        };
        for (const Step& s : steps) {
            int32_t bitCount = -1;
            uint8_t* buffer = nullptr;
            ASSERT_EQ(r.t->readBitmap(3, &bitCount, &buffer, s.chunkIndex), s.result);
            ASSERT_EQ(bitCount, int32_t(s.row.size() * 8));
            EXPECT_EQ(Bytes(buffer, buffer + s.row.size()), s.row);
            // Each successful call returns its own buffer, which the caller has to release.
            kqr_free(buffer);
        }
        int32_t bitCount = -1;
        uint8_t* buffer = nullptr;
        testing::internal::CaptureStdout();
        // The bitmap ended with the result 1, so index 3 has nothing to continue: a message, the
        // result 0 and a null buffer.
        EXPECT_EQ(r.t->readBitmap(3, &bitCount, &buffer, 3), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "mitbmap: bad call - not in bitmap\n");
        EXPECT_EQ(buffer, nullptr);

        Reader once(bytes, source);
        ASSERT_EQ(once.t->readHeader(), 0);
        // Index -1 takes a single row and discards the remaining 4 bytes, which is why no bits are
        // left in the partition below.
        ASSERT_EQ(once.t->readBitmap(3, &bitCount, &buffer, -1), 1);
        EXPECT_EQ(bitCount, 24);
        kqr_free(buffer);
        EXPECT_EQ(once.c.element.partitionBits, 0);
    }
}

// Joins one row from two partitions of 501 and 999 bytes. The limit equals the data size, so a
// single call returns everything with the result 1. The pattern i * 7 repeats only every 256
// bytes, so lost or shifted bytes show up.
TEST(BinaryReader, LongBitmapRowAcrossPartitions)
{
    Bytes data;
    for (int i = 0; i < 1500; ++i)
        data.push_back(uint8_t(i * 7));
    BinaryCgm b;
    b.partitioned(el::CELL_ARRAY, data, {501, 999});
    for (Source source : {Source::Memory, Source::File}) {
        SCOPED_TRACE(sourceName(source));
        Reader r(b.data, source);
        ASSERT_EQ(r.t->readHeader(), 0);
        int32_t bitCount = 0;
        uint8_t* buffer = nullptr;
        ASSERT_EQ(r.t->readBitmap(1500, &bitCount, &buffer, 0), 1);
        ASSERT_EQ(bitCount, 1500 * 8);
        EXPECT_EQ(Bytes(buffer, buffer + 1500), data);
        kqr_free(buffer);
    }
}

// Each pair is a cell count and a colour index. Reading stops as soon as the counts reach the
// number of cells asked for, 3 + 0 + 2 = 5, and the result is that sum; the pair (9, 1) is left
// for the second call.
TEST(BinaryReader, CellColourRuns)
{
    Bytes runs;
    for (int pair : {3, 5, 0, 6, 2, 7})
        BinaryCgm::i16(runs, pair);  // count at the integer precision, index at 16 bits below
    BinaryCgm::i16(runs, 9);
    BinaryCgm::i16(runs, 1);
    Reader r(element(el::CELL_ARRAY, runs), Source::File);
    ASSERT_EQ(r.t->readHeader(), 0);
    CellColourRun* list = nullptr;
    ASSERT_EQ(binReadCellRuns(5, 16, 0, &list), 5);
    std::vector<std::pair<int, int>> got;
    for (CellColourRun* run = list; run; run = run->next)
        got.emplace_back(run->count, run->colour.component[0].i);
    // The run with count 0 stays in the list, so code that walks it must cope with empty runs.
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{3, 5}, {0, 6}, {2, 7}}));
    // The run limit stops the list even though cells are left.
    EXPECT_EQ(binReadCellRuns(100, 16, 1, &list), 9);
    freeCellColourRuns(list);

    Bytes negative;
    BinaryCgm::i16(negative, -1);
    BinaryCgm::i16(negative, 4);
    Reader bad(element(el::CELL_ARRAY, negative), Source::File);
    ASSERT_EQ(bad.t->readHeader(), 0);
    CellColourRun* none = nullptr;
    // A negative count ends the read with -51 and leaves no list behind.
    EXPECT_EQ(binReadCellRuns(5, 16, 0, &none), -51);
    EXPECT_EQ(none, nullptr);
}

// binReadElementList reports through a callback: stage 0 with the announced count, stage 1 for
// each entry and stage 2 with the final status. The pair 4, 1 arrives as the element code 82, and
// the pair -1, 1 as one call with 181.
TEST(BinaryReader, ElementListPairs)
{
    struct Sink {
        static void take(int stage, int value, void* user)
        {
            // user is the address passed beside the callback. It must point to this exact vector
            // type, since the cast is unchecked.
            static_cast<std::vector<std::pair<int, int>>*>(user)->emplace_back(stage, value);
        }
    };
    using Calls = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::vector<int> words;
        int result;
        Calls calls;
    } cases[] = {
        {"two pairs and a set", {3, 4, 1, 0, 2, -1, 1}, 3, {{0, 3}, {1, 82}, {1, 2}, {1, 181}, {2, 0}}},
        {"cut after one pair", {2, 4, 1, 0}, -35, {{0, 2}, {1, 82}, {2, -35}}},
        {"no count", {}, -35, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bytes params;
        for (int w : k.words)
            BinaryCgm::i16(params, w);
        Reader r(element(el::METAFILE_ELEMENT_LIST, params), Source::File);
        ASSERT_EQ(r.t->readHeader(), 0);
        Calls calls;
        EXPECT_EQ(binReadElementList(&Sink::take, &calls), k.result);
        EXPECT_EQ(calls, k.calls);
    }
}

TEST(BinaryReader, RealVdcsAndMatrix)
{
    Bytes params;
    for (int v : {1, 0x8000, 0, 0, 0, 0, 2, 0})  // reals 1.5 0 0 2 (fixed 16+16)
        BinaryCgm::i16(params, v);
    for (int v : {0xFFFF, 0x8000, 3, 0x4000})  // VDC reals -0.5 and 3.25
        BinaryCgm::i16(params, v);
    Reader r(element(el::POLYLINE, params), Source::File);
    // Makes VDCs reals. A matrix is four reals at the real precision followed by two VDCs, here 16
    // + 8 = 24 bytes.
    r.c.element.vdcType = 1;
    ASSERT_EQ(r.t->readHeader(), 0);
    CgmMatrix m;
    ASSERT_EQ(r.t->readMatrix(&m), 1);
    EXPECT_EQ(m.m[0], 1.5f);
    EXPECT_EQ(m.m[3], 2.0f);
    EXPECT_EQ(m.t[0].kind, VdcReal);
    // 0xFFFF is the whole part -1, and 0x8000 adds 0.5. The other offset is 3 + 0x4000 / 65536 =
    // 3.25.
    EXPECT_EQ(m.t[0].r, -0.5f);
    EXPECT_EQ(m.t[1].r, 3.25f);
    EXPECT_FALSE(vdcValueIsZero(&m.t[0]));
    // Mixes a real and an integer coordinate, so the zero test must go by the kind of each one.
    const VdcPoint zero{{VdcReal, {0}}, {VdcInteger, {0}}};
    EXPECT_TRUE(vdcPointIsZero(&zero));
    // The first matrix used up the element, so a second read reports the end with 0.
    EXPECT_EQ(r.t->readMatrix(&m), 0);
}

// Pins the defaults set up for the binary encoding; the hand-written bytes in the other tests
// depend on them. It then builds the table for an unsupported encoding.
TEST(BinaryReader, TableSlotsAndDefaults)
{
    ContextFixture fixture(EncodingBinary);
    InterpreterContext& c = *currentContext();
    ASSERT_EQ(rsxBuildReaders(EncodingBinary), 0);
    EXPECT_EQ(c.encoding, EncodingBinary);
    const PrecisionSet& p = c.element.precision;
    EXPECT_EQ(p.integerPrecision, 16);
    EXPECT_EQ(p.indexPrecision, 16);
    EXPECT_EQ(p.namePrecision, 16);
    EXPECT_EQ(p.colourPrecision, 8);
    EXPECT_EQ(p.colourIndexPrecision, 8);
    EXPECT_EQ(p.realFixed, 1);
    EXPECT_EQ(p.realWhole, 16);
    EXPECT_EQ(p.realFraction, 16);
    EXPECT_EQ(p.vdcIntegerPrecision, 16);
    EXPECT_EQ(p.vdcRealFixed, 1);
    EXPECT_EQ(c.element.vdcType, 0);
    // Compares whole structs byte by byte, so a precision field added later is covered without a
    // new line here.
    EXPECT_EQ(0, std::memcmp(&c.metafilePrecision, &p, sizeof p));

    testing::internal::CaptureStdout();
    EXPECT_EQ(c.readers->noReader(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "mixinit: dummy function called\n");

    // Any other encoding: every slot is the no-reader entry.
    ASSERT_EQ(rsxBuildReaders(9), 0);
    // Taken from the context again, because the second rsxBuildReaders call has just rebuilt the
    // readers.
    ReaderTable* t = c.readers;
    int32_t i = 0;
    VdcValue v;
    char* text = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(t->getByte(), 0);
    EXPECT_EQ(t->readHeader(), 0);
    EXPECT_EQ(t->readInts(1, &i), 0);
    EXPECT_EQ(t->readVdcs(1, &v), 0);
    EXPECT_EQ(t->readString(10, &i, &text, 0), 0);
    std::string expected;
    // One message for each of the five calls above; adding a call means raising this limit.
    for (int k = 0; k < 5; ++k)
        expected += "mixinit: dummy function called\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

// The same metafile read through the file buffer (direct access) and from a
// memory block (byte and bit access) must give the same values and counters.
TEST(BinaryReader, DirectAccessEqualsByteWiseReading)
{
    BinaryCgm b;
    // A fixed seed with wrapping 32-bit arithmetic gives the same metafile on every run, so a
    // failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) & 0x7FFF);
    };
    for (int e = 0; e < 400; ++e) {
        Bytes p;
        switch (e % 5) {
        case 0: {  // points, sometimes long enough for the long form
            const int n = 2 * (1 + next() % 40);
            for (int i = 0; i < n; ++i)
                BinaryCgm::i16(p, next() - 16384);
            // Splits off the last 3 bytes, so the cut falls inside a 16-bit value. The smallest n
            // is 2, which leaves 1 byte for the first partition.
            if (e % 3 == 0)
                b.partitioned(el::POLYLINE, p, {size_t(2 * n) - 3, 3});
            else
                b.element(el::POLYLINE, p);
            break;
        }
        case 1: {
            std::string s;
            for (int i = next() % 300; i > 0; --i)
                s.push_back(char('A' + next() % 26));
            BinaryCgm::str(p, s);
            b.element(el::BEGIN_METAFILE, p);
            break;
        }
        case 2:  // fixed reals
            // The limit is drawn again at every test of the condition, so the number of 16-bit
            // words is random between 2 and 18 and may be odd. A real cut in half at the end must
            // then be treated alike by both sources.
            for (int i = 0; i < 2 * (1 + next() % 9); ++i)
                BinaryCgm::i16(p, next());
            b.element(el::LINE_WIDTH, p);
            break;
        case 3: {  // 3-bit values
            BitWriter bits;
            for (int i = next() % 60; i >= 0; --i)
                bits.put(uint64_t(next() & 7), 3);
            b.element(el::MESSAGE, bits.bytes);
            break;
        }
        default:
            for (int i = next() % 50; i >= 0; --i)
                p.push_back(uint8_t(next()));
            b.element(el::CELL_ARRAY, p);
            break;
        }
    }
    b.endMetafile();
    // Makes sure that the file path has to refill its buffer several times, so elements meet the
    // buffer's end at varied positions.
    ASSERT_GT(b.data.size(), size_t(3 * InputBufferSize));

    // Walks the metafile and writes all it sees into one string: header fields, byte position,
    // values, last result and error. Any difference between the sources then becomes a text
    // difference near the element that caused it.
    auto trace = [&b](Source source) {
        Reader r(b.data, source);
        std::ostringstream out;
        for (;;) {
            const int h = r.t->readHeader();
            out << "h" << h << " " << r.c.element.cls << "/" << r.c.element.id << " " << r.c.element.elementBits
                << " @" << r.c.element.byteCounter << ":";
            // Stops at END METAFILE or at the first failed header, so a broken stream cannot keep
            // the loop going.
            if (h != 0 || r.c.element.code == 2)
                break;
            const int id = r.c.element.id;
            const int cls = r.c.element.cls;
            int result = 0;
            if (cls == 4 && id == 1) {
                VdcPoint pts[7];
                // Takes at most 7 points a call, while an element has up to 40, so lists are
                // continued over several calls.
                while ((result = r.t->readPointList(7, pts)) > 0)
                    for (int i = 0; i < result; ++i)
                        out << pts[i].x.i << "," << pts[i].y.i << " ";
            } else if (cls == 0) {
                int32_t length = 0;
                char* text = nullptr;
                int index = 0;
                while ((result = r.t->readString(37, &length, &text, index++)) > 0) {
                    out << takeString(text, length) << "|";
                    // After the result 1 no string is open, so another call would add a
                    // meaningless 0 to the trace.
                    if (result == 1)
                        break;
                }
            } else if (cls == 5) {
                float v[3];
                while ((result = r.t->readReals(3, v)) > 0)
                    for (int i = 0; i < result; ++i)
                        out << v[i] << " ";
            } else if (cls == 7) {
                uint32_t v = 0;
                // The data ends on a whole byte, so the zero bits that fill the last byte are read
                // as well, until fewer than 3 are left.
                while ((result = r.t->readUintsPrec(3, &v)) > 0)
                    out << v;
            } else {
                int32_t bitCount = 0;
                uint8_t* buffer = nullptr;
                int index = 0;
                while ((result = r.t->readBitmap(5, &bitCount, &buffer, index++)) > 0) {
                    for (int i = 0; i < bitCount / 8; ++i)
                        out << int(buffer[i]) << ".";
                    kqr_free(buffer);
                    if (result == 1)
                        break;
                }
            }
            // endElement(0) moves past whatever the loop left unread, so the next readHeader
            // starts at a header.
            out << " r" << result << " e" << r.c.elementError << " end" << r.t->endElement(0) << "\n";
        }
        return out.str();
    };
    const std::string viaMemory = trace(Source::Memory);
    const std::string viaFile = trace(Source::File);
    EXPECT_EQ(viaFile, viaMemory);
    // Two walks that broke off at the same early element would compare equal, so the trace must
    // also contain the header of class 0, id 2 and length 0.
    EXPECT_NE(viaFile.find("h0 0/2 0"), std::string::npos) << "the walk reached END METAFILE";
}

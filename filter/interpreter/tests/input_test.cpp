/*
 * Checks the input layer from choosing an encoding by a file's first byte to reading bits and
 * bytes, refilling from a file, nesting sources and rewinding. Apart from the detection tests,
 * each test builds a ContextFixture first and then works on the state behind currentContext() and
 * currentOutputState(), setting fields directly before it calls the readers. Element states and
 * input sources sit on separate stacks, so tests that push also pop before they end or check the
 * restored values. The last test covers the trace output, which depends on a switch and a stream
 * in the output state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "interpreter/front/front.h"
#include "interpreter/readers/input.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "recording_driver.h"
#include "state_records_fixture.h"
#include "test_files.h"
#include "interpreter/records/trace.h"

namespace {
// Folds two results into one: the encoding when the open succeeds, otherwise the error status, so
// a test can compare either with a single value.
int detect(const std::string& path)
{
    int encoding = 0;
    FILE* stream = nullptr;
    int result = rsxOpenDetect(path.c_str(), &encoding, &stream);
    if (stream) {
        // The first byte must still be there for the reader.
        int first = std::fgetc(stream);
        std::vector<uint8_t> bytes = testfiles::readAll(path);
        // fgetc returns the byte as an unsigned value, so 0xFF compares as 255 and not as EOF. The
        // empty check comes first because an empty file has no bytes[0].
        EXPECT_EQ(first, bytes.empty() ? EOF : bytes[0]) << path;
        std::fclose(stream);
    }
    return result == 0 ? encoding : result;
}
}

TEST(Input, DetectionByFirstByte)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int encoding;
    } cases[] = {
        {"cleartext.cgm", {'B', 'E', 'G', 'M', 'F', ' ', '\'', 'x', '\'', ';'}, EncodingClearText},
        {"binary.cgm", {0x00, 0x20, 0x00, 0x40}, EncodingBinary},
        {"character.cgm", {'0', ' ', 'x'}, EncodingCharacter},
        {"empty.cgm", {}, EncodingClearText},
        {"other.cgm", {0xFF, 0x00}, EncodingClearText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detect(testfiles::writeTemp(c.name, c.bytes)), c.encoding) << c.name;
    EXPECT_EQ(detect(testfiles::tempPath("no-such-file.cgm")), -30);
}

TEST(Input, RealMetafilesAreDetected)
{
    auto corpus = testfiles::corpusFiles();
    for (const auto& path : corpus)
        EXPECT_EQ(detect(path), EncodingBinary) << path;
    int generated = 0;
    for (const auto& path : testfiles::generatedFiles()) {
        std::string name = testfiles::baseName(path);
        int expected = name.find("clear") != std::string::npos ? EncodingClearText : EncodingBinary;
        EXPECT_EQ(detect(path), expected) << path;
        ++generated;
    }
    // Without this count the loop above would pass even if there were no generated files.
    EXPECT_GT(generated, 0) << "the build generates plotutils and gnuplot metafiles";
    // Checked last, because FAIL leaves the test at once and the generated files should still be
    // examined when the corpus is absent.
    if (corpus.empty())
        FAIL() << "no corpus at " << CGM_CORPUS_DIR;
}

TEST(Input, BitsAreReadMostSignificantFirstAndBytesCounted)
{
    ContextFixture fixture(EncodingBinary);
    // 0xA5 is 1010 0101, so the first four reads give 1, 0, 1, 0 and the peek sees the next 0
    // without consuming it.
    uint8_t data[] = {0xA5, 0x0F, 0x80};
    InterpreterContext& c = *currentContext();
    readFromMemory(3, data, nullptr);
    int bits[4];
    for (int& b : bits)
        b = getBit();
    EXPECT_EQ(bits[0], 1);
    EXPECT_EQ(bits[1], 0);
    EXPECT_EQ(bits[2], 1);
    EXPECT_EQ(bits[3], 0);
    EXPECT_EQ(peekBit(), 0);
    // A byte is counted only once it has been left: four bits in, the counter is still 0. Aligning
    // to 8 skips the other four bits and makes it 1, and a second alignment has nothing to skip.
    EXPECT_EQ(c.element.byteCounter, 0);
    EXPECT_EQ(alignInput(8), 4);
    EXPECT_EQ(alignInput(8), 0);
    EXPECT_EQ(c.element.byteCounter, 1);
    EXPECT_EQ(inputPeekByte(), 0x0F);
    EXPECT_EQ(inputGetByte(), 0x0F);
    // Two bytes are consumed here, which is already a 16-bit boundary.
    EXPECT_EQ(alignInput(16), 0);
    EXPECT_EQ(inputGetByte(), 0x80);
    EXPECT_EQ(c.element.byteCounter, 3);
    // The memory block has no refill routine: its end is the end of input.
    EXPECT_EQ(inputGetByte(), -1);
    EXPECT_EQ(getBit(), -1);
    EXPECT_EQ(popInputSource(), 0);
}

TEST(Input, FileRefillAcrossTheBufferAndPrematureEnd)
{
    ContextFixture fixture(EncodingBinary);
    std::vector<uint8_t> bytes(5000);
    // The cast wraps modulo 256, so i = 37 gives 259 and is stored as 3. Neighbouring bytes always
    // differ, which exposes a byte lost or repeated at a refill.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    FILE* stream = std::fopen(testfiles::writeTemp("refill.bin", bytes).c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    currentContext()->stream = stream;
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(inputGetByte(), bytes[i]) << i;
    EXPECT_EQ(inputGetByte(), -1);
    // The byte reader reports the end as -1, while a direct refill returns its own code.
    EXPECT_EQ(refillInput(0), -24);
}

TEST(Input, MemoryInputRefillReportsProgressToTheDriver)
{
    ContextFixture fixture(EncodingBinary);
    OutputState& os = *currentOutputState();
    RecordingDriver driver;
    os.driver = driver.table;
    std::vector<uint8_t> bytes(10000, 0x5A);
    FILE* stream = std::fopen(testfiles::writeTemp("progress.bin", bytes).c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    currentContext()->stream = stream;
    os.memoryInput.stream = stream;
    os.memoryInputOn = 1;
    os.memoryInputSize = 4096;
    os.fileSize = 10000;
    ASSERT_EQ(startMemoryInput(), 0);
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(inputGetByte(), 0x5A) << i;
    // With 4096-byte blocks the running total goes 4096, 8192, and then the remaining 1808 bytes
    // bring it to 10000. The first number of each pair is the file size.
    std::vector<std::pair<int32_t, int32_t>> expected = {{10000, 4096}, {10000, 8192}, {10000, 10000}};
    EXPECT_EQ(driver.readAborts, expected);
    EXPECT_EQ(inputGetByte(), -1);
    popInputSource();
}

TEST(Input, ElementStatePushAndPopRestoreTheHeader)
{
    ContextFixture fixture(EncodingBinary);
    InterpreterContext& c = *currentContext();
    c.element.cls = 4;
    c.element.id = 7;
    c.element.code = EC_POLYGON;
    c.element.partitionFlag = 1;
    c.element.partitionBits = 96;
    c.element.precision.integerPrecision = 32;
    ASSERT_EQ(pushElementState(0), 1);
    // Every saved field is overwritten, including the nested precision, so a field the pop missed
    // would show its new value.
    c.element.cls = 1;
    c.element.id = 2;
    c.element.code = EC_MFDESC;
    c.element.partitionFlag = 0;
    c.element.partitionBits = 8;
    c.element.precision.integerPrecision = 16;
    EXPECT_EQ(popElementState(), 0);
    EXPECT_EQ(c.element.cls, 4);
    EXPECT_EQ(c.element.id, 7);
    EXPECT_EQ(c.element.code, EC_POLYGON);
    EXPECT_EQ(c.element.partitionFlag, 1);
    EXPECT_EQ(c.element.partitionBits, 96);
    EXPECT_EQ(c.element.precision.integerPrecision, 32);
}

TEST(Input, SavedStatesAreReachableOnlyUpToTheDepth)
{
    ContextFixture fixture(EncodingBinary);
    InterpreterContext& c = *currentContext();
    c.element.cls = 3;
    ASSERT_EQ(pushElementState(0), 1);
    ASSERT_EQ(pushElementState(0), 2);
    popElementState();
    popElementState();
    EXPECT_GE(c.elementStates.capacity, 2);
    c.element.cls = 5;
    // The stack still holds two stale entries within its capacity.
    EXPECT_EQ(loadElementState(1), -1);
    EXPECT_EQ(c.element.cls, 5);
    // Entry 2 is a leftover with cls 3, and the depth is only 1 after this push. Loading it would
    // turn cls from 5 into 3.
    EXPECT_EQ(pushElementState(2), 1);
    EXPECT_EQ(c.element.cls, 5) << "a push may only load a state that is on the stack";
    EXPECT_EQ(loadElementState(1), 0);
    EXPECT_EQ(c.element.cls, 5);

    uint8_t block[2] = {1, 2};
    readFromMemory(2, block, nullptr);
    // Two pushes and pops leave old block entries behind, so the push of source 2 below must keep
    // the file's buffer and not pick up a stale pointer.
    readFromMemory(2, block, nullptr);
    popInputSource();
    popInputSource();
    uint8_t* fileBase = c.input.base;
    EXPECT_EQ(pushInputSource(2), 1);
    EXPECT_EQ(c.input.base, fileBase);
    popInputSource();
    EXPECT_EQ(popInputSource(), 0);
    // Popping an already empty stack also returns 0.
    EXPECT_EQ(popInputSource(), 0);
}

TEST(Input, EmbeddedReadComesBackToTheElement)
{
    ContextFixture fixture(EncodingBinary);
    InterpreterContext& c = *currentContext();
    uint8_t outer[] = {0x11, 0x22};
    readFromMemory(2, outer, nullptr);
    c.element.code = EC_APSATTR;
    EXPECT_EQ(inputGetByte(), 0x11);
    uint8_t inner[] = {0x99};
    beginEmbeddedRead(1, inner);
    c.element.code = EC_NOOP;
    EXPECT_EQ(inputGetByte(), 0x99);
    // The inner block ends by itself and does not run on into the outer bytes. After the embedded
    // read, the outer block continues at 0x22, the byte after the last one read.
    EXPECT_EQ(inputGetByte(), -1);
    endEmbeddedRead();
    EXPECT_EQ(c.element.code, EC_APSATTR);
    EXPECT_EQ(inputGetByte(), 0x22);
    popInputSource();
}

TEST(Input, RewindStartsOver)
{
    ContextFixture fixture(EncodingBinary);
    InterpreterContext& c = *currentContext();
    FILE* stream = std::fopen(testfiles::writeTemp("rewind.bin", std::vector<uint8_t>{9, 8, 7}).c_str(), "rb");
    c.stream = stream;
    EXPECT_EQ(inputGetByte(), 9);
    EXPECT_EQ(inputGetByte(), 8);
    c.pictureCounter = 3;
    int status = 0;
    EXPECT_EQ(rewindInput(&status), 0);
    EXPECT_EQ(c.pictureCounter, 0);
    EXPECT_EQ(c.element.byteCounter, 0);
    EXPECT_EQ(inputGetByte(), 9);
    // With no stream the error comes back both as the return value and through the pointer. The
    // local variable still holds the file so that it can be closed.
    c.stream = nullptr;
    EXPECT_EQ(rewindInput(&status), -60);
    EXPECT_EQ(status, -60);
    std::fclose(stream);
}

TEST(Trace, WritesOnlyWhenSwitchedOn)
{
    ContextFixture fixture(EncodingBinary);
    OutputState& os = *currentOutputState();
    FILE* trace = std::tmpfile();
    ASSERT_NE(trace, nullptr);
    os.traceStream = trace;
    vrnTrace("hidden\n");
    EXPECT_EQ(std::ftell(trace), 0);
    os.traceSwitch = 1;
    // The text must come out verbatim: used as a printf format, its %s would look for an argument
    // that was never passed.
    vrnTrace("100%s shown\n");
    std::fflush(trace);
    std::rewind(trace);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, trace), nullptr);
    EXPECT_STREQ(line, "100%s shown\n");
    // The switch is still on, so this covers a missing stream alone.
    os.traceStream = nullptr;
    vrnTrace("nowhere\n");
    std::fclose(trace);
}

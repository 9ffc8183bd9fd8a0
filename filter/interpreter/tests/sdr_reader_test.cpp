/*
 * Checks the reader of structured data records, which hold typed members one after another,
 * against small records built in memory. Control follows one path: misdr_begin opens a record over
 * a byte buffer, misdr_next gives a member's type and count, a typed getter takes its values one
 * by one, and misdr_end closes the read. The calls carry no handle, so the open read is shared
 * state and reads nest like a stack. A current interpreter context with its readers built must
 * exist before the first call. Most tests use the binary encoding, two use clear text, and the
 * last begins without a context.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "interpreter/readers/binary_reader.h"
#include "interpreter/readers/input.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/readers/sdr_reader.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/interpreter_context.h"
#include "state_records_fixture.h"

namespace {
using Bytes = BinaryCgm::Bytes;

// A member header at the binary defaults: type as a 16-bit index, count as
// a 16-bit integer.
Bytes member(int type, int count, const Bytes& values = {})
{
    // The values go in as given, and count isn't checked against them, so a test can announce more
    // values than it supplies. An empty member is four octets.
    Bytes b = BinaryCgm::words({type, count});
    b.insert(b.end(), values.begin(), values.end());
    return b;
}

Bytes text(const std::string& s)
{
    Bytes b;
    BinaryCgm::str(b, s);
    return b;
}

// A binary context with its readers at the default precisions.
struct SdrContext {
    // Members are initialised in the order they are declared, so the fixture must stay above c,
    // which binds to the context that is current by then.
    ContextFixture fixture{EncodingBinary};
    InterpreterContext& c = *currentContext();
    SdrContext()
    {
        // EXPECT rather than ASSERT, because ASSERT macros return from the function and can't be
        // used in a constructor.
        EXPECT_EQ(rsxBuildReaders(EncodingBinary), 0);
        binDefaultPrecisions(&c.element.precision);
        c.quiet = 1;
    }
};

// The count runs down with each value: after 7 and -3 a third read returns -1 and prints the
// member's type. The error doesn't block the record, whose end misdr_next then reports as 0.
TEST(SdrReader, IntegerMemberThenCountErrorThenEnd)
{
    SdrContext s;
    Bytes record = member(6, 2, BinaryCgm::words({7, -3}));
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(count, 2);
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, -3);
    testing::internal::CaptureStdout();
    EXPECT_EQ(misdr_get_int(&v), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "misdr_get_int: count error: type=6\n");
    EXPECT_EQ(misdr_next(&type, &count), 0);
    misdr_end();
}

// A member of count 0 holds no value: its reader gives the count error,
// and the next member's header follows it at once.
TEST(SdrReader, EmptyMemberThenOneValue)
{
    SdrContext s;
    Bytes record = member(13, 0);
    const Bytes second = member(6, 1, BinaryCgm::words({42}));
    record.insert(record.end(), second.begin(), second.end());
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    // Starts at -1 so that the 0 expected below must have been written by misdr_next.
    int32_t count = -1;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(type, 13);
    EXPECT_EQ(count, 0);
    int32_t length = 0;
    char* value = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(misdr_get_str(10, &length, &value), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "misdr_get_str: count error: type=13\n");
    // A failed string read hands out no buffer, so there is nothing to free here.
    EXPECT_EQ(value, nullptr);
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(type, 6);
    EXPECT_EQ(count, 1);
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 42);
    EXPECT_EQ(misdr_next(&type, &count), 0);
    misdr_end();
}

// A getter that doesn't fit the member returns -1 and consumes nothing. Both wrong getters are
// tried on one signed integer, which must still be there for the right one.
TEST(SdrReader, TypeChecksPrintTheirLines)
{
    SdrContext s;
    Bytes record = member(6, 1, BinaryCgm::words({1}));
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    uint32_t u = 0;
    float f = 0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(misdr_get_uint(&u), -1);
    EXPECT_EQ(misdr_get_real(&f), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "misdr_get_unit: type error: type=6\nmisdr_get_real: type error: type=6\n");
    // The failed checks left the member as it was.
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 1);
    misdr_end();
}

TEST(SdrReader, BadHeadersEndTheRecord)
{
    // In order: a type refused although a value follows it, types 23 and 0, a negative count, and
    // a header of two octets that stops before its count. Each gives 0 from misdr_next, the same
    // answer as a normal end.
    const std::vector<Bytes> records = {member(7, 1, BinaryCgm::words({1})), member(23, 0), member(0, 0),
                                        member(6, -1), BinaryCgm::words({6})};
    for (const Bytes& r : records) {
        SdrContext s;
        Bytes record = r;
        ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
        int32_t type = 0;
        int32_t count = 0;
        EXPECT_EQ(misdr_next(&type, &count), 0) << record.size();
        misdr_end();
    }
}

// Each member type is read with its own width; the values follow each
// other without gaps.
TEST(SdrReader, MembersOfEveryWidth)
{
    SdrContext s;
    // The first member has a single octet of data, so the next header starts at offset 5: nothing
    // is padded to a word. Signed values extend from their own width, so 0xFE gives -2 and the
    // pair 0xFFFF, 0xFFFD gives -3. Unsigned pairs put the high word first: 1, 2 is 0x10002. The
    // real is 16.16 fixed point: 2 + 0x8000 / 65536 = 2.5.
    Bytes record = member(8, 1, BinaryCgm::octets({0xFE})) + member(9, 1, BinaryCgm::words({-2})) +
                   member(10, 1, BinaryCgm::words({0xFFFF, 0xFFFD})) + member(18, 1, BinaryCgm::octets({200})) +
                   member(22, 1, BinaryCgm::words({0xFFFF})) + member(19, 1, BinaryCgm::words({1, 2})) +
                   member(2, 1, BinaryCgm::octets({5})) + member(11, 1, BinaryCgm::words({-4})) +
                   member(12, 1, BinaryCgm::words({2, 0x8000})) + member(5, 1, BinaryCgm::words({1}));
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    int32_t i = 0;
    uint32_t u = 0;
    const std::vector<std::pair<int, int64_t>> ints = {{8, -2}, {9, -2}, {10, -3}};
    for (const auto& [t, expected] : ints) {
        ASSERT_EQ(misdr_next(&type, &count), 1);
        EXPECT_EQ(type, t);
        EXPECT_EQ(misdr_get_int(&i), 1);
        EXPECT_EQ(i, expected) << t;
    }
    const std::vector<std::pair<int, uint32_t>> uints = {{18, 200}, {22, 0xFFFF}, {19, 0x10002}};
    for (const auto& [t, expected] : uints) {
        ASSERT_EQ(misdr_next(&type, &count), 1);
        EXPECT_EQ(type, t);
        EXPECT_EQ(misdr_get_uint(&u), 1);
        EXPECT_EQ(u, expected) << t;
    }
    // Types 2 and 11 also go through misdr_get_int, one from an octet and one from a 16-bit word.
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(misdr_get_int(&i), 1);
    EXPECT_EQ(i, 5);
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(misdr_get_int(&i), 1);
    EXPECT_EQ(i, -4);
    ASSERT_EQ(misdr_next(&type, &count), 1);
    float f = 0;
    EXPECT_EQ(misdr_get_real(&f), 1);
    EXPECT_FLOAT_EQ(f, 2.5f);
    ASSERT_EQ(misdr_next(&type, &count), 1);
    char name[50];
    // In binary an enumerated member carries only its number, so the name length must be set to 0.
    // Clear text is the other way round: a name, and the value 0.
    int32_t nameLength = -1;
    EXPECT_EQ(misdr_get_enum(50, &nameLength, name, &i), 1);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(nameLength, 0);
    EXPECT_EQ(misdr_next(&type, &count), 0);
    misdr_end();
}

TEST(SdrReader, LongStringIsCutAndTheRestSkipped)
{
    SdrContext s;
    // The string has 25 characters and the read allows 10. The 42 behind it is found only if the
    // other 15 are skipped as well.
    Bytes record = member(14, 1, text("abcdefghijklmnopqrstuvwxy")) + member(6, 1, BinaryCgm::words({42}));
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    int32_t length = 0;
    char* t = nullptr;
    EXPECT_EQ(misdr_get_str(10, &length, &t), 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(length, 10);
    EXPECT_STREQ(t, "abcdefghij");
    // The string belongs to the caller, who releases it with kqr_free.
    kqr_free(t);
    ASSERT_EQ(misdr_next(&type, &count), 1);
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 42);
    misdr_end();
}

TEST(SdrReader, PointsPlainOrTransformed)
{
    SdrContext s;
    // The member's count is in coordinates, while misdr_read_points takes and returns points: a
    // count of 4 is used up by two points.
    Bytes record = member(16, 4, BinaryCgm::words({10, -20, 30, 40}));
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    float xy[4] = {};
    EXPECT_EQ(misdr_read_points(2, xy, 0), 2);
    EXPECT_EQ(std::vector<float>(xy, xy + 4), (std::vector<float>{10, -20, 30, 40}));
    // A third point is past the member: none read.
    EXPECT_EQ(misdr_read_points(1, xy, 0), 0);
    misdr_end();
}

// A record cut short inside a value reads nothing past its bytes.
TEST(SdrReader, CutRecordStopsAtItsEnd)
{
    SdrContext s;
    // The header promises three values, but only two and a half are there: the third would need
    // two octets and finds one. The test accepts any result below 1 for it.
    Bytes record = member(6, 3, BinaryCgm::words({1, 2})) + BinaryCgm::octets({0x7F});
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(count, 3);
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_LT(misdr_get_int(&v), 1);
    misdr_end();
}

// A read inside an element gives the element back as it was: position,
// element state and error word.
TEST(SdrReader, EndRestoresTheElementItInterrupted)
{
    SdrContext s;
    Bytes outer = {0x11, 0x22, 0x33};
    readFromMemory(int32_t(outer.size()), outer.data(), nullptr);
    s.c.element.code = EC_APSATTR;
    // Moves the outer input on by one octet, so a restored position differs from a restart: the
    // next octet must be 0x22, not 0x11.
    EXPECT_EQ(inputGetByte(), 0x11);
    Bytes record = member(6, 1, BinaryCgm::words({9}));
    ASSERT_EQ(misdr_begin(int32_t(record.size()), record.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    // Reads past the count on purpose, so that misdr_end has to restore the element after a failed
    // read too.
    EXPECT_LT(misdr_get_int(&v), 0);
    misdr_end();
    EXPECT_EQ(s.c.element.code, EC_APSATTR);
    EXPECT_EQ(s.c.elementError, 0);
    EXPECT_EQ(inputGetByte(), 0x22);
    // An end without a read of its own leaves the element's input alone.
    misdr_end();
    EXPECT_EQ(inputGetByte(), 0x33);
    popInputSource();
}

TEST(SdrReader, NestedReadsEndInnermostFirst)
{
    SdrContext s;
    Bytes inner = member(6, 1, BinaryCgm::words({5}));
    // The inner record travels as the string value of a type 1 member. Its bytes include zeros, so
    // it is built from iterators and passed on with its length, never as a C string.
    Bytes outer = member(1, 1, text(std::string(inner.begin(), inner.end()))) + member(6, 1, BinaryCgm::words({8}));
    ASSERT_EQ(misdr_begin(int32_t(outer.size()), outer.data()), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(type, 1);
    int32_t length = 0;
    char* bytes = nullptr;
    ASSERT_EQ(misdr_get_str(100, &length, &bytes), 1);
    ASSERT_EQ(misdr_begin(length, reinterpret_cast<uint8_t*>(bytes)), 0);
    EXPECT_EQ(misdr_depth(), 2);
    int32_t v = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 5);
    misdr_end();
    // Freed only after misdr_end has closed the read over these bytes. The outer read then goes on
    // at its next member.
    kqr_free(bytes);
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 8);
    misdr_end();
    EXPECT_EQ(misdr_depth(), 0);
}

// Clear text writes an enumerated member as its name: the name comes back
// cut to the caller's maximum, with the value 0, and the member counts down.
TEST(SdrReader, ClearTextEnumerationsAreNames)
{
    ContextFixture fixture{EncodingClearText};
    InterpreterContext& c = *currentContext();
    ASSERT_EQ(rsxBuildReaders(EncodingClearText), 0);
    c.quiet = 1;
    // The element that carried the record has seen its own end already.
    c.element.separatorFlags = 1;
    // The underscore is dropped from Off_Line while its capitals stay, and the comment between
    // percent signs counts as no value. The trailing integer member shows that a name cut to 4
    // characters is still consumed whole.
    const std::string record = "5 3 on Off_Line %a comment% verylongname 6 1 9";
    ASSERT_EQ(misdr_begin(int32_t(record.size()), reinterpret_cast<const uint8_t*>(record.data())), 0);
    int32_t type = 0;
    int32_t count = 0;
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(type, 5);
    EXPECT_EQ(count, 3);
    struct Case {
        int maxChars;
        std::string name;
    };
    for (const Case& k : {Case{50, "on"}, Case{50, "OffLine"}, Case{4, "very"}}) {
        char name[50];
        int32_t length = -1;
        int32_t value = -1;
        EXPECT_EQ(misdr_get_enum(k.maxChars, &length, name, &value), 1) << k.name;
        // The name is taken by its returned length. The guard keeps a length left at -1 from
        // turning into a huge size_t.
        EXPECT_EQ(std::string(name, size_t(length > 0 ? length : 0)), k.name);
        EXPECT_EQ(value, 0);
    }
    char name[50];
    int32_t length = -1;
    int32_t value = -1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(misdr_get_enum(50, &length, name, &value), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "misdr_get_enum: count error: type=5\n");
    ASSERT_EQ(misdr_next(&type, &count), 1);
    EXPECT_EQ(type, 6);
    int32_t v = 0;
    EXPECT_EQ(misdr_get_int(&v), 1);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(misdr_next(&type, &count), 0);
    misdr_end();
    // The flag set before the read is back after misdr_end, like the rest of the element state.
    EXPECT_EQ(c.element.separatorFlags, 1);
}

// A record that ends inside the member gives nothing for it.
TEST(SdrReader, ClearTextEnumerationCutShortReadsNothing)
{
    ContextFixture fixture{EncodingClearText};
    InterpreterContext& c = *currentContext();
    ASSERT_EQ(rsxBuildReaders(EncodingClearText), 0);
    c.quiet = 1;
    // The member's value is absent, replaced by a terminator, or a quoted string instead of a bare
    // name. One context serves all three, so each misdr_end must leave it fit for the next begin.
    for (const std::string record : {"5 1", "5 1 ;", "5 1 'on'"}) {
        ASSERT_EQ(misdr_begin(int32_t(record.size()), reinterpret_cast<const uint8_t*>(record.data())), 0);
        int32_t type = 0;
        int32_t count = 0;
        ASSERT_EQ(misdr_next(&type, &count), 1) << record;
        char name[50];
        int32_t length = -1;
        int32_t value = -1;
        EXPECT_LE(misdr_get_enum(50, &length, name, &value), 0) << record;
        // The length is set to 0 even when no name is read, so a caller never sees its old value.
        EXPECT_EQ(length, 0) << record;
        misdr_end();
    }
}

TEST(SdrReader, BeginWithoutAMetafileFails)
{
    {
        // Built and destroyed at once: the readers have been set up, but no context is current
        // when misdr_begin runs. The refused begin opens no level, so no misdr_end follows.
        SdrContext s;
    }
    Bytes record = member(6, 1, BinaryCgm::words({1}));
    EXPECT_EQ(misdr_begin(int32_t(record.size()), record.data()), -1);
    EXPECT_EQ(misdr_depth(), 0);
}
}  // namespace

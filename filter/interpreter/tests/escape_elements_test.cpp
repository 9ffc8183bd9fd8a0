/*
 * Writes small metafiles, interprets them with five driver entries attached and compares what
 * those entries received. Builders such as escape and inStructure produce Elements, run or runText
 * wraps them in a picture and a temporary file, and runFile opens it through Front. The entries
 * are plain functions, so they reach the current test's list through one file-wide pointer that
 * runFile sets before opening and clears afterwards. The tests then check an Outcome: the calls as
 * text lines, in order, and the error codes the driver recorded.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "interpreter/elements/escape_elements.h"
#include "front_driver.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/driver_table.h"
#include "interpreter/records/output_state.h"
#include "interpreter/readers/sdr_reader.h"
#include "recording_driver.h"
#include "test_files.h"

namespace {
using Bytes = BinaryCgm::Bytes;

// One element of the picture's body. An empty partitions list selects the builder's plain form;
// otherwise the numbers are partition lengths in bytes, which split makes add up to params.size().
struct Element {
    ElementId code;
    Bytes params;
    std::vector<size_t> partitions = {};
};

Bytes text(const std::string& s)
{
    Bytes b;
    BinaryCgm::str(b, s);
    return b;
}

// Two partitions, the first of 16000 bytes: elements longer than the
// 32767 bytes one header can announce.
std::vector<size_t> split(const Bytes& p) { return {16000, p.size() - 16000}; }

// A string of n bytes 'a'.. in the long form with continuation pieces of
// at most 32767 bytes.
Bytes longText(size_t n)
{
    // The layout is the byte 255, then for each piece a 16-bit word with its length and the bytes
    // themselves. Bit 15 of that word says another piece follows. longText(40000) gives a flagged
    // piece of 32767 bytes and a last one of 7233, while n of 32767 or less needs a single
    // unflagged piece.
    Bytes b = {255};
    size_t at = 0;
    while (true) {
        const size_t piece = std::min<size_t>(n - at, 32767);
        const bool more = at + piece < n;
        BinaryCgm::i16(b, int((more ? 0x8000 : 0) | piece));
        for (size_t i = 0; i < piece; ++i)
            b.push_back(uint8_t('a' + (at + i) % 26));
        at += piece;
        if (!more)
            return b;
    }
}

// Points into the Outcome being filled. It is valid only while runFile is working, and the entries
// below dereference it without a check.
std::vector<std::string>* calls;

std::string bytesOf(int32_t length, const uint8_t* bytes)
{
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size_t(length)) : std::string("<null>");
}

int escapeEntry(void*, int32_t id, int32_t length, const uint8_t* bytes, int* status)
{
    *status = 0;
    calls->push_back("escape " + std::to_string(id) + " " + std::to_string(length) + " " +
                     (length < 64 ? bytesOf(length, bytes) : std::string()));
    return 0;
}

// Application data also report the transparent cell colour in force.
int applicationEntry(void*, int32_t id, int32_t length, const uint8_t* bytes, int* status)
{
    *status = 0;
    const AttributeBlock* b = currentAttrBlock();
    const AttributeBlock& block = b ? *b : currentOutputState()->currentAttributes;
    calls->push_back("appl " + std::to_string(id) + " " + std::to_string(length) + " " +
                     (length < 64 ? bytesOf(length, bytes) : std::string()) + " transparent " +
                     std::to_string(block.transparentCellIndicator) + " kind " +
                     std::to_string(block.transparentCellColour.kind) + " value " +
                     std::to_string(block.transparentCellColour.component[0].i));
    return 0;
}

int messageEntry(void*, int32_t action, int32_t length, const uint8_t* bytes, int* status)
{
    *status = 0;
    calls->push_back("message " + std::to_string(action) + " " + std::to_string(length) +
                     (length < 64 ? " " + bytesOf(length, bytes) : std::string()));
    return 0;
}

// The leading enumerated members of a record, decoded as a driver does
// inside its entry: names in clear text, values in the other encodings.
std::string enumeratedMembers(int32_t length, const uint8_t* data)
{
    std::string out;
    // A record that cannot be begun gives an empty string and no misdr_end; a successful begin is
    // matched by the one below the loop.
    if (misdr_begin(length, data) != 0)
        return out;
    int32_t type = 0;
    int32_t count = 0;
    // The first member of another type ends the walk, so only the leading run is listed: in "5 2
    // on Hidden_Layer 6 1 3" the two names are taken and the type 6 member stops the loop.
    while (misdr_next(&type, &count) == 1 && type == SdrEnumerated) {
        for (int32_t i = 0; i < count; ++i) {
            char name[50];
            int32_t nameLength = 0;
            int32_t value = -1;
            if (misdr_get_enum(50, &nameLength, name, &value) != 1)
                break;
            out += " " + (nameLength > 0 ? std::string(name, size_t(nameLength)) : std::to_string(value));
        }
    }
    misdr_end();
    return out;
}

int apsAttributeEntry(void*, const char* type, int32_t typeLength, const uint8_t* data, int32_t dataLength,
                      int* status)
{
    *status = 0;
    calls->push_back("apsattr " + std::string(type, size_t(typeLength)) + " " + std::to_string(dataLength) +
                     enumeratedMembers(dataLength, data));
    return 0;
}

int beginApsEntry(void*, const char* id, int32_t idLength, const char* type, int32_t typeLength, int32_t,
                  int* status)
{
    *status = 0;
    calls->push_back("beginaps " + std::string(id, size_t(idLength)) + " " + std::string(type, size_t(typeLength)));
    return 0;
}

struct Outcome {
    std::vector<std::string> calls;
    std::vector<int> errors;
};

// The metafile's first picture through the front with the five entries.
Outcome runFile(const std::string& path)
{
    Outcome out;
    RecordingDriver d;
    calls = &out.calls;
    setDriverEntry<Slot_escape>(d.table, escapeEntry);
    setDriverEntry<Slot_applicationData>(d.table, applicationEntry);
    setDriverEntry<Slot_message>(d.table, messageEntry);
    setDriverEntry<Slot_apsAttribute>(d.table, apsAttributeEntry);
    setDriverEntry<Slot_beginAps>(d.table, beginApsEntry);
    {
        // The inner scope closes the instance before the errors are copied and before calls is
        // cleared, so whatever the close itself reports is still recorded.
        Front f;
        EXPECT_EQ(f.open(path, d), 0);
        // One number follows, and number 0 stands for all remaining pictures, of which these files
        // have one.
        f.command(CmdPicturesByNumber, {1, 0});
    }
    out.errors = d.errors;
    calls = nullptr;
    return out;
}

// One picture holding the elements.
Outcome run(const std::vector<Element>& body, bool twoByteStrings = false)
{
    BinaryCgm m;
    // With twoByteStrings the metafile's name is an escape sequence in place of "test"; the
    // structure texts in the body are then given with two bytes per character.
    m.beginMetafile(twoByteStrings ? "\x1B%/L" : "test").version(4);
    m.beginPicture().element(el::VDC_EXTENT, BinaryCgm::words({0, 0, 1000, 1000})).beginPictureBody();
    for (const Element& e : body) {
        // Elements of a binary metafile start on a 16-bit boundary, so a partitioned element that
        // leaves the data at an odd size is followed by one zero byte.
        if (e.partitions.empty())
            m.element(e.code, e.params);
        else if (m.partitioned(e.code, e.params, e.partitions).data.size() & 1)
            m.raw({0});
    }
    m.endPicture().endMetafile();
    return runFile(testfiles::writeTemp("escape-elements.cgm", m.data));
}

// A clear-text picture of 1000 x 1000 VDC around the body.
Outcome runText(const std::string& body)
{
    return runFile(testfiles::writeTemp("escape-elements-clear.cgm",
                                        "BEGMF 'test'; MFVERSION 4; BEGPIC 'p'; VDCEXT 0 0 1000 1000; BEGPICBODY;\n" +
                                            body + "\nENDPIC; ENDMF;\n"));
}

Element escape(int id, const Bytes& data)
{
    Bytes p = BinaryCgm::words({id});
    p.insert(p.end(), data.begin(), data.end());
    return {el::ESCAPE, p};
}

Element applicationData(int id, const Bytes& data)
{
    Bytes p = BinaryCgm::words({id});
    p.insert(p.end(), data.begin(), data.end());
    return {el::APPLICATION_DATA, p};
}

// An SDR as the binary encoding carries it: a string of the record's bytes.
Bytes sdr(const Bytes& record) { return text(std::string(record.begin(), record.end())); }

// An attribute belongs to a structure: BEGIN APPLICATION STRUCTURE "s1"
// of type "grobject" before it, END after.
std::vector<Element> inStructure(const Element& e, const std::string& id = "s1", const std::string& type = "grobject")
{
    Bytes begin = text(id) + text(type) + BinaryCgm::words({0});
    return {{el::BEGIN_APPLICATION_STRUCTURE, begin}, e, {el::BEGIN_APPLICATION_STRUCTURE_BODY, {}}, {el::END_APPLICATION_STRUCTURE, {}}};
}

// Used for its side effect in applicationEntry: each probe yields one line with the transparent
// cell state at that point of the picture. Placed last, it also shows that the element after a
// broken one is still read.
const Element probe = applicationData(1, text("x"));

bool contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

TEST(EscapeElements, TransparentCellEscapeReachesTheDriverAndSetsTheColour)
{
    // {enumerated 1: on, colour index 5}
    const Bytes record = BinaryCgm::words({5, 1, 1, 2, 1}) + BinaryCgm::octets({5});
    Outcome r = run({probe, escape(22, sdr(record)), probe});
    ASSERT_EQ(r.calls.size(), 3u);
    EXPECT_EQ(r.calls[0], "appl 1 1 x transparent 0 kind 0 value 0");
    EXPECT_EQ(r.calls[1], "escape 22 11 " + std::string(record.begin(), record.end()));
    EXPECT_EQ(r.calls[2], "appl 1 1 x transparent 1 kind 0 value 5");
}

TEST(EscapeElements, MalformedTransparentCellRecordsChangeNothing)
{
    const std::vector<Bytes> records = {
        BinaryCgm::words({5, 1, 2, 2, 1}) + BinaryCgm::octets({5}),   // indicator 2
        BinaryCgm::words({5, 2, 1, 1, 2, 1}) + BinaryCgm::octets({5}), // two indicators
        BinaryCgm::words({6, 1, 1, 2, 1}) + BinaryCgm::octets({5}),   // not enumerated
        BinaryCgm::words({5, 1, 1, 6, 1, 5}),                         // colour as integer
        BinaryCgm::words({5, 1, 1}),                                  // no colour
    };
    for (const Bytes& record : records) {
        // Indicator and colour are taken together or not at all: the last record has a valid
        // indicator 1 but no colour, and the probe still reports transparent 0. The escape itself
        // is delivered each time, hence two calls.
        Outcome r = run({escape(22, sdr(record)), probe});
        ASSERT_EQ(r.calls.size(), 2u);
        EXPECT_EQ(r.calls[1], "appl 1 1 x transparent 0 kind 0 value 0") << r.calls[0];
    }
}

TEST(EscapeElements, EscapeWithoutDataIsDeliveredEmpty)
{
    Outcome r = run({escape(7, {})});
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0], "escape 7 0 <null>");
    EXPECT_TRUE(contains(r.errors, -12));
}

TEST(EscapeElements, MessageInThreeChunksIsOneCall)
{
    Bytes p = BinaryCgm::words({1});
    const Bytes t = longText(32773);
    p.insert(p.end(), t.begin(), t.end());
    // The parameters are 2 + 1 + 2 + 32767 + 2 + 6 = 32780 bytes. The partition boundary at 16000
    // and the string's own boundary after 32767 characters do not coincide, so the text lies in
    // three runs that have to be joined.
    Outcome r = run({{el::MESSAGE, p, split(p)}});
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0], "message 1 32773");
}

TEST(EscapeElements, MessageWithoutTextIsStillDelivered)
{
    Outcome r = run({{el::MESSAGE, BinaryCgm::words({0})}});
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0], "message 0 0 <null>");
    EXPECT_TRUE(contains(r.errors, -49));
}

TEST(EscapeElements, ApplicationDataFailingInItsSecondChunkMakesNoCall)
{
    // A 40000-byte text whose element ends 100 bytes into the second piece.
    Bytes p = BinaryCgm::words({3});
    Bytes t = longText(40000);
    // The sum counts the first length word, the 255 byte, the full first piece, the second length
    // word and 100 bytes. That second piece announces 7233 bytes, so the string cannot be
    // completed.
    t.resize(2 + 1 + 32767 + 2 + 100);
    p.insert(p.end(), t.begin(), t.end());
    Outcome r = run({{el::APPLICATION_DATA, p, split(p)}, probe});
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].substr(0, 7), "appl 1 ");
}

// Two-byte texts are big-endian, as in CHARACTER SET LIST: the structure's
// id and type and the attribute's type keep the low byte of each character.
TEST(EscapeElements, TwoByteStructureTextsAreNarrowedBigEndian)
{
    Bytes p;
    BinaryCgm::str(p, std::string("\0r\0e\0g\0i\0o\0n", 12));
    // The record is not narrowed: its three 16-bit words arrive as the 6 in the expected call.
    // Type 11 is not enumerated, so no member names follow.
    const Bytes data = sdr(BinaryCgm::words({11, 1, 2}));
    p.insert(p.end(), data.begin(), data.end());
    // The lengths are given because the strings contain zero bytes, and "1" is a literal of its
    // own because \01 would be read as one octal escape.
    Outcome r = run(inStructure({9, 1, p}, std::string("\0s\0" "1", 4), std::string("\0g\0r\0o\0b\0j\0e\0c\0t", 16)),
                    true);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0], "beginaps s1 grobject");
    EXPECT_EQ(r.calls[1], "apsattr region 6");
}

TEST(EscapeElements, LongApsAttributeDataArriveWhole)
{
    Bytes p = text("region");
    const Bytes data = longText(40000);
    p.insert(p.end(), data.begin(), data.end());
    Outcome r = run(inStructure({9, 1, p, split(p)}));
    EXPECT_EQ(r.calls, (std::vector<std::string>{"beginaps s1 grobject", "apsattr region 40000"}));
}

TEST(EscapeElements, ApsAttributeWithoutDataMakesNoCall)
{
    Outcome r = run(inStructure({9, 1, text("region")}));
    EXPECT_EQ(r.calls, std::vector<std::string>{"beginaps s1 grobject"});
    // The same code -49 accompanies a message without text, but there the entry is still called.
    EXPECT_TRUE(contains(r.errors, -49));
}
// ESCAPE 22 in clear text names its indicator: a name starting with "o" is
// ON when its second letter is "n", else OFF; a one-letter "o" has no
// second letter and is OFF.
TEST(EscapeElements, TransparentCellEscapeInClearTextByName)
{
    struct Case {
        std::string record;
        std::string after;
    };
    // OFF still stores the colour: the third case changes the value to 5 while the indicator stays
    // 0. NO, an integer colour, an absent colour and two indicators each leave both untouched.
    const std::vector<Case> cases = {
        {"5 1 ON 2 1 5", "transparent 1 kind 0 value 5"},
        {"5 1 on, 2 1 7", "transparent 1 kind 0 value 7"},
        {"5 1 OFF 2 1 5", "transparent 0 kind 0 value 5"},
        {"5 1 o 2 1 6", "transparent 0 kind 0 value 6"},
        {"5 1 NO 2 1 5", "transparent 0 kind 0 value 0"},
        {"5 1 on 6 1 5", "transparent 0 kind 0 value 0"},
        {"5 1 on", "transparent 0 kind 0 value 0"},
        {"5 2 on off 2 1 5", "transparent 0 kind 0 value 0"},
    };
    for (const Case& k : cases) {
        Outcome r = runText("APPLDATA 1 'x'; ESCAPE 22 '" + k.record + "'; APPLDATA 1 'x';");
        ASSERT_EQ(r.calls.size(), 3u) << k.record;
        EXPECT_EQ(r.calls[0], "appl 1 1 x transparent 0 kind 0 value 0");
        EXPECT_EQ(r.calls[1], "escape 22 " + std::to_string(k.record.size()) + " " + k.record);
        EXPECT_EQ(r.calls[2], "appl 1 1 x " + k.after) << k.record;
    }
}

TEST(EscapeElements, ClearTextApsAttributeRecordsCarryNamedMembers)
{
    // The 25 and the 3 are the lengths of the record strings. Hidden_Layer is reported without its
    // underscore, and '5 1' announces a member that is not there, so no name is printed.
    Outcome r = runText("BEGAPS 's1' 'grobject' STLIST; APSATTR 'visibility' '5 2 on Hidden_Layer 6 1 3';"
                        " APSATTR 'empty' '5 1'; BEGAPSBODY; ENDAPS;");
    EXPECT_EQ(r.calls, (std::vector<std::string>{"beginaps s1 grobject", "apsattr visibility 25 on HiddenLayer",
                                                 "apsattr empty 3"}));
}
}  // namespace

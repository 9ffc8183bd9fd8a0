/*
 * Checks the outline font loader and the compound file that can hold several fonts as members.
 * Font bytes are built in memory, written to a file and loaded either directly or through a member
 * handle, so both sources can be held to the same rules. Other tests spoil one table at a time and
 * expect a refusal, or load fonts from the fixture and font directories. The open container is
 * state shared by the cf functions, so tests that use it call kqr_cfExit before and after.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fonts/files/compound_file.h"
#include "fonts/files/outline_font.h"
#include "font_test_support.h"

using namespace fonttest;

namespace {
OutlineFont* loadFile(const std::vector<uint8_t>& bytes)
{
    writeFile("loader_case.fnt", bytes);
    // A FontSource names either a stream, with handle -1, or a member handle, with a null stream.
    FontSource s{std::fopen("loader_case.fnt", "rb"), -1};
    return s.file ? olf_load_Font(s) : nullptr;
}

// Loads bytes as the member "case.fnt" of a fresh compound file.
OutlineFont* loadMember(const std::vector<uint8_t>& bytes, int32_t* handle = nullptr)
{
    kqr_cfExit();
    writeFile("loader_case_compound.fnt", compoundBytes({{"case.fnt", bytes}}));
    if (kqr_cfInit("loader_case_compound.fnt", nullptr) != 0)
        return nullptr;
    int32_t h = cfopen("case.fnt");
    // Handed out before the load, so the caller has the handle even if the load fails. It is left
    // unset if the container itself is refused.
    if (handle)
        *handle = h;
    return olf_load_Font({nullptr, h});
}

// Lets unique_ptr release a font through the loader's own function. unique_ptr skips the call for
// null, so a failed load needs no special care.
struct FontFree {
    void operator()(OutlineFont* f) const { olf_free_Font(f); }
};
using Font = std::unique_ptr<OutlineFont, FontFree>;
}

TEST(ScramblingGenerator, KnownAnswers)
{
    // The values are those of the well-known generator that multiplies by 16807 modulo 2^31 - 1.
    // 16807 * 16807 = 282475249 still fits; the step after it is the first that needs the
    // reduction.
    EXPECT_EQ(olf::nextState(1), 16807);
    EXPECT_EQ(olf::nextState(16807), 282475249);
    EXPECT_EQ(olf::nextState(282475249), 1622650073);
    int32_t s = 1;
    for (int i = 0; i < 10000; ++i)
        s = olf::nextState(s);
    EXPECT_EQ(s, 1043618065);
    olf_reset_Mask(1);
    // A mask is the low 16 bits of the state after a step, so the first one after a reset to 1
    // comes from 16807, not from 1. The second is 282475249 & 0xFFFF = 15089.
    EXPECT_EQ(olf_next_Mask(), 16807 & 0xFFFF);
    EXPECT_EQ(olf_next_Mask(), 282475249 & 0xFFFF);
    EXPECT_EQ(olf_next_Mask(), 1622650073 & 0xFFFF);
}

TEST(SwapWords, WidthsTwoAndFourOnly)
{
    uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    olf_swap_Words(b, 8, 2);
    EXPECT_EQ(0, std::memcmp(b, "\x02\x01\x04\x03\x06\x05\x08\x07", 8));
    // Works on the result of the call before: 02 01 04 03 reversed as a unit of four gives 03 04
    // 01 02. Width 3 then changes nothing.
    olf_swap_Words(b, 8, 4);
    EXPECT_EQ(0, std::memcmp(b, "\x03\x04\x01\x02\x07\x08\x05\x06", 8));
    olf_swap_Words(b, 8, 3);
    EXPECT_EQ(0, std::memcmp(b, "\x03\x04\x01\x02\x07\x08\x05\x06", 8));
}

TEST(OutlineFontLoader, LoadsEveryTable)
{
    const FontBytes f = sampleFont();
    Font font(loadFile(f.bytes()));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->header[olf::CapHeight], 1000);
    EXPECT_EQ(font->header[olf::BottomLine], -200);
    // The entry count must hold before directory[1] is read.
    ASSERT_EQ(font->header[olf::DirectoryEntries], 2);
    EXPECT_EQ(font->directory[1].code, 65);
    EXPECT_EQ(font->directory[1].advance, 1000);
    EXPECT_EQ(font->directory[1].start, 6);
    for (size_t i = 0; i < f.pool.size(); ++i)
        EXPECT_EQ(font->pool[i], f.pool[i]) << "pool word " << i;
    ASSERT_TRUE(font->kerning);
    // A key packs two 8-bit character codes: 65 << 8 | 65 = 16640 + 65 = 16705, the pair "AA".
    EXPECT_EQ(font->kerning[0].key, 65 << 8 | 65);
    EXPECT_EQ(font->kerning[0].value, -50);
    ASSERT_TRUE(font->hints);
    // Record positions count from 1, so 1 means that the record of code 65 starts at words[0].
    EXPECT_EQ(font->hints->index[65], 1);
    EXPECT_EQ(font->hints->negativeThreshold, -20);
    EXPECT_EQ(font->hints->zoneHigh[0], 10);
    EXPECT_FLOAT_EQ(font->hints->sizeLimit, 1.0f);
    EXPECT_EQ(font->hints->words[3], 100);
}

TEST(OutlineFontLoader, SameFileTwiceSamePool)
{
    const auto bytes = sampleFont().bytes();
    Font a(loadFile(bytes)), b(loadFile(bytes));
    ASSERT_TRUE(a && b);
    // The header counts 16-bit words, hence the factor 2. Equal pools show that a load takes
    // nothing over from the one before it.
    EXPECT_EQ(0, std::memcmp(a->pool, b->pool, 2 * size_t(a->header[olf::PoolWords])));
}

TEST(OutlineFontLoader, NoKerningNoHintsEndsAfterPool)
{
    FontBytes f = sampleFont();
    f.kerning.clear();
    f.hinted = false;
    f.count();
    Font font(loadFile(f.bytes()));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->kerning, nullptr);
    EXPECT_EQ(font->hints, nullptr);
}

TEST(OutlineFontLoader, SignatureByte12OnlyInSingleFiles)
{
    auto bytes = sampleFont().bytes();
    // One flipped bit in this byte passes in a single file and fails in a member. The second XOR
    // restores it, and the same change in byte 13 fails in a single file too, so the tolerance
    // does not extend to the next byte.
    bytes[olf::SignatureLooseByte] ^= 0x20;
    Font single(loadFile(bytes));
    EXPECT_TRUE(single);
    EXPECT_FALSE(Font(loadMember(bytes)));
    bytes[olf::SignatureLooseByte] ^= 0x20;
    bytes[13] ^= 0x20;
    EXPECT_FALSE(Font(loadFile(bytes)));
    kqr_cfExit();
}

TEST(OutlineFontLoader, EveryTruncationFailsAndClosesTheMember)
{
    const auto bytes = sampleFont().bytes();
    // n stops one short of the full size, so every cut lacks at least one byte; n = 0 tests an
    // empty file and an empty member.
    for (size_t n = 0; n < bytes.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
        EXPECT_FALSE(Font(loadFile(cut)));
        int32_t handle = -1;
        EXPECT_FALSE(Font(loadMember(cut, &handle)));
        // Closed: opening again starts from the member's first byte.
        ASSERT_EQ(cfopen("case.fnt"), handle);
        uint8_t first[4] = {};
        // A member cut below four bytes gives just the n bytes it has.
        EXPECT_EQ(cfread(handle, first, 4), n < 4 ? int32_t(n) : 4);
        EXPECT_EQ(0, std::memcmp(first, bytes.data(), n < 4 ? n : 4));
    }
    kqr_cfExit();
}

TEST(OutlineFontLoader, RefusesTablesTheRendererCouldNotIndex)
{
    struct Case {
        const char* label;
        void (*spoil)(FontBytes&);
    };
    // Each function breaks a fresh sampleFont. Some values sit right on the limit: a top line of
    // -200 equals the sample's bottom line, so equality is already refused, and a first start of 7
    // lies just past the second glyph's 6.
    const Case cases[] = {
        {"no glyph", [](FontBytes& f) { f.header[olf::DirectoryEntries] = 0; }},
        {"directory of 8192 entries wraps 16 bits", [](FontBytes& f) { f.header[olf::DirectoryEntries] = 8192; }},
        {"pool count negative", [](FontBytes& f) { f.header[olf::PoolWords] = int16_t(0x8000); }},
        {"kerning of 16384 entries wraps 16 bits", [](FontBytes& f) { f.header[olf::KerningEntries] = 16384; }},
        {"hint count negative", [](FontBytes& f) { f.header[olf::HintWords] = -1; }},
        {"start index past the pool", [](FontBytes& f) { f.directory[1].start = 16; }},
        {"start indices out of order", [](FontBytes& f) { f.directory[0].start = 7; }},
        {"zero cap height", [](FontBytes& f) { f.header[olf::CapHeight] = 0; }},
        {"top line not above bottom", [](FontBytes& f) { f.header[olf::TopLine] = -200; }},
        {"hint record past the hint words", [](FontBytes& f) { f.hintIndex[65] = 4; }},
        {"16 x stems", [](FontBytes& f) {
             // Two counts and 16 pairs make 34 words, and the header is set to match. The record
             // is complete, so the number of stems is what gets it refused.
             f.hintWords = {16, 0};
             for (int i = 0; i < 16; ++i)
                 f.hintWords.insert(f.hintWords.end(), {0, int16_t(i)});
             f.header[olf::HintWords] = int16_t(f.hintWords.size());
         }},
        {"stems past the hint words", [](FontBytes& f) { f.hintWords = {2, 0, 0, 100}; }},
        {"composite of itself", [](FontBytes& f) {
             // Words added at the end of the pool belong to the last glyph, code 65, which then
             // refers to itself.
             f.pool.insert(f.pool.end(), {'a', 65, 0, 0, 0});
             f.header[olf::PoolWords] = int16_t(f.pool.size());
         }},
        {"composites through an unknown code (glyph 0) back to glyph 0", [](FontBytes& f) {
             // Glyph 0 takes the first five words and glyph 1 starts at word 5. Code 66 is in no
             // directory entry, and an unknown code finds glyph 0, so glyph 0 leads back to
             // itself.
             f.pool = {'a', 66, 66, 0, 0, 'm', 0, 0, 'd', 100, 0, 'd', 50, 100};
             f.directory[1].start = 5;
             f.header[olf::PoolWords] = int16_t(f.pool.size());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FontBytes f = sampleFont();
        c.spoil(f);
        EXPECT_FALSE(Font(loadFile(f.bytes())));
    }
}

TEST(OutlineFontLoader, CompilerOutputLoads)
{
    FontSource s{std::fopen(CGM_FONT_FIXTURE_DIR "/shapes.fnt", "rb"), -1};
    ASSERT_TRUE(s.file);
    Font font(olf_load_Font(s));
    ASSERT_TRUE(font);
    int32_t length;
    uint16_t* b = olf_glyph_Program(font.get(), olf_find_Glyph(font.get(), 'B'), &length);
    // Two closed shapes of four points, three words to a point: the opcode, x and y. That makes 8
    // * 3 = 24 words.
    const uint16_t expected[] = {'m', 0, 0, 'd', 800, 0, 'd', 800, 800, 'd', 0, 800,
                                 'l', 200, 200, 'd', 200, 600, 'd', 600, 600, 'd', 600, 200};
    // The lengths must agree before memcmp reads that many words from the program.
    ASSERT_EQ(length, int32_t(std::size(expected)));
    EXPECT_EQ(0, std::memcmp(b, expected, sizeof expected));
    EXPECT_EQ(olf_find_Glyph(font.get(), 'Z'), 0);
}

TEST(CompoundFile, MembersByBaseNameIgnoringCase)
{
    kqr_cfExit();
    writeFile("members.fnt", compoundBytes({{"helv.fnt", {1, 2, 3, 4, 5, 6}}, {"H03.FNT", {9}}}));
    const CompoundFileEntry* dir = nullptr;
    // With a directory pointer, success returns the number of members; with null, as in later
    // tests, it returns 0. Failure is -1 in both forms.
    ASSERT_EQ(kqr_cfInit("members.fnt", &dir), 2);
    EXPECT_STREQ(dir[1].name, "H03.FNT");
    const int32_t h = cfopen("C:\\some\\where/Helv.FNT");
    // Handles are 0xFF00 plus the member's position in the directory. Both kinds of slash end the
    // path part.
    EXPECT_EQ(h, 0xFF00);
    EXPECT_EQ(cfopen("x/h03.fnt"), 0xFF01);
    // A name that is merely the beginning of a member's name does not match.
    EXPECT_EQ(cfopen("helv.fn"), -1);
    uint8_t b[10] = {};
    EXPECT_EQ(cfread(h, b, 2), 2);
    EXPECT_EQ(cfAtEnd(h), 0);
    // Opening an open member keeps its position.
    EXPECT_EQ(cfopen("HELV.FNT"), h);
    // Two of six bytes are read, so a request for 10 gives the remaining 4, beginning with 3.
    EXPECT_EQ(cfread(h, b, 10), 4);
    EXPECT_EQ(b[0], 3);
    EXPECT_EQ(cfAtEnd(h), 1);
    EXPECT_EQ(cfread(h, b, 10), 0);
    EXPECT_EQ(cfclose(h), 0);
    EXPECT_EQ(cfopen("helv.fnt"), h);
    EXPECT_EQ(cfread(h, b, 10), 6);
    // A number that is not a member handle reads 0 bytes, and so does a once valid handle after
    // kqr_cfExit below.
    EXPECT_EQ(cfread(0x1234, b, 1), 0);
    kqr_cfExit();
    EXPECT_EQ(cfread(h, b, 1), 0);
}

TEST(CompoundFile, TenBytesOfASixByteMember)
{
    kqr_cfExit();
    writeFile("six.fnt", compoundBytes({{"six", {1, 2, 3, 4, 5, 6}}}));
    ASSERT_EQ(kqr_cfInit("six.fnt", nullptr), 0);
    const int32_t h = cfopen("six");
    uint8_t b[10];
    EXPECT_EQ(cfread(h, b, 10), 6);
    EXPECT_EQ(cfAtEnd(h), 1);
    EXPECT_EQ(cfread(h, b, 10), 0);
    kqr_cfExit();
}

TEST(CompoundFile, RefusedContainers)
{
    std::vector<Member> many;
    // One member beyond 256. Handles start at 0xFF00, so the last of 257 would be 0x10000 and no
    // longer fit 16 bits.
    for (int i = 0; i < 257; ++i)
        many.push_back({"m" + std::to_string(i), {1}});
    auto truncated = compoundBytes({{"a", {1}}, {"b", {2}}});
    // Leaves the header, the first entry and 10 bytes of the second, while the container announces
    // two members.
    truncated.resize(olf::compound::HeaderSize + olf::compound::EntrySize + 10);
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"magic in another case", compoundBytes({{"a", {1}}}, "DFFD")},
        {"no members", compoundBytes({})},
        {"257 members", compoundBytes(many)},
        {"directory cut short", truncated},
        {"shorter than its header", {'D', 'f', 'f', 'D', 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        kqr_cfExit();
        writeFile("refused.fnt", c.bytes);
        EXPECT_EQ(kqr_cfInit("refused.fnt", nullptr), -1);
        // The container stays refused until a new start with a path.
        EXPECT_EQ(kqr_cfInit(nullptr, nullptr), 0);
        EXPECT_EQ(cfopen("a"), -1);
    }
    kqr_cfExit();
    // The same path with good contents opens after kqr_cfExit, so the refusal does not stick to
    // the name.
    writeFile("refused.fnt", compoundBytes({{"a", {1}}}));
    EXPECT_EQ(kqr_cfInit("refused.fnt", nullptr), 0);
    EXPECT_EQ(cfopen("a"), 0xFF00);
    kqr_cfExit();
    EXPECT_EQ(kqr_cfInit("no-such-file.fnt", nullptr), -1);
    EXPECT_EQ(cfopen("a"), -1);
    kqr_cfExit();
}

TEST(CompoundFile, ThirtyByteNameEndsInsideItsField)
{
    kqr_cfExit();
    const std::string name(30, 'N');
    writeFile("long.fnt", compoundBytes({{name, {7}}, {"next", {8}}}));
    const CompoundFileEntry* dir = nullptr;
    ASSERT_EQ(kqr_cfInit("long.fnt", &dir), 2);
    // A length of 30 shows that the name is terminated before the next entry; "next" must still be
    // found as the second member.
    EXPECT_EQ(std::strlen(dir[0].name), 30u);
    EXPECT_EQ(cfopen(name.c_str()), 0xFF00);
    EXPECT_EQ(cfopen("next"), 0xFF01);
    kqr_cfExit();
}

TEST(CompoundFile, PackedFixtureHoldsTheCompiledFonts)
{
    kqr_cfExit();
    const CompoundFileEntry* dir = nullptr;
    ASSERT_EQ(kqr_cfInit(CGM_FONT_FIXTURE_DIR "/gravfilt.fnt", &dir), 2);
    const int32_t h = cfopen("HELV.FNT");
    Font font(olf_load_Font({nullptr, h}));
    ASSERT_TRUE(font);
    // An unknown character also finds glyph 0, so comparing the code tells a real match from that
    // fallback.
    EXPECT_EQ(font->directory[olf_find_Glyph(font.get(), 'A')].code, 'A');
    kqr_cfExit();
}

TEST(GeneratedFonts, OutlineFacesCarryTheirType1Stems)
{
    FontSource s{std::fopen(CGM_FONT_DIR "/helv.fnt", "rb"), -1};
    ASSERT_TRUE(s.file);
    Font font(olf_load_Font(s));
    ASSERT_TRUE(font);
    ASSERT_TRUE(font->hints);
    // BlueScale 0.039625: zones snap below a character height of about 42.
    EXPECT_NEAR(font->hints->sizeLimit, 0.039625f, 1e-6f);
    const int16_t n = font->hints->index['H'];
    // Needed before the subtraction below: a position of 0 would give an address in front of the
    // hint words.
    ASSERT_GT(n, 0);
    // A record holds the number of x stems, the number of y stems, then two words for a stem, its
    // near edge and its width. For k = 1 these are words 4 and 5.
    const int16_t* record = font->hints->words + (n - 1);
    const int16_t nx = record[0], ny = record[1];
    EXPECT_EQ(nx, 2);   // the two vertical stems of 'H'
    EXPECT_GE(ny, 1);
    // Every x stem's far edge is a coordinate of the glyph's outline.
    int32_t length;
    const uint16_t* p = olf_glyph_Program(font.get(), olf_find_Glyph(font.get(), 'H'), &length);
    for (int k = 0; k < nx; ++k) {
        const int32_t edge = record[2 + 2 * k] + record[3 + 2 * k];
        bool found = false;
        // Steps over opcode, x and y, and looks at x alone. The bound i + 2 < length keeps a whole
        // triple inside the program, and the cast brings back the sign of a negative coordinate.
        for (int32_t i = 0; i + 2 < length; i += 3)
            found = found || int16_t(p[i + 1]) == edge;
        EXPECT_TRUE(found) << "x stem " << k << " at " << edge;
    }
}

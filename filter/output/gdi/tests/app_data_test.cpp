// APPLICATION DATA and ESCAPE on the driver side: hotspot strings, hotspot
// records, the callout store and the callbacks 10 and 102.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "output/gdi/app_data.h"
#include "output/gdi/hotspot_records.h"
#include "filter/host_callbacks.h"
#include "filter/import_options.h"
#include "interpreter/front/instance_parts.h"
#include "interpreter/readers/binary_reader.h"
#include "interpreter/records/alloc.h"
#include "interpreter/readers/reader_table.h"
#include "interpreter/readers/sdr_reader.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"
#include "filter/sdr_decode.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits, high byte first: 7 becomes 00 07 and -5 becomes FF FB.
void word(Bytes& b, int v)
{
    b.push_back(uint8_t((v >> 8) & 0xFF));
    b.push_back(uint8_t(v & 0xFF));
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes chars(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes words(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        word(b, v);
    return b;
}

// A counted string: one length byte, then the characters, so "uri" takes four bytes. The length
// must stay below 256 to fit its byte.
Bytes str(const std::string& s)
{
    Bytes b = {uint8_t(s.size())};
    return b + chars(s);
}

// A current interpreter instance of the given encoding with binary readers
// at their defaults, in record mode unless told otherwise.
struct DriverSide : ::testing::Test {
    OutputState* instance = nullptr;
    int status = 0;
    void SetUp() override
    {
        wireInstanceParts();
        instance = newOutputState();
        initOutputState();
        use(EncodingBinary);
        CurrentOptions()->ImportMode = ImportRecordMode;
        for (CixCallbackSlot& s : g_cixCallbacks)
            s = {};
        hotspotListFree();
    }
    void TearDown() override
    {
        for (CixCallbackSlot& s : g_cixCallbacks)
            s = {};
        hotspotListFree();
        CurrentOptions()->ImportMode = ImportFilterMode;
        freeOutputState(instance);
    }
    // Changes the encoding the context reports while the readers stay binary. Tests of the text
    // encodings call it before they parse. A failing ASSERT_EQ leaves this function alone, not the
    // calling test.
    void use(int encoding)
    {
        InterpreterContext& c = *currentContext();
        ASSERT_EQ(rsxBuildReaders(EncodingBinary), 0);
        binDefaultPrecisions(&c.element.precision);
        c.encoding = encoding;
        c.quiet = 1;
    }
    // The pointers lead to the records of the live list, in list order. They are not copies, so
    // they must be read before hotspotListFree runs.
    std::vector<HotspotRecord*> listed() const
    {
        std::vector<HotspotRecord*> out;
        for (HotspotNode* n = hotspotListHead(); n; n = n->next)
            out.push_back(n->record);
        return out;
    }
};

// Makes a null pointer differ from an empty string in the comparisons, and keeps a null out of the
// std::string constructor.
std::string textOf(const char* p) { return p ? p : "<null>"; }

// Points lie as x, y in one flat array, so two points give four floats.
std::vector<float> pointsOf(const HotspotRecord& r) { return {r.points, r.points + 2 * r.pointCount}; }

// ---- Hotspot strings ------------------------------------------------------------

TEST_F(DriverSide, HotspotStringWithTargetInBinary)
{
    // Two bars end the link and the label; big-endian words follow. The first, 7, becomes the
    // value, the second is passed over, and coordinates start with the third.
    const Bytes payload = chars("doc.htm#p2 TARGET=\"main\"|Part 2|") + words({7, 0, 10, 20, -5, 40, 99});
    HotspotRecord r{};
    ASSERT_EQ(GSLdecodeAppData(AppDataHotspotString, int32_t(payload.size()), payload.data(), &r, &status), 0);
    EXPECT_EQ(r.type, 10u);
    EXPECT_EQ(r.value, 7);
    EXPECT_EQ(textOf(r.text), "Part 2");
    ASSERT_EQ(r.tripleCount, 1);
    EXPECT_EQ(textOf(r.triples[0].first), "doc.htm#p2");
    // The quoted TARGET is split off the link into the second part of the triple; the third stays
    // null.
    EXPECT_EQ(textOf(r.triples[0].second), "main");
    EXPECT_EQ(textOf(r.triples[0].third), "<null>");
    // Five values after the two leading ones: two pairs, the last ignored.
    EXPECT_EQ(pointsOf(r), (std::vector<float>{10, 20, -5, 40}));
    // The record is a local one and never joins the list, so the test itself frees what the parser
    // stored in it.
    hotspotRecordFree(&r);
}

TEST_F(DriverSide, HotspotStringInTheTextEncodingsSwapsTheCharacterPairs)
{
    use(EncodingClearText);
    // "0500" is 0x0005, "0A00" 0x000A, "FFFF" -1.
    const Bytes payload = chars("a.htm|A|050000000A00FFFF");
    HotspotRecord r{};
    // The digits hold four words: the value 5, a second word of 0, then the single point 10, -1.
    ASSERT_EQ(GSLparseHotspotString(int32_t(payload.size()), payload.data(), &r, &status), 0);
    EXPECT_EQ(r.value, 5);
    EXPECT_EQ(pointsOf(r), (std::vector<float>{10, -1}));
    EXPECT_EQ(textOf(r.triples[0].second), "<null>");
    hotspotRecordFree(&r);
}

// The parser is bounded by the count: a "|" just past it is not seen.
TEST_F(DriverSide, HotspotStringWithoutBarsIsNoRecord)
{
    const std::vector<std::string> cases = {"no bars at all", "one|bar only"};
    for (const std::string& c : cases) {
        // The bars of the tail lie beyond the count that is passed. A parser reading past the
        // count would find two bars and succeed, which the check for a result other than 0 would
        // catch.
        const Bytes buffer = chars(c + "|tail|");
        HotspotRecord r{};
        EXPECT_NE(GSLparseHotspotString(int32_t(c.size()), buffer.data(), &r, &status), 0) << c;
        EXPECT_EQ(r.text, nullptr);
        EXPECT_EQ(r.triples, nullptr);
    }
}

// The host gets the words as four hexadecimal digits each, with the first value one lower: 5, 7,
// 1, 2 becomes 0004 0007 0001 0002. An odd last coordinate is dropped, and without one full pair
// there is no new text.
TEST_F(DriverSide, HotspotStringEncodingForTheHost)
{
    const struct {
        int encoding;
        Bytes payload;
        std::string text;   // empty: unchanged
    } cases[] = {
        {EncodingBinary, chars("l|t|") + words({5, 7, 1, 2, 3, -1}), "l|t|0004000700010002" "0003FFFF"},
        {EncodingBinary, chars("l|t|") + words({5, 7, 1, 2, 3}), "l|t|000400070001" "0002"},
        {EncodingBinary, chars("l|t|") + words({5, 7}), ""},
        {EncodingBinary, chars("l|t|") + words({5, 7, 1}), ""},
        {EncodingClearText, chars("l|t|0500070001000200"), "l|t|0004000700010002"},
    };
    for (const auto& c : cases) {
        use(c.encoding);
        char* text = nullptr;
        int32_t length = -1;
        // A result of 1 means a newly allocated text, which the caller releases with kqr_free. A
        // result of 0 leaves text null, and the payload stands as it is.
        const int r = GSLencodeHotspotString(int32_t(c.payload.size()), c.payload.data(), &text, &length, &status);
        if (c.text.empty()) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(text, nullptr);
            continue;
        }
        ASSERT_EQ(r, 1) << c.text;
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_EQ(length, int32_t(c.text.size()));
        kqr_free(text);
    }
}

// ---- Callback 10 ------------------------------------------------------------------

struct Fired {
    int32_t kind;
    int32_t identifier;
    int32_t count;
    std::string bytes;
    int32_t user;
};
// A registered callback is a plain function and cannot capture, so it reports through this global.
// Tests that read it clear it first.
std::vector<Fired> fired;

// The two kinds pass their data differently. Kind 10 puts length and text together behind first;
// for 102, first points to the count and second to the bytes, which may be null. The identifier is
// behind data in both, and user is the number given at registration.
template <int Kind>
int32_t __cdecl dataCallback(void* data, const void* first, const void* second, int32_t user)
{
    Fired f{Kind, *static_cast<int32_t*>(data), 0, {}, user};
    if (Kind == 10) {
        const auto* payload = static_cast<const CixSdrString*>(first);
        f.count = payload->length;
        f.bytes = payload->text ? std::string(payload->text, size_t(payload->length)) : "<null>";
    } else {
        f.count = *static_cast<const int32_t*>(first);
        f.bytes = second ? std::string(static_cast<const char*>(second), size_t(f.count)) : "<null>";
    }
    fired.push_back(f);
    return 0;
}

// Three payloads cover the ways through: a hotspot string with a point is rewritten, one without
// points arrives unchanged, and another identifier is passed on as it is.
TEST_F(DriverSide, ApplicationDataGoesToTheHostWithItsRealCount)
{
    fired.clear();
    ASSERT_EQ(CIX_RegisterCallback(10, dataCallback<10>, 1010), 0);
    const Bytes withPoints = chars("l|t|") + words({5, 7, 1, 2});
    const Bytes noPoints = chars("l|t|") + words({5, 7});
    const Bytes other = chars("plain");
    GSLapplicationData(nullptr, AppDataHotspotString, int32_t(withPoints.size()), withPoints.data(), &status);
    GSLapplicationData(nullptr, AppDataHotspotString, int32_t(noPoints.size()), noPoints.data(), &status);
    GSLapplicationData(nullptr, 4, int32_t(other.size()), other.data(), &status);
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].identifier, -12345);
    EXPECT_EQ(fired[0].bytes, "l|t|0004000700010002");
    // Four characters up to the second bar and four words of four digits make 20, where the binary
    // payload had 12 bytes.
    EXPECT_EQ(fired[0].count, 20);
    EXPECT_EQ(fired[0].user, 1010);
    EXPECT_EQ(fired[1].bytes, std::string(noPoints.begin(), noPoints.end()));
    EXPECT_EQ(fired[1].count, int32_t(noPoints.size()));
    EXPECT_EQ(fired[2].bytes, "plain");
    // A host takes the data: nothing is recorded.
    EXPECT_TRUE(listed().empty());
}

// Callback 10 is registered as well, so an escape delivered to both would give more than two
// entries. The second escape has no data, and the host still hears of it with count 0 and a null
// pointer.
TEST_F(DriverSide, EscapeReachesItsOwnCallbackEvenEmpty)
{
    fired.clear();
    ASSERT_EQ(CIX_RegisterCallback(102, dataCallback<102>, 102102), 0);
    ASSERT_EQ(CIX_RegisterCallback(10, dataCallback<10>, 1010), 0);
    const Bytes data = chars("abc");
    EXPECT_EQ(GSLescape(nullptr, 22, 3, data.data(), &status), 0);
    EXPECT_EQ(GSLescape(nullptr, 9, 0, nullptr, &status), 0);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].kind, 102);
    EXPECT_EQ(fired[0].identifier, 22);
    EXPECT_EQ(fired[0].bytes, "abc");
    EXPECT_EQ(fired[0].user, 102102);
    EXPECT_EQ(fired[1].count, 0);
    EXPECT_EQ(fired[1].bytes, "<null>");
}

TEST_F(DriverSide, RegistrationAcceptsTheTableKindsOnly)
{
    // Refused kinds lie just outside the accepted ones: 0 and 9 around 1 and 8, 9 and 16 around 10
    // and 15, 100 and 103 around 101 and 102.
    for (int32_t kind : {0, 9, 16, 100, 103, -1})
        EXPECT_EQ(CIX_RegisterCallback(kind, dataCallback<10>, 1), -1) << kind;
    for (int32_t kind : {1, 8, 10, 15, 101, 102})
        EXPECT_EQ(CIX_RegisterCallback(kind, dataCallback<10>, kind), 0) << kind;
    EXPECT_EQ(g_cixCallbacks[CixSlotOfKind(101)].user, 101);
    // Registering null succeeds and empties the slot, which is how a host takes its callback back.
    EXPECT_EQ(CIX_RegisterCallback(101, nullptr, 5), 0);
    EXPECT_EQ(CixRegistered(101), nullptr);
}

// ---- Record mode --------------------------------------------------------------------

// The hotspot record -19799: {type, value} as UI8, points, text, triples.
Bytes hotspotRecord(int type, int value)
{
    return words({18, 2}) + Bytes{uint8_t(type), uint8_t(value)} + words({16, 4, 1, 2, 3, 4}) + words({14, 1}) +
           str("label") + words({14, 3}) + str("uri") + str("frame") + str("id");
}

// Five payloads go in and two come out, in the order sent. The valid record is sent last, so the
// list also shows that the refused ones before it do not stop later data.
TEST_F(DriverSide, RecordModeListsHotspotPayloads)
{
    const Bytes link = chars("doc.htm TARGET=\"f\"|T|") + words({3, 0, 5, 6});
    const Bytes listedRecord = hotspotRecord(20, 9);
    const Bytes unlisted = hotspotRecord(11, 9);
    // The word 20 supplies both promised bytes, 0 and 20, but the record ends there, without
    // points, text or triple.
    const Bytes broken = words({18, 2, 20});
    const Bytes layer = words({11, 1, 4});
    GSLapplicationData(nullptr, AppDataHotspotString, int32_t(link.size()), link.data(), &status);
    GSLapplicationData(nullptr, AppDataHotspotRecord, int32_t(unlisted.size()), unlisted.data(), &status);
    GSLapplicationData(nullptr, AppDataHotspotRecord, int32_t(broken.size()), broken.data(), &status);
    GSLapplicationData(nullptr, AppDataLayerMarker, int32_t(layer.size()), layer.data(), &status);
    GSLapplicationData(nullptr, AppDataHotspotRecord, int32_t(listedRecord.size()), listedRecord.data(), &status);
    const auto records = listed();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->type, 10u);
    EXPECT_EQ(textOf(records[0]->triples[0].first), "doc.htm");
    EXPECT_EQ(textOf(records[0]->triples[0].second), "f");
    EXPECT_EQ(pointsOf(*records[0]), (std::vector<float>{5, 6}));
    EXPECT_EQ(records[1]->type, 20u);
    EXPECT_EQ(records[1]->value, 9);
    EXPECT_EQ(textOf(records[1]->text), "label");
    EXPECT_EQ(pointsOf(*records[1]), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_EQ(records[1]->tripleCount, 1);
    EXPECT_EQ(textOf(records[1]->triples[0].first), "uri");
    EXPECT_EQ(textOf(records[1]->triples[0].second), "frame");
    EXPECT_EQ(textOf(records[1]->triples[0].third), "id");
}

TEST_F(DriverSide, OutsideRecordModeNothingIsListed)
{
    // Replaces the record mode chosen by SetUp. The payload is well formed, so the import mode is
    // what keeps the list empty.
    CurrentOptions()->ImportMode = ImportFileMode;
    const Bytes link = chars("a|b|") + words({3, 0, 5, 6});
    GSLapplicationData(nullptr, AppDataHotspotString, int32_t(link.size()), link.data(), &status);
    EXPECT_TRUE(listed().empty());
}

// A counted id.
struct Id {
    std::string text;
    int32_t length() const { return int32_t(text.size()); }
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(text.data()); }
};

// The count is that of the coordinates, not of the points: {1, 1, 5, 5} writes 4 and describes two
// points. The kind turns up later as the value of the hotspot record.
Bytes region(int kind, std::initializer_list<int> xy)
{
    Bytes b = words({11, 1, kind, 16, int(xy.size())});
    for (int v : xy)
        word(b, v);
    return b;
}

Bytes refloc(const std::string& location) { return words({14, 1}) + str(location); }

// One callout with its attributes and refext, as the driver sees them.
struct Callout {
    std::string id;
    bool withRegion = true;
    std::string refext = "";   // empty: the callout's id + "-x"
};

// Sends the parts in the order the store needs: callout, region, refext, refloc. The region names
// the callout's id, while the refloc names the refext's id; the refext carries both and so joins
// the link to the callout.
void callout(const Callout& c, int* status)
{
    const Id id{c.id};
    const Id ref{c.refext.empty() ? c.id + "-x" : c.refext};
    apsCalloutRecord(id.length(), id.bytes(), status);
    if (c.withRegion) {
        const Bytes r = region(2, {1, 1, 5, 5});
        apsRegionAttribute(id.length(), id.bytes(), int32_t(r.size()), r.data(), status);
    }
    apsRefextTriple(ref.length(), ref.bytes(), id.length(), id.bytes(), status);
    const Bytes loc = refloc("to-" + c.id);
    apsReflocAttribute(ref.length(), ref.bytes(), int32_t(loc.size()), loc.data(), status);
}

TEST_F(DriverSide, CalloutsBecomeRecordsWithTheirLinks)
{
    callout({"c1"}, &status);
    const auto records = listed();
    ASSERT_EQ(records.size(), 1u);
    const HotspotRecord& r = *records[0];
    EXPECT_EQ(r.type, 12u);
    // The value is the region's kind, 2, as sent by callout().
    EXPECT_EQ(r.value, 2);
    EXPECT_EQ(textOf(r.text), "c1");
    EXPECT_EQ(pointsOf(r), (std::vector<float>{1, 1, 5, 5}));
    ASSERT_EQ(r.tripleCount, 1);
    // The triple takes the refloc as first part and the refext's id as third; a callout has no
    // second part.
    EXPECT_EQ(textOf(r.triples[0].first), "to-c1");
    EXPECT_EQ(textOf(r.triples[0].second), "<null>");
    EXPECT_EQ(textOf(r.triples[0].third), "c1-x");
}

// Paired by identity, one callout without a region moves no later link.
TEST_F(DriverSide, CalloutWithoutRegionShiftsNoOtherLink)
{
    callout({"c1"}, &status);
    callout({"c2", false}, &status);
    callout({"c3"}, &status);
    const auto records = listed();
    ASSERT_EQ(records.size(), 3u);
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string id = "c" + std::to_string(i + 1);
        EXPECT_EQ(textOf(records[i]->text), id);
        EXPECT_EQ(textOf(records[i]->triples[0].first), "to-" + id);
        EXPECT_EQ(records[i]->pointCount, id == "c2" ? 0 : 2) << id;
    }
}

// Without ids to go by, the n-th of each kind goes to the n-th callout.
TEST_F(DriverSide, AnonymousPartsPairByOrder)
{
    const Id none{""};
    const Bytes r = region(1, {0, 0, 2, 2});
    const Bytes loc = refloc("x");
    apsCalloutRecord(2, reinterpret_cast<const uint8_t*>("c1"), &status);
    apsCalloutRecord(2, reinterpret_cast<const uint8_t*>("c2"), &status);
    apsRegionAttribute(0, nullptr, int32_t(r.size()), r.data(), &status);
    apsRegionAttribute(0, nullptr, int32_t(r.size()), r.data(), &status);
    apsRefextTriple(2, reinterpret_cast<const uint8_t*>("r2"), 0, nullptr, &status);
    apsReflocAttribute(0, nullptr, int32_t(loc.size()), loc.data(), &status);
    const auto records = listed();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(textOf(records[0]->text), "c1");
    EXPECT_EQ(textOf(records[0]->triples[0].third), "r2");
}

// A refloc with no refext to belong to is refused with 1. The callout goes with it, so the refext
// that follows is refused too, although it names c1 correctly.
TEST_F(DriverSide, ReflocBeforeRefextDropsTheCallout)
{
    const Bytes loc = refloc("x");
    apsCalloutRecord(2, reinterpret_cast<const uint8_t*>("c1"), &status);
    EXPECT_EQ(apsReflocAttribute(0, nullptr, int32_t(loc.size()), loc.data(), &status), 1);
    EXPECT_EQ(apsRefextTriple(2, reinterpret_cast<const uint8_t*>("r1"), 2, reinterpret_cast<const uint8_t*>("c1"),
                              &status),
              1);
    EXPECT_TRUE(listed().empty());
}

// A region whose count promises more points than the record holds.
TEST_F(DriverSide, ShortRegionDropsTheCallout)
{
    // The count says 30000 coordinates, and two words follow. The reader has to notice the end of
    // the record and not trust the count.
    const Bytes r = words({11, 1, 2, 16, 30000, 1, 2});
    apsCalloutRecord(2, reinterpret_cast<const uint8_t*>("c1"), &status);
    EXPECT_EQ(apsRegionAttribute(2, reinterpret_cast<const uint8_t*>("c1"), int32_t(r.size()), r.data(), &status),
              1);
    EXPECT_EQ(apsRefextTriple(2, reinterpret_cast<const uint8_t*>("r1"), 2, reinterpret_cast<const uint8_t*>("c1"),
                              &status),
              1);
}

TEST_F(DriverSide, FreeingTheListResetsTheStore)
{
    callout({"c1"}, &status);
    ASSERT_EQ(listed().size(), 1u);
    // c2 gets neither refext nor refloc, so the free has a pending callout to discard besides the
    // finished record of c1.
    apsCalloutRecord(2, reinterpret_cast<const uint8_t*>("c2"), &status);
    hotspotListFree();
    EXPECT_EQ(hotspotListHead(), nullptr);
    // The counters start over: the next callout is the first again.
    const Bytes loc = refloc("y");
    apsCalloutRecord(2, reinterpret_cast<const uint8_t*>("d1"), &status);
    apsRefextTriple(1, reinterpret_cast<const uint8_t*>("r"), 0, nullptr, &status);
    apsReflocAttribute(0, nullptr, int32_t(loc.size()), loc.data(), &status);
    const auto records = listed();
    ASSERT_EQ(records.size(), 1u);
    // If c2 were still in the store, the parts without ids would pair with it before d1.
    EXPECT_EQ(textOf(records[0]->text), "d1");
}
}  // namespace

namespace {

// ---- Record decoding for the host ----------------------------------------------------

TEST_F(DriverSide, DecodingGoesOnWithTheOpenReadAndEndsOnBadArguments)
{
    const Bytes first = words({6, 1, 7, 6, 1, 8});
    const Bytes other = words({6, 1, 99});
    int32_t type = 0;
    int32_t n = 0;
    void* values = nullptr;
    int32_t aux = 0;
    ASSERT_EQ(CIX_DecodeSdr(first.data(), int32_t(first.size()), &type, &n, &values, &aux), 0);
    EXPECT_EQ(static_cast<int32_t*>(values)[0], 7);
    CIX_DecodeFree(values);
    // New bytes while a read is open: the open read goes on.
    ASSERT_EQ(CIX_DecodeSdr(other.data(), int32_t(other.size()), &type, &n, &values, &aux), 0);
    EXPECT_EQ(static_cast<int32_t*>(values)[0], 8);
    CIX_DecodeFree(values);
    // A bad argument ends the read: the next bytes start a new one.
    EXPECT_EQ(CIX_DecodeSdr(nullptr, 0, &type, &n, &values, &aux), 1);
    ASSERT_EQ(CIX_DecodeSdr(other.data(), int32_t(other.size()), &type, &n, &values, &aux), 0);
    EXPECT_EQ(static_cast<int32_t*>(values)[0], 99);
    CIX_DecodeFree(values);
    // A null pointer with a length is refused as well, also twice in a row, and so is a null place
    // for the values. Freeing null is allowed.
    EXPECT_EQ(CIX_DecodeSdr(nullptr, 6, &type, &n, &values, &aux), 1);
    EXPECT_EQ(CIX_DecodeSdr(nullptr, 6, &type, &n, &values, &aux), 1);
    EXPECT_EQ(CIX_DecodeSdr(other.data(), int32_t(other.size()), &type, &n, nullptr, &aux), 1);
    CIX_DecodeFree(nullptr);
}

// The end of a host callback ends the read the host left open, so the
// interpreter's input is its own again.
TEST_F(DriverSide, CallbackReturnEndsTheHostsRead)
{
    // Static, because the lambda below must convert to a plain function pointer and so cannot
    // capture a local. It holds two records and the callback decodes one, so the read is still
    // open when the callback returns.
    static const Bytes record = words({6, 1, 5, 6, 1, 6});
    ASSERT_EQ(CIX_RegisterCallback(102,
                                   [](void*, const void*, const void*, int32_t) -> int32_t {
                                       int32_t type = 0;
                                       int32_t n = 0;
                                       void* values = nullptr;
                                       int32_t aux = 0;
                                       CIX_DecodeSdr(record.data(), int32_t(record.size()), &type, &n, &values,
                                                     &aux);
                                       CIX_DecodeFree(values);
                                       return 0;
                                   },
                                   0),
              0);
    // The host's read switches the interpreter's input to its own bytes. The base must be the old
    // one again after the escape, with no nested read left, or the interpreter would go on in the
    // host's record.
    const uint8_t* inputBefore = currentContext()->input.base;
    GSLescape(nullptr, 1, 0, nullptr, &status);
    EXPECT_EQ(currentContext()->input.base, inputBefore);
    EXPECT_EQ(misdr_depth(), 0);
}
}  // namespace

namespace {

// Memory running out for the points drops the record with status -68.
TEST_F(DriverSide, HotspotStringWithoutMemoryIsDropped)
{
    Bytes payload = chars("a|b|") + words({1, 0});
    // Twenty coordinates make ten points, 80 bytes as floats, well above the limit of 28 set
    // below, while the short strings stay under it.
    for (int i = 0; i < 20; ++i)
        payload = payload + words({i});
    kqrFailAbove(28);
    status = 0;
    GSLapplicationData(nullptr, AppDataHotspotString, int32_t(payload.size()), payload.data(), &status);
    // Lifted before the checks, so the limit cannot reach the allocations of later tests.
    kqrFailAbove(0);
    EXPECT_EQ(status, -68);
    EXPECT_TRUE(listed().empty());
}
}  // namespace

// A host of the filter library that registers a function for every callback
// kind with its own user value, imports through the real exports and logs
// every firing; it decodes structured data records from inside the
// callbacks, and reads the record-mode hotspot list and the last extent.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cgm_builder.h"
#include "import_host.h"
#include "raw_elements.h"
#include "test_files.h"

using namespace importhost;

namespace {
using Bytes = BinaryCgm::Bytes;
const auto words = BinaryCgm::words;

using CixCallback = int32_t(__cdecl*)(void*, const void*, const void*, int32_t);
using RegisterFn = int32_t(WINAPI*)(int32_t, CixCallback, int32_t);
using DecodeSdrFn = int32_t(WINAPI*)(const void*, int32_t, int32_t*, int32_t*, void**, int32_t*);
using DecodeFreeFn = void(WINAPI*)(void*);

// The link strings of one hotspot entry. Individual strings may be null: the tests below see a
// hotspot link without a third and a callout link without a second.
struct HotspotTriple {
    const char* first;
    const char* second;
    const char* third;
};
// One hotspot as the filter lays it out in memory. The order and size of the fields must match the
// filter's own, because the tests read the filter's memory through this type.
struct HotspotRecord {
    uint32_t type;
    int32_t value;
    // Counts x,y pairs, so points holds twice as many floats: a count of 2 goes with four floats.
    int32_t pointCount;
    const float* points;
    const char* text;
    int32_t tripleCount;
    const HotspotTriple* triples;
};
// A singly linked list whose end is a null next. The nodes belong to the filter, and the host just
// walks them.
struct HotspotNode {
    const HotspotRecord* record;
    const HotspotNode* next;
};
// Seven 4-byte fields make 28 and two pointers make 8, which holds when pointers are 4 bytes wide;
// a 64-bit build stops here instead of misreading the lists at run time.
static_assert(sizeof(HotspotRecord) == 28 && sizeof(HotspotNode) == 8, "the filter's layouts");
using GetLumenoDataFn = int32_t(WINAPI*)(const HotspotNode**);
using FreeLumenoDataFn = void(WINAPI*)();
using GetExtentFn = float*(WINAPI*)(float*);

// How callbacks receive strings. The length is in bytes, also where kind 101 hands over 16-bit
// text, and readers here go by it and don't look for a terminator. A present struct may still have
// a null text.
struct Counted {
    int32_t length;
    const char* text;
};
// One element of the values array that the decoder returns for string members. The layout equals
// that of Counted, but these live in decoder memory and go away with decodeFree, so copy the text
// first.
struct SdrString {
    int32_t length;
    const char* text;
};

// The resolved entry points. A pointer stays null when the lookup finds nothing, and calling it
// would crash the test run, so check before use.
struct HostExports {
    RegisterFn registerCallback = nullptr;
    DecodeSdrFn decodeSdr = nullptr;
    DecodeFreeFn decodeFree = nullptr;
    GetLumenoDataFn getLumenoData = nullptr;
    FreeLumenoDataFn freeLumenoData = nullptr;
    GetExtentFn getExtent = nullptr;
};

// Looks an export up by name and yields null if it is absent. The cast passes through void* so
// that F can be a function pointer type or plain void*, as the export test uses it to compare
// addresses.
template <class F>
F bind(const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(filter().module, name)));
}
template <class F>
F bind(int ordinal)
{
    // MAKEINTRESOURCEA puts the ordinal in the low word of the pointer with a zero high word,
    // which is how GetProcAddress tells an ordinal from a name.
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(filter().module, MAKEINTRESOURCEA(ordinal))));
}

const HostExports& host()
{
    // Resolved once, on the first call, and then kept for the process. If the module is not loaded
    // at that moment, the pointers stay null for good.
    static HostExports h = [] {
        HostExports e;
        if (!filter().module)
            return e;
        e.registerCallback = bind<RegisterFn>("CIX_RegisterCallback");
        e.decodeSdr = bind<DecodeSdrFn>("CIX_DecodeSdr");
        e.decodeFree = bind<DecodeFreeFn>("CIX_DecodeFree");
        e.getLumenoData = bind<GetLumenoDataFn>("GetLumenoData");
        e.freeLumenoData = bind<FreeLumenoDataFn>("FreeLumenoData");
        e.getExtent = bind<GetExtentFn>("GetExtent");
        return e;
    }();
    return h;
}

// A macro because ASSERT_NE returns from the function it stands in; inside a helper it would end
// the helper and let the test run on. The module comes first so that a failed load is reported
// with its path. The hotspot and extent exports are not covered here.
#define REQUIRE_HOST()                                                       \
    do {                                                                     \
        ASSERT_NE(filter().module, nullptr) << "cannot load " << dllPath();  \
        ASSERT_NE(host().registerCallback, nullptr);                         \
        ASSERT_NE(host().decodeSdr, nullptr);                                \
        ASSERT_NE(host().decodeFree, nullptr);                               \
    } while (0)

// ---- The log ---------------------------------------------------------------------

std::vector<std::string> logged;
// What a callback does with an SDR it is handed (kind 10's data here).
std::function<void(const void* bytes, int32_t count)> onRecord;

std::string counted(const void* p)
{
    const auto* c = static_cast<const Counted*>(p);
    if (!c)
        return "<none>";
    // The length is passed on explicitly, so zero bytes inside the text stay in the result.
    return c->text ? std::string(c->text, size_t(c->length)) : "<null>";
}

std::string number(double v)
{
    char t[32];
    // %g gives six significant digits and drops trailing zeros, so 1000.0f logs as 1000 and 2.5f
    // as 2.5. Integer and float sources of one value thus give equal text.
    std::snprintf(t, sizeof t, "%g", v);
    return t;
}

// Every kind has its own function; user values are 1000 + the kind.
template <int Kind>
int32_t __cdecl logCallback(void* data, const void* first, const void* second, int32_t user)
{
    // Kind comes from the template argument and user from the filter, so a callback called with
    // another kind's user value shows in the log. kinds() and the real-drawings test parse this
    // prefix, so its spacing matters.
    std::string line = "kind " + std::to_string(Kind) + " user " + std::to_string(user) + ":";
    switch (Kind) {
    case 1:
        line += " " + std::to_string(*static_cast<int32_t*>(data));
        break;
    // Here the number is behind the second argument, not behind data as for kind 1.
    case 2:
        line += " " + std::to_string(*static_cast<const int32_t*>(first));
        break;
    // Four floats come in data and six in first, with a bar between them in the log. For an extent
    // of 0,0 to 1000,500 the four read 0 500 1000 0.
    case 3: {
        const auto* vdc = static_cast<const float*>(data);
        const auto* box = static_cast<const float*>(first);
        for (int i = 0; i < 4; ++i)
            line += " " + number(vdc[i]);
        line += " |";
        for (int i = 0; i < 6; ++i)
            line += " " + number(box[i]);
        break;
    }
    case 4:
        line += " " + std::to_string(*static_cast<uint32_t*>(data));
        break;
    // These kinds share one shape, a counted string in data; 11 and 12 bring a second one in
    // first. The record that kind 12 carries in its third argument is not logged here;
    // structureCallback decodes it.
    case 5:
    case 6:
    case 7:
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
    case 101:
        line += " " + counted(data);
        if (Kind == 11 || Kind == 12)
            line += " " + counted(first);
        break;
    // The value is the pointer argument itself, so it must not be dereferenced: version 4 arrives
    // as address 4.
    case 8:
        line += " " + std::to_string(reinterpret_cast<intptr_t>(data));
        break;
    // data points at the identifier and first at the counted payload.
    case 10: {
        const auto* payload = static_cast<const Counted*>(first);
        line += " " + std::to_string(*static_cast<int32_t*>(data)) + " " + std::to_string(payload->length) + " " +
                (payload->text ? std::string(payload->text, size_t(payload->length)) : "<null>");
        // Runs while the import is still inside the callback, which is when the decoder can read a
        // record. Both the bytes and the count go along because the payload is binary.
        if (onRecord)
            onRecord(payload->text, payload->length);
        break;
    }
    // Length and text come as separate arguments here, not as a counted struct. An escape without
    // data gives count 0 and a null text pointer.
    case 102: {
        const int32_t count = *static_cast<const int32_t*>(first);
        line += " " + std::to_string(*static_cast<int32_t*>(data)) + " " + std::to_string(count) + " " +
                (second ? std::string(static_cast<const char*>(second), size_t(count)) : "<null>");
        break;
    }
    default:
        break;
    }
    // The 0 returned next is also the answer to kind 13, where it asks for no regions;
    // structureCallback is the one to use when regions are wanted.
    logged.push_back(line);
    return 0;
}

// Pairs each kind with its own instantiation, so the number in a log line tells which function
// ran. Registered walks this table both to register and to unregister, so a new kind is added here
// and in the switch above.
const std::vector<std::pair<int32_t, CixCallback>> everyKind = {
    {1, logCallback<1>},   {2, logCallback<2>},   {3, logCallback<3>},     {4, logCallback<4>},
    {5, logCallback<5>},   {6, logCallback<6>},   {7, logCallback<7>},     {8, logCallback<8>},
    {10, logCallback<10>}, {11, logCallback<11>}, {12, logCallback<12>},   {13, logCallback<13>},
    {14, logCallback<14>}, {15, logCallback<15>}, {101, logCallback<101>}, {102, logCallback<102>},
};

// Registers the whole table for one scope. Create it after REQUIRE_HOST, since it calls through
// host(), and before the import whose firings are wanted. It empties the log on entry, so the
// lines found afterwards belong to this scope.
struct Registered {
    Registered()
    {
        logged.clear();
        for (const auto& [kind, function] : everyKind) {
            EXPECT_EQ(host().registerCallback(kind, function, 1000 + kind), 0) << kind;
        }
    }
    ~Registered()
    {
        // A null function takes the registration back. The filter keeps registrations between
        // imports, so without this a later test's import would go on calling these functions.
        for (const auto& kind : everyKind)
            host().registerCallback(kind.first, nullptr, 0);
        // The hooks capture locals of the test by reference. The tests declare those locals before
        // their Registered, so it is destroyed first and drops the hook while they still exist.
        onRecord = nullptr;
    }
};

// Picks the lines of the wanted kinds and keeps them in log order, whatever the order of the
// arguments, so the result can be compared as a sequence of firings.
std::vector<std::string> kinds(std::initializer_list<int> wanted)
{
    std::vector<std::string> out;
    // The compared prefix includes the space after the number: "kind 1 " is 7 characters and
    // doesn't match "kind 10 " or "kind 101 ".
    for (const std::string& line : logged)
        for (int k : wanted)
            if (line.compare(0, 5 + std::to_string(k).size() + 1, "kind " + std::to_string(k) + " ") == 0)
                out.push_back(line);
    return out;
}

// ---- Fixtures ----------------------------------------------------------------------

Bytes str(const std::string& s)
{
    Bytes b;
    BinaryCgm::str(b, s);
    return b;
}

// Parameters of an element that begins with an identifier, as ESCAPE and APPLICATION DATA do: a
// 16-bit word, then the data as given. Empty data leaves just the two bytes of the identifier.
Bytes element(int id, const Bytes& data)
{
    Bytes p = words({id});
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

// An SDR in the binary encoding is carried as a string of its bytes.
Bytes sdr(const Bytes& record) { return str(std::string(record.begin(), record.end())); }

// Builds a one-picture file whose extent is 0,0 to 1000,500 and returns its path. body adds
// elements after the picture body has begun; scaling, if not empty, is written as a picture
// descriptor element, which must stand before the body.
std::string fixture(const std::string& name, const std::function<void(BinaryCgm&)>& body,
                    const Bytes& scaling = {})
{
    BinaryCgm m;
    m.beginMetafile(name).version(4).element(el::METAFILE_DESCRIPTION, str("made by hand"));
    m.beginPicture("first");
    if (!scaling.empty())
        m.element(el::SCALING_MODE, scaling);
    m.element(el::VDC_EXTENT, words({0, 0, 1000, 500})).beginPictureBody();
    body(m);
    m.endPicture().endMetafile();
    return windowsPath(testfiles::writeTemp("host-" + name + ".cgm", m.data));
}

// Runs one import the way a host does: fetch an options block, patch it, call importGR and take
// the metafile out of the result. Callbacks fire during importGR, so they must be registered
// before this call.
void import(const std::string& path, int32_t mode = 0, Import* out = nullptr)
{
    HGLOBAL options = nullptr;
    filter().getFilterInfo(2, "VUROZEV", &options, 0);
    poke<int32_t>(options, OffImportMode, mode);
    // Modes other than 0 get the path of an output file; mode 0 hands its result back in memory.
    if (mode != 0) {
        const std::string emf = windowsPath(testfiles::tempPath("host-record.emf"));
        // The options are a movable global block, so a pointer into it is good just between lock
        // and unlock. snprintf cuts the path at MAX_PATH and always terminates it.
        auto* p = static_cast<char*>(GlobalLock(options));
        std::snprintf(p + OffOutputFile, MAX_PATH, "%s", emf.c_str());
        GlobalUnlock(options);
    }
    poke<int32_t>(options, OffDisplay, 3);
    // Selects the first picture, which is why the test over real drawings expects nothing from a
    // second one.
    poke<int32_t>(options, OffPicture, 1);
    // The file name starts 8 bytes into the specification, and the bytes before it stay zero.
    std::vector<uint8_t> spec(8 + MAX_PATH, 0);
    std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", path.c_str());
    uint8_t pict[24] = {};
    const int32_t result = filter().importGR(nullptr, spec.data(), pict, options);
    EXPECT_EQ(result, 0) << path;
    HENHMETAFILE metafile = nullptr;
    // The handle lies in the first bytes of the result block. memcpy reads it without assuming
    // that a byte array is aligned for a handle.
    std::memcpy(&metafile, pict, sizeof metafile);
    // Ownership goes to the caller's Import when one is given. Otherwise the metafile is deleted
    // here, so that importing a whole corpus doesn't pile up GDI handles.
    if (out)
        out->metafile = metafile;
    else if (metafile)
        DeleteEnhMetaFile(metafile);
    // The block is this function's to free, and it must outlive importGR.
    GlobalFree(options);
}

// ---- Exports ------------------------------------------------------------------------

TEST(Host, ExportsByNameAndOrdinal)
{
    REQUIRE_HOST();
    // Hosts may bind either way, so name and ordinal must both lead to the same address. A
    // renumbered export would still resolve but fail the comparison.
    const std::vector<std::pair<const char*, int>> exports = {{"GetLumenoData", 7},  {"FreeLumenoData", 8},
                                                              {"CIX_RegisterCallback", 10}, {"CIX_DecodeSdr", 11},
                                                              {"GetExtent", 12},     {"CIX_DecodeFree", 13}};
    for (const auto& [name, ordinal] : exports) {
        void* byName = bind<void*>(name);
        // Checked separately because two failed lookups would give null twice and compare equal.
        EXPECT_NE(byName, nullptr) << name;
        EXPECT_EQ(byName, bind<void*>(ordinal)) << name;
    }
}

TEST(Host, OnlyTheTableKindsRegister)
{
    REQUIRE_HOST();
    // The edges of the table: below the first kind, the gap at 9, and the neighbours of 15, 101
    // and 102.
    for (int32_t kind : {0, 9, 16, 100, 103})
        EXPECT_EQ(host().registerCallback(kind, logCallback<1>, 1), -1) << kind;
    // Both high kinds register, and withdrawing with a null function also answers 0.
    for (int32_t kind : {101, 102}) {
        EXPECT_EQ(host().registerCallback(kind, logCallback<1>, 1), 0) << kind;
        EXPECT_EQ(host().registerCallback(kind, nullptr, 0), 0) << kind;
    }
}

// ---- Firings ------------------------------------------------------------------------

TEST(Host, PictureEscapeAndApplicationDataFireInElementOrder)
{
    REQUIRE_HOST();
    // A hotspot string: two fields ended by bars, then four 16-bit words in binary. The host gets
    // the words as hexadecimal text with the first one lowered by one: 5, 7, 100, 200 become 0004
    // 0007 0064 00C8, so the length is 4 + 16 = 20.
    const Bytes hotspot = Bytes{'a', '|', 'b', '|'} + words({5, 7, 100, 200});
    const std::string path = fixture("firings", [&](BinaryCgm& m) {
        m.element(el::ESCAPE, element(3, str("abc")));
        // No data string at all, as opposed to an empty one; the host sees length 0 and a null
        // pointer.
        m.element(el::ESCAPE, element(4, {}));
        m.element(el::APPLICATION_DATA, element(-12345, str(std::string(hotspot.begin(), hotspot.end()))));
        m.element(el::APPLICATION_DATA, element(42, str("plain")));
    });
    Registered r;
    import(path);
    // Metafile name, version and description come before the picture name, and the body's elements
    // follow in file order. Application data without the hotspot identifier passes unchanged.
    EXPECT_EQ(kinds({5, 6, 7, 8, 10, 102}),
              (std::vector<std::string>{
                  "kind 6 user 1006: firings",
                  "kind 8 user 1008: 4",
                  "kind 7 user 1007: made by hand",
                  "kind 5 user 1005: first",
                  "kind 102 user 1102: 3 3 abc",
                  "kind 102 user 1102: 4 0 <null>",
                  "kind 10 user 1010: -12345 20 a|b|000400070064" "00C8",
                  "kind 10 user 1010: 42 5 plain",
              }));
    // The extent fires once. Comparing up to the bar leaves the six box values after it unchecked.
    const auto extent = kinds({3});
    ASSERT_EQ(extent.size(), 1u);
    const std::string vdc = "kind 3 user 1003: 0 500 1000 0 |";
    EXPECT_EQ(extent[0].substr(0, vdc.size()), vdc);
}

// One member in, three values out; the next call ends the read.
TEST(Host, DecodingInsideTheCallback)
{
    REQUIRE_HOST();
    // Each member is a type word, a count word and its values. Type 12 is fixed point, a whole
    // word and a fraction word: 2 and 0x8000 make 2 + 32768/65536 = 2.5. Type 3 is followed by
    // three bytes and yields no values; the type 6 member after it begins at an odd offset and
    // still decodes to 9, so the reader must have passed exactly those three bytes.
    const Bytes record = words({6, 3, 7, -3, 12}) + words({13, 2}) + str("one") + str("two") + words({16, 3, 1, 2, 3}) +
                         words({12, 1, 2, 0x8000}) + words({3, 1}) + Bytes{1, 2, 3} + words({6, 1, 9});
    std::vector<std::string> decoded;
    onRecord = [&](const void* bytes, int32_t count) {
        int32_t type = 0;
        int32_t n = 0;
        void* values = nullptr;
        int32_t aux = -1;
        const void* next = bytes;
        int32_t r = 0;
        // The decoder gives one member per call: 0 means a member was delivered, 1 ends the loop.
        // The first call brings the record's bytes, and later ones pass null to go on with the
        // same read.
        while ((r = host().decodeSdr(next, count, &type, &n, &values, &aux)) == 0) {
            std::string line = std::to_string(type) + "x" + std::to_string(n) + ":";
            // A member can report a count and still have no values, as type 3 does with count 1,
            // so the pointer is tested as well as the index.
            for (int32_t i = 0; values && i < n; ++i) {
                // The element type of the array depends on the member type: 32-bit integers for 6,
                // counted strings for 13, floats for the types 16 and 12 used here.
                if (type == 6)
                    line += " " + std::to_string(static_cast<int32_t*>(values)[i]);
                else if (type == 13)
                    line += " " + std::string(static_cast<SdrString*>(values)[i].text) + "/" +
                            std::to_string(static_cast<SdrString*>(values)[i].length);
                else
                    line += " " + number(static_cast<float*>(values)[i]);
            }
            if (!values)
                line += " none";
            decoded.push_back(line);
            // Each member's array is released by the host, after its text has been copied into the
            // line. For type 3 this passes null.
            host().decodeFree(values);
            next = nullptr;
        }
        decoded.push_back("end " + std::to_string(r));
    };
    // Created after the hook is set, which works because the constructor leaves onRecord alone,
    // and destroyed before decoded, which the hook refers to.
    Registered reg;
    import(fixture("decode", [&](BinaryCgm& m) {
        m.element(el::APPLICATION_DATA, element(77, sdr(record)));
    }));
    EXPECT_EQ(decoded, (std::vector<std::string>{"6x3: 7 -3 12", "13x2: one/3 two/3", "16x3: 1 2 3", "12x1: 2.5",
                                                 "3x1: none", "6x1: 9", "end 1"}));
}

// Damaged records end the read with 1, and the import goes on reading the
// file: the elements after them still arrive whole.
TEST(Host, DamagedRecordsAndHalfReadRecordsLeaveTheFileIntact)
{
    REQUIRE_HOST();
    const std::vector<Bytes> records = {
        words({6, 30000, 1}),                    // count beyond the bytes
        words({7, 1, 1}),                        // reserved type
        words({40, 1, 1}),                       // unknown type
        words({1, 1}) + Bytes{9, 0, 6, 0, 1},    // nested record cut short
        words({6, 1, 5}) + words({6, 1, 6}),     // read one member and return
    };
    std::vector<std::string> decoded;
    // Asks for a single member and returns. For the last record this leaves its second member
    // unread, so the filter has to put an open read aside by itself.
    onRecord = [&](const void* bytes, int32_t count) {
        int32_t type = 0;
        int32_t n = 0;
        void* values = nullptr;
        int32_t aux = 0;
        const int32_t r = host().decodeSdr(bytes, count, &type, &n, &values, &aux);
        // Type and count are printed just for a successful call.
        decoded.push_back(std::to_string(r) + (r == 0 ? " " + std::to_string(type) + "x" + std::to_string(n) : ""));
        host().decodeFree(values);
    };
    Registered reg;
    import(fixture("damaged", [&](BinaryCgm& m) {
        // An escape follows every record, with a number of its own. If decoding had moved the
        // reader's position in the file, the escape after it would be lost or garbled.
        for (size_t i = 0; i < records.size(); ++i) {
            m.element(el::APPLICATION_DATA, element(int(i), sdr(records[i])));
            m.element(el::ESCAPE, element(int(100 + i), str("after")));
        }
    }));
    // The four damaged records give 1, and the half-read one gives its first member.
    EXPECT_EQ(decoded, (std::vector<std::string>{"1", "1", "1", "1", "0 6x1"}));
    const auto escapes = kinds({102});
    ASSERT_EQ(escapes.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(escapes[i], "kind 102 user 1102: " + std::to_string(100 + i) + " 5 after");
    // With no read open, a call without bytes is the end; outside an import
    // there is no metafile to read a record with.
    int32_t type = 0;
    int32_t n = 0;
    void* values = nullptr;
    int32_t aux = 0;
    EXPECT_EQ(host().decodeSdr(nullptr, 4, &type, &n, &values, &aux), 1);
    const Bytes record = words({6, 1, 5});
    // The same bytes would decode inside a callback; here the call answers 1 and leaves values
    // null, so there is nothing to free.
    EXPECT_EQ(host().decodeSdr(record.data(), int32_t(record.size()), &type, &n, &values, &aux), 1);
    EXPECT_EQ(values, nullptr);
}

// ---- Record mode and the extent ----------------------------------------------------

std::vector<const HotspotRecord*> hotspots()
{
    std::vector<const HotspotRecord*> out;
    const HotspotNode* head = nullptr;
    // Any answer but 1 means there is no list and gives an empty vector. The collected pointers
    // still refer to the filter's memory, so use them before freeLumenoData or another import.
    if (host().getLumenoData(&head) != 1)
        return out;
    for (const HotspotNode* n = head; n; n = n->next)
        out.push_back(n->record);
    return out;
}

TEST(Host, RecordModeKeepsTheLinksOfTheLastImport)
{
    REQUIRE_HOST();
    ASSERT_NE(host().getLumenoData, nullptr);
    // The first field holds a file name and a quoted TARGET, the second the hotspot's text,
    // followed by six binary words. The record below splits them: "d.htm" and "f" as first and
    // second string, "L" as text, and the last four words as two points.
    const Bytes link = Bytes{} + BinaryCgm::Bytes({'d', '.', 'h', 't', 'm', ' ', 'T', 'A', 'R', 'G', 'E', 'T', '=',
                                                   '"', 'f', '"', '|', 'L', '|'}) +
                       words({3, 0, 10, 20, 30, 40});
    const std::string path = fixture("record", [&](BinaryCgm& m) {
        m.element(el::APPLICATION_DATA, element(-12345, str(std::string(link.begin(), link.end()))));
    });
    // Imports twice without freeing in between. A list that grew across imports would hold two
    // records in the second round.
    for (int round = 0; round < 2; ++round) {
        import(path, 2);
        const auto records = hotspots();
        ASSERT_EQ(records.size(), 1u) << "import " << round;
        const HotspotRecord& r = *records[0];
        EXPECT_EQ(r.type, 10u);
        EXPECT_EQ(r.value, 3);
        EXPECT_STREQ(r.text, "L");
        ASSERT_EQ(r.pointCount, 2);
        // Two points are four floats, hence the end at points + 4.
        EXPECT_EQ(std::vector<float>(r.points, r.points + 4), (std::vector<float>{10, 20, 30, 40}));
        ASSERT_EQ(r.tripleCount, 1);
        EXPECT_STREQ(r.triples[0].first, "d.htm");
        EXPECT_STREQ(r.triples[0].second, "f");
        EXPECT_EQ(r.triples[0].third, nullptr);
    }
    // After the free the list must be gone, not just emptied of its text; the import in mode 0
    // that follows must not bring one back.
    host().freeLumenoData();
    EXPECT_TRUE(hotspots().empty());
    // Outside record mode there is no list.
    import(path, 0);
    EXPECT_TRUE(hotspots().empty());
}

TEST(Host, ExtentOfTheLastPicture)
{
    REQUIRE_HOST();
    ASSERT_NE(host().getExtent, nullptr);
    // Scaling mode word 1 followed by a 32-bit float factor. 0.25 is exact in binary, so the
    // comparison below can ask for equality.
    Bytes metric = words({1});
    BinaryCgm::f32(metric, 0.25f);
    import(fixture("extent", [](BinaryCgm&) {}, metric));
    float extent[5] = {};
    // The function fills the caller's array and returns that same pointer. It needs room for five
    // floats: the two corners of the extent, then the scaling factor.
    EXPECT_EQ(host().getExtent(extent), extent);
    EXPECT_EQ(std::vector<float>(extent, extent + 5), (std::vector<float>{0, 0, 1000, 500, 0.25f}));
}
}  // namespace

// ---- Structures of real drawings --------------------------------------------------

namespace {

// A binary string at p: its text, p moved past it.
std::string rawString(const Bytes& b, size_t& p)
{
    // A string that would begin past the end reads as empty and leaves p where it is.
    if (p >= b.size())
        return {};
    size_t n = b[p++];
    // A first byte of 255 announces a 16-bit length, whose top bit is a continuation flag and is
    // masked off. Bytes 255, 1, 44 thus mean 300 characters.
    if (n == 255) {
        n = (size_t(b[p]) << 8 | b[p + 1]) & 0x7FFF;
        p += 2;
    }
    // The copy is cut at the end of the buffer, but p moves on by the stated length, so a cut
    // string leaves p past the end and stops the loops that test it.
    std::string s(b.begin() + long(p), b.begin() + long(std::min(b.size(), p + n)));
    p += n;
    return s;
}

// Big-endian and signed: FF FD reads as -3. Nothing is checked here, so the caller must know that
// two bytes are left at p.
int16_t rawWord(const Bytes& b, size_t& p)
{
    const int16_t v = int16_t((b[p] << 8) | b[p + 1]);
    p += 2;
    return v;
}

// The members of an SDR as text, for the precisions these drawings use:
// 16-bit integers and indexes, VDC as 16-bit integers or 32-bit floats.
std::string rawRecord(const Bytes& b, bool realVdc)
{
    std::string out;
    size_t p = 0;
    // A member header takes four bytes, type and count, so fewer than that left over ends the
    // record.
    while (p + 4 <= b.size()) {
        const int type = rawWord(b, p);
        const int count = rawWord(b, p);
        out += " [" + std::to_string(type) + "x" + std::to_string(count) + ":";
        // The second condition stops a count that claims more values than there are bytes.
        for (int i = 0; i < count && p < b.size(); ++i) {
            if (type == 13 || type == 14) {
                out += " " + rawString(b, p);
            } else if (type == 16 && realVdc) {
                // The bytes are put together high byte first into an integer, whose bits are then
                // copied into the float. This doesn't depend on the byte order of the machine.
                uint32_t u = (uint32_t(b[p]) << 24) | (uint32_t(b[p + 1]) << 16) | (uint32_t(b[p + 2]) << 8) | b[p + 3];
                p += 4;
                float f;
                std::memcpy(&f, &u, 4);
                out += " " + number(f);
            } else {
                // Indexes and integers, and type 16 too while VDC are integers. The words 11, 1,
                // 1, 16, 4, 10, 20, 110, 220 come out as " [11x1: 1] [16x4: 10 20 110 220]".
                out += " " + std::to_string(rawWord(b, p));
            }
        }
        out += "]";
    }
    return out;
}

// What the file says, in the order the host should hear it.
std::vector<std::string> expectedFirings(const Bytes& file)
{
    // Reads the file independently of the filter and writes lines in the format of
    // structureCallback, so the two lists can be compared directly. Region firings are not
    // predicted here.
    std::vector<std::string> out;
    // Identifiers of the open structures, innermost last. Attribute, body and end elements don't
    // name their structure, so it is taken from here.
    std::vector<std::string> open;
    std::string run;
    bool realVdc = false;
    for (const RawElement& e : rawElements(file)) {
        size_t p = 0;
        const size_t vdcBytes = realVdc ? 4 : 2;
        // TEXT, RESTRICTED TEXT and APPEND TEXT: a run ends with its final
        // piece, and a run with text is reported.
        if (e.cls == 4 && (e.id == 4 || e.id == 5 || e.id == 6)) {
            // Skips what stands before the flag: a point for TEXT, an extent and a point for
            // RESTRICTED TEXT, nothing for APPEND TEXT. That is 4, 8 and 0 bytes with integer VDC
            // and 8, 16 and 0 with real.
            p = e.id == 4 ? 2 * vdcBytes : e.id == 5 ? 4 * vdcBytes : 0;
            const int final = rawWord(e.params, p);
            run += rawString(e.params, p);
            // A flag other than 1 means that APPEND TEXT continues the run. "ab" with 0 and then
            // "cd" with 1 gives one line, "101 abcd".
            if (final == 1) {
                if (!run.empty())
                    out.push_back("101 " + run);
                run.clear();
            }
        } else if (e.cls == 1 && e.id == 3)
            realVdc = rawWord(e.params, p) == 1;
        else if (e.cls == 1 && (e.id == 4 || e.id == 6))
            EXPECT_EQ(rawWord(e.params, p), 16) << "precision " << e.id << " this reader does not know";
        else if (e.cls == 3 && e.id == 2)
            EXPECT_EQ(e.params, (Bytes{0, 0, 0, 9, 0, 23})) << "a VDC real precision this reader does not know";
        else if (e.cls == 0 && e.id == 3)
            out.push_back("5 " + rawString(e.params, p));
        else if (e.cls == 0 && e.id == 21) {
            const std::string id = rawString(e.params, p);
            const std::string type = rawString(e.params, p);
            out.push_back("11 " + id + " " + type);
            open.push_back(id);
        } else if (e.cls == 0 && e.id == 22) {
            out.push_back("13 " + open.back());
        } else if (e.cls == 0 && e.id == 23) {
            // The line is written before the pop, because it names the structure that is ending.
            out.push_back("14 " + open.back());
            open.pop_back();
        } else if (e.cls == 9 && e.id == 1) {
            // The record is wrapped in a string of its own, so it is unwrapped first and its
            // members are read from the inner bytes.
            const std::string type = rawString(e.params, p);
            const std::string data = rawString(e.params, p);
            out.push_back("12 " + open.back() + " " + type + rawRecord(Bytes(data.begin(), data.end()), realVdc));
        }
    }
    return out;
}

// Filled by structureCallback and not cleared by it; each test empties it before its import.
std::vector<std::string> structureFirings;
// Four x,y pairs of the latest text run, overwritten by every firing of kind 101.
float lastTextCorners[8];
// What kind 13 answers: nonzero asks for the body's regions.
int32_t bodyAnswer = 1;

// The attribute's record decoded member by member from inside the callback.
std::string decodedRecord(const Counted* data)
{
    // Writes members in the same form as rawRecord. Type 16 arrives as floats even when the file
    // holds integers, and number() prints 10.0 as 10, so both sides agree.
    std::string out;
    int32_t type = 0;
    int32_t n = 0;
    void* values = nullptr;
    int32_t aux = 0;
    const void* bytes = data->text;
    while (host().decodeSdr(bytes, data->length, &type, &n, &values, &aux) == 0) {
        // From the second call on, null continues the read begun with the record's bytes.
        bytes = nullptr;
        out += " [" + std::to_string(type) + "x" + std::to_string(n) + ":";
        for (int32_t i = 0; i < n; ++i) {
            // Clear text gives enumerated members as their names.
            if (type == 13 || type == 14 || (type == 5 && aux == 1))
                out += " " + std::string(static_cast<SdrString*>(values)[i].text);
            else if (type == 16)
                out += " " + number(static_cast<float*>(values)[i]);
            else
                out += " " + std::to_string(static_cast<int32_t*>(values)[i]);
        }
        out += "]";
        // The strings in values have been copied into out by now.
        host().decodeFree(values);
    }
    return out;
}

template <int Kind>
int32_t __cdecl structureCallback(void* data, const void* first, const void* third, int32_t user)
{
    std::string line = std::to_string(Kind) + " ";
    if (Kind == 101) {
        // The run's 16-bit text, counted in bytes; its corners in VDC.
        const auto* c = static_cast<const Counted*>(data);
        // Takes the low byte of every 16-bit unit, which comes first in memory, so "W" stored as
        // 57 00 gives W. The condition i + 1 keeps an odd last byte from being read as half a
        // unit.
        for (int32_t i = 0; i + 1 < c->length; i += 2)
            line += char(c->text[i]);
        std::memcpy(lastTextCorners, first, sizeof lastTextCorners);
    } else {
        line += counted(data);
    }
    // The region's identifier came in data. Slot 1 of the third argument is the shape number and
    // slot 4 the point count; the number after "of" comes from first.
    if (Kind == 15) {
        const auto* shape = static_cast<const int32_t*>(third);
        line += " shape " + std::to_string(shape[1]) + " points " + std::to_string(shape[4]) + " of " +
                std::to_string(*static_cast<const int32_t*>(first));
    }
    if (Kind == 11 || Kind == 12)
        line += " " + counted(first);
    // The attribute's record comes undecoded in the third argument and has to be decoded now,
    // while the import is running.
    if (Kind == 12)
        line += decodedRecord(static_cast<const Counted*>(third));
    // Silent when the value is right; a wrong one adds text that breaks the comparison in the
    // test.
    if (user != 2000 + Kind)
        line += " wrong user " + std::to_string(user);
    structureFirings.push_back(line);
    // The answer to kind 13 decides whether kind 15 fires for this body. The other kinds answer 0.
    return Kind == 13 ? bodyAnswer : 0;
}

}  // namespace

TEST(Host, StructuresOfTheRealDrawingsReachTheHostInFileOrder)
{
    REQUIRE_HOST();
    int withStructures = 0;
    for (const std::string& path : testfiles::corpusFiles()) {
        const std::vector<std::string> expected = expectedFirings(testfiles::readAll(path));
        // Structure kinds and text runs all begin with '1', while picture names begin with '5'. A
        // file without any such line is passed over, and one with text alone still counts.
        if (std::none_of(expected.begin(), expected.end(), [](const std::string& s) { return s[0] == '1'; }))
            continue;
        ++withStructures;
        structureFirings.clear();
        host().registerCallback(5, structureCallback<5>, 2005);
        host().registerCallback(11, structureCallback<11>, 2011);
        host().registerCallback(12, structureCallback<12>, 2012);
        host().registerCallback(13, structureCallback<13>, 2013);
        host().registerCallback(14, structureCallback<14>, 2014);
        host().registerCallback(101, structureCallback<101>, 2101);
        host().registerCallback(15, structureCallback<15>, 2015);
        import(windowsPath(path));
        // Taken back before the checks, so the callbacks are gone when the next file is imported.
        for (int kind : {5, 11, 12, 13, 14, 15, 101})
            host().registerCallback(kind, nullptr, 0);
        // Regions name the innermost structure whose body is open.
        std::vector<std::string> bodies;
        std::vector<std::string> inFileOrder;
        int regions = 0;
        for (const std::string& s : structureFirings) {
            // The identifier lies between position 3 and the next space, which fits the kinds with
            // two digits. For 101 the result is empty and is not used.
            const std::string id = s.substr(3, s.find(' ', 3) - 3);
            if (s.compare(0, 3, "13 ") == 0)
                bodies.push_back(id);
            // A structure may end without having opened a body, so the pop happens just when the
            // innermost open body is its own.
            if (s.compare(0, 3, "14 ") == 0 && !bodies.empty() && bodies.back() == id)
                bodies.pop_back();
            if (s.compare(0, 3, "15 ") == 0) {
                ++regions;
                // The expected list has no region lines, so they are checked against the open
                // bodies here and kept out of the comparison.
                EXPECT_TRUE(!bodies.empty() && bodies.back() == id) << path << ": " << s;
            } else {
                inFileOrder.push_back(s);
            }
        }
        structureFirings = inFileOrder;
        // A region attribute in the file must lead to at least one region firing.
        if (std::any_of(expected.begin(), expected.end(), [](const std::string& s) { return s.find(" region ") != std::string::npos; }))
            EXPECT_GT(regions, 0) << path;
        // One picture is imported: the file's firings up to its second one.
        std::vector<std::string> firstPicture;
        int pictures = 0;
        // The count goes up on lines of kind 5 only, because && skips the increment for the
        // others. The second picture name ends the copy.
        for (const std::string& s : expected)
            if (!(s[0] == '5' && ++pictures > 1))
                firstPicture.push_back(s);
            else
                break;
        EXPECT_EQ(structureFirings, firstPicture) << path;
    }
    // Keeps the test from passing on an empty corpus, where the loop would check nothing.
    EXPECT_GE(withStructures, 5);
}

namespace {

// Identifier, type and the inheritance flag, in the order the element stores them.
Bytes beginAps(const std::string& id, const std::string& type) { return str(id) + str(type) + words({0}); }

// The record goes in as a string of its bytes after the attribute's type, which is why
// expectedFirings unwraps it twice.
Bytes apsAttribute(const std::string& type, const Bytes& record) { return str(type) + sdr(record); }

// One member of type 14 whose count is the number of texts, not one member per text: three link
// strings decode as a single "14x3".
Bytes strings(std::initializer_list<std::string> texts)
{
    Bytes b = words({14, int(texts.size())});
    for (const std::string& t : texts)
        b = b + str(t);
    return b;
}

// Structures as WebCGM writes them: a layer holding one graphic object with
// every attribute a viewer reads.
std::string webFixture()
{
    return fixture("web", [](BinaryCgm& m) {
        m.element(el::BEGIN_APPLICATION_STRUCTURE, beginAps("L1", "layer"));
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("layername", strings({"Parts"})));
        m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
        m.element(el::BEGIN_APPLICATION_STRUCTURE, beginAps("G1", "grobject"));
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("name", strings({"wheel"})));
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("linkuri", strings({"parts.htm#w", "Wheel", "_blank"})));
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("screentip", strings({"Front wheel"})));
        // Two members: an index that gives the region's shape, then four VDC values for its
        // corners.
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("region", words({11, 1, 1, 16, 4, 10, 20, 110, 220})));
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("viewcontext", words({16, 4, 0, 0, 500, 250})));
        m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("content", strings({"spoked"})));
        m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
        m.polyline({10, 20, 110, 220});
        // The words are x, y and the flag for a final piece, so the run is reported without
        // waiting for APPEND TEXT.
        m.element(el::TEXT, words({10, 20, 1}) + str("W"));
        m.element(el::END_APPLICATION_STRUCTURE);
        m.element(el::END_APPLICATION_STRUCTURE);
    });
}

}  // namespace

TEST(Host, EveryViewerAttributeDecodesToTheValuesWritten)
{
    REQUIRE_HOST();
    structureFirings.clear();
    const std::vector<std::pair<int32_t, CixCallback>> callbacks = {
        {5, structureCallback<5>},   {11, structureCallback<11>}, {12, structureCallback<12>},
        {13, structureCallback<13>}, {14, structureCallback<14>}, {15, structureCallback<15>},
        {101, structureCallback<101>}};
    for (const auto& [kind, function] : callbacks)
        host().registerCallback(kind, function, 2000 + kind);
    import(webFixture());
    for (const auto& callback : callbacks)
        host().registerCallback(callback.first, nullptr, 0);
    // Attributes arrive before their structure's body, and the inner structure ends before the
    // outer. The regions of G1 come between its 13 and its 14; L1, which draws nothing of its own,
    // gets none.
    EXPECT_EQ(structureFirings, (std::vector<std::string>{
                                    "5 first",
                                    "11 L1 layer",
                                    "12 L1 layername [14x1: Parts]",
                                    "13 L1",
                                    "11 G1 grobject",
                                    "12 G1 name [14x1: wheel]",
                                    "12 G1 linkuri [14x3: parts.htm#w Wheel _blank]",
                                    "12 G1 screentip [14x1: Front wheel]",
                                    "12 G1 region [11x1: 1] [16x4: 10 20 110 220]",
                                    "12 G1 viewcontext [16x4: 0 0 500 250]",
                                    "12 G1 content [14x1: spoked]",
                                    "13 G1",
                                    "15 G1 shape 5 points 2 of 1",
                                    "15 G1 shape 3 points 4 of 1",
                                    "15 G1 shape 3 points 4 of 1",
                                    "101 W",
                                    "14 G1",
                                    "14 L1",
                                }));
    // The run starts at its text position.
    EXPECT_NEAR(lastTextCorners[0], 10.0f, 0.5f);
    // The corners are floats in VDC, so they are compared with a tolerance of half a unit.
    EXPECT_NEAR(lastTextCorners[1], 20.0f, 0.5f);
}

// A clear-text drawing: its attribute records decode with the enumerated
// members named as written, and a hotspot string's character values reach
// the host re-encoded like those of a binary file.
TEST(Host, ClearTextDrawingsDecodeNamedMembersAndReencodeHotspots)
{
    REQUIRE_HOST();
    const std::string path = windowsPath(testfiles::writeTemp(
        "host-clear.cgm", "BEGMF 'clear'; MFVERSION 4; BEGPIC 'first'; VDCEXT 0 0 1000 500; BEGPICBODY;\n"
                          "BEGAPS 'G1' 'grobject' STLIST; APSATTR 'visibility' '5 2 on Hidden 6 1 3';\n"
                          "BEGAPSBODY; ENDAPS;\n"
                          "APPLDATA -12345 'l|t|0500070001000200';\n"
                          "ENDPIC; ENDMF;\n"));
    structureFirings.clear();
    logged.clear();
    // Kind 10 logs through logCallback into logged, the structure kinds into structureFirings, so
    // both lists are emptied first and compared separately.
    host().registerCallback(10, logCallback<10>, 1010);
    host().registerCallback(11, structureCallback<11>, 2011);
    host().registerCallback(12, structureCallback<12>, 2012);
    import(path);
    for (int kind : {10, 11, 12})
        host().registerCallback(kind, nullptr, 0);
    // The member "5 2 on Hidden" comes back as names, which the decoder signals with aux 1; the
    // integer member after it decodes as in a binary file.
    EXPECT_EQ(structureFirings,
              (std::vector<std::string>{"11 G1 grobject", "12 G1 visibility [5x2: on Hidden] [6x1: 3]"}));
    // The digits in the file are words with the low byte first: 0500 0700 0100 0200 are 5, 7, 1,
    // 2. The host gets them high byte first with the first lowered by one, 0004 0007 0001 0002.
    EXPECT_EQ(logged, std::vector<std::string>{"kind 10 user 1010: -12345 20 l|t|0004000700010002"});
}

// Callouts without a host become records; one without a region keeps the
// others' links where they belong.
TEST(Host, CalloutsOfRecordModeKeepTheirOwnLinks)
{
    REQUIRE_HOST();
    const std::string path = fixture("callouts", [](BinaryCgm& m) {
        for (int i = 1; i <= 3; ++i) {
            const std::string n = std::to_string(i);
            m.element(el::BEGIN_APPLICATION_STRUCTURE, beginAps("c" + n, "CallOut"));
            // The second callout gets no region. The others have corners that depend on i, such as
            // 3,3 and 15,15 for the third, so a region attached to the wrong callout shows.
            if (i != 2)
                m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("region", words({11, 1, 2, 16, 4, i, i, 5 * i, 5 * i})));
            m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
            m.element(el::BEGIN_APPLICATION_STRUCTURE, beginAps("r" + n, "refext"));
            m.element(el::APPLICATION_STRUCTURE_ATTRIBUTE, apsAttribute("refloc", strings({"sheet" + n})));
            m.element(el::BEGIN_APPLICATION_STRUCTURE_BODY);
            m.element(el::END_APPLICATION_STRUCTURE);
            m.element(el::END_APPLICATION_STRUCTURE);
        }
    });
    import(path, 2);
    const auto records = hotspots();
    // The callout without a region still gets its record, so the positions in the list follow the
    // numbering.
    ASSERT_EQ(records.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        const HotspotRecord& r = *records[size_t(i - 1)];
        EXPECT_EQ(r.type, 12u);
        EXPECT_EQ(std::string(r.text), "c" + std::to_string(i));
        ASSERT_EQ(r.tripleCount, 1);
        // The nested structure supplies the link: its refloc becomes the first string and its
        // identifier the third. A shift by one callout would show in either.
        EXPECT_EQ(std::string(r.triples[0].first), "sheet" + std::to_string(i));
        EXPECT_EQ(r.triples[0].second, nullptr);
        EXPECT_EQ(std::string(r.triples[0].third), "r" + std::to_string(i));
        if (i == 2) {
            // The value is left unchecked here, since there is no region for it to come from.
            EXPECT_EQ(r.pointCount, 0);
        } else {
            EXPECT_EQ(r.value, 2);
            ASSERT_EQ(r.pointCount, 2);
            EXPECT_EQ(std::vector<float>(r.points, r.points + 4),
                      (std::vector<float>{float(i), float(i), 5.0f * i, 5.0f * i}));
        }
    }
    host().freeLumenoData();
}

// Every kind registered at once: each firing carries its own kind's user
// value, the picture-level kinds fire once, the percentage only rises.
TEST(Host, EveryKindOnTheRealDrawingsCarriesItsOwnUserValue)
{
    REQUIRE_HOST();
    int imported = 0;
    for (const std::string& path : testfiles::corpusFiles()) {
        // Created anew for every file, so the log starts empty and the functions are withdrawn
        // before the next round.
        Registered r;
        import(windowsPath(path));
        ++imported;
        std::map<int, int> counts;
        int lastPercent = -1;
        for (const std::string& line : logged) {
            // Position 5 skips "kind ", and stoi stops at the space after the number.
            const int kind = std::stoi(line.substr(5));
            ++counts[kind];
            // Cuts out the text between " user " and the first colon. In "kind 5 user 1005: x"
            // these are at 6 and 16, so four characters from position 12 are taken. A colon in the
            // payload comes later and does no harm.
            EXPECT_EQ(line.substr(line.find(" user ") + 6, line.find(':') - line.find(" user ") - 6),
                      std::to_string(1000 + kind))
                << line;
            if (kind == 1) {
                const int percent = std::stoi(line.substr(line.find(':') + 1));
                // Strictly greater, so a repeated percentage fails too; the start at -1 lets a
                // first report of 0 through.
                EXPECT_GT(percent, lastPercent) << path;
                EXPECT_LE(percent, 100) << path;
                lastPercent = percent;
            }
        }
        for (int kind : {3, 5, 6})
            EXPECT_EQ(counts[kind], 1) << path << " kind " << kind;
    }
    EXPECT_GT(imported, 20);
}

// A body answered with 0 reports no regions; the rest of the firings stay.
TEST(Host, BodyAnsweredWithZeroReportsNoRegions)
{
    REQUIRE_HOST();
    structureFirings.clear();
    // Must be set before the import, which reads it through the callback. It is shared by the
    // tests, so it goes back to 1 afterwards.
    bodyAnswer = 0;
    for (int kind : {13, 15})
        host().registerCallback(kind, kind == 13 ? structureCallback<13> : structureCallback<15>, 2000 + kind);
    import(webFixture());
    for (int kind : {13, 15})
        host().registerCallback(kind, nullptr, 0);
    bodyAnswer = 1;
    // Both bodies are still announced, and no line of kind 15 follows even for G1, which has a
    // region attribute.
    EXPECT_EQ(structureFirings, (std::vector<std::string>{"13 L1", "13 G1"}));
}

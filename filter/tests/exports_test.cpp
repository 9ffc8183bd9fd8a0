// A host of the filter library: loads Gravfilt.dll by its path, binds the
// exports by name and by ordinal, and reads the options block by offset.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "registry_fixture.h"

namespace {
using GetFilterInfoFn = int32_t(WINAPI*)(int16_t, const char*, HGLOBAL*, uint32_t);
using GetFilterPrefFn = int32_t(WINAPI*)(HINSTANCE, HWND, HGLOBAL, uint32_t);
using SetFilterPrefFn = int32_t(WINAPI*)(HGLOBAL, const char*, const char*, int32_t, int32_t);
using SetICGMRegFn = int32_t(WINAPI*)(const char*);

// The highest field the tests read is the int16 at 2236, which ends at 2236 + 2 = 2238. The size
// test expects a block one byte shorter to be refused.
constexpr size_t BlockSize = 2238;
// The name must match exactly: the version test expects no block for "vurozev", for "VUROZEV "
// with a trailing blank, or for a null name.
constexpr char IniName[] = "VUROZEV";

// A pointer stays null when its export cannot be found. REQUIRE_FILTER checks just the module and
// getFilterInfo, so the dialog tests assert their own procedure before they run it.
struct Filter {
    HMODULE module = nullptr;
    GetFilterInfoFn getFilterInfo = nullptr;
    GetFilterPrefFn getFilterPref = nullptr;
    SetFilterPrefFn setFilterPref = nullptr;
    SetICGMRegFn setICGMReg = nullptr;
    DLGPROC progressProc = nullptr;
    DLGPROC dlgErrorProc = nullptr;
};

std::string dllPath()
{
    std::string path = GRAVFILT_DLL;
    // LoadLibrary wants backslashes in a path, while the path in GRAVFILT_DLL may come with
    // forward slashes.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

const Filter& filter()
{
    // The function-local static loads the library on the first call and keeps it loaded, as
    // nothing here frees it. State inside the library, such as its trace settings, therefore
    // carries over from one test to the next in the same process.
    static Filter f = [] {
        Filter loaded;
        loaded.module = LoadLibraryA(dllPath().c_str());
        // After a failed load every pointer is still null, and REQUIRE_FILTER turns that into a
        // test failure that shows the path.
        if (!loaded.module)
            return loaded;
        auto get = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(loaded.module, name)); };
        loaded.getFilterInfo = reinterpret_cast<GetFilterInfoFn>(get("GetFilterInfo"));
        loaded.getFilterPref = reinterpret_cast<GetFilterPrefFn>(get("GetFilterPref"));
        loaded.setFilterPref = reinterpret_cast<SetFilterPrefFn>(get("SetFilterPref"));
        loaded.setICGMReg = reinterpret_cast<SetICGMRegFn>(get("SetICGMReg"));
        loaded.progressProc = reinterpret_cast<DLGPROC>(get("ProgressProc"));
        loaded.dlgErrorProc = reinterpret_cast<DLGPROC>(get("DlgErrorProc"));
        return loaded;
    }();
    return f;
}

// ASSERT_NE leaves the enclosing function by a plain return, so this has to stand in the test body
// itself; inside a helper function it would end just the helper. The do/while makes it one
// statement that takes a semicolon.
#define REQUIRE_FILTER()                                                   \
    do {                                                                   \
        ASSERT_NE(filter().module, nullptr) << "cannot load " << dllPath(); \
        ASSERT_NE(filter().getFilterInfo, nullptr);                        \
    } while (0)

// The options key of a test: values under <key>\Options.
struct OptionsKey {
    ScopedKey key;
    explicit OptionsKey(const char* purpose) : key(UniqueTestKey(purpose)) {}
    const std::string& path() const { return key.path; }
    void set(const char* name, const char* text) const
    {
        // A failed ASSERT_TRUE returns from set alone. The calling test carries on without the
        // value, with the failure recorded.
        ASSERT_TRUE(SetStringValue(key.path + "\\Options", name, text)) << name;
    }
};

using Values = std::vector<std::pair<const char*, std::string>>;

// One GetFilterInfo(1, "VUROZEV") over a fresh key holding values; the bytes.
std::vector<uint8_t> readBlock(const Values& values, int32_t* result = nullptr)
{
    OptionsKey key("block");
    for (const auto& [name, text] : values)
        key.set(name, text.c_str());
    // The values are written before the path is handed to the filter, and both happen before the
    // read, so GetFilterInfo finds a complete key.
    EXPECT_EQ(filter().setICGMReg(key.path().c_str()), 0);
    HGLOBAL handle = nullptr;
    int32_t r = filter().getFilterInfo(1, IniName, &handle, 0);
    if (result)
        *result = r;
    // No handle gives an empty vector. The field readers below do no bounds check, so a caller has
    // to compare the size with BlockSize before it looks at a field.
    std::vector<uint8_t> bytes;
    if (!handle)
        return bytes;
    // GlobalSize may report more than was asked for, hence "at least" and not "equal".
    EXPECT_GE(GlobalSize(handle), BlockSize);
    auto* p = static_cast<const uint8_t*>(GlobalLock(handle));
    // The bytes are copied out while the block is locked. The host owns the block and frees it
    // here, so the checks work on the copy.
    bytes.assign(p, p + BlockSize);
    GlobalUnlock(handle);
    GlobalFree(handle);
    return bytes;
}

int16_t i16(const std::vector<uint8_t>& b, size_t offset)
{
    int16_t v;
    // Several fields lie at offsets that are no multiple of their size, such as the int32 at 1754
    // (1754 = 4 * 438 + 2). Copying the bytes avoids a misaligned read through a cast pointer. The
    // caller must keep offset + sizeof v within the vector.
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}
int32_t i32(const std::vector<uint8_t>& b, size_t offset)
{
    int32_t v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}
float f32(const std::vector<uint8_t>& b, size_t offset)
{
    float v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}
std::string text(const std::vector<uint8_t>& b, size_t offset, size_t size)
{
    const char* p = reinterpret_cast<const char*>(b.data() + offset);
    // The length stops at the first zero or at size, so a field filled to its last byte without a
    // terminator does not run on into the next one.
    return std::string(p, strnlen(p, size));
}

// Expected content of one field.
struct Field {
    // Counted in bytes from the start of the block. The text fields lie back to back: 261 + 356 =
    // 617, 617 + 356 = 973, 973 + 257 = 1230.
    size_t offset;
    char kind;  // 'h' int16, 'i' int32, 'f' float32, 's' text of size bytes
    // A double holds every int16 and int32 exactly, so the integer kinds can be compared for
    // equality through it.
    double number;
    std::string chars;
    // For text this is the whole field with its terminating zero, so a field of 356 holds at most
    // 355 characters. The default test also uses it as the number of bytes the field covers.
    size_t size;
};
Field h(size_t offset, int v) { return {offset, 'h', double(v), "", 2}; }
Field i(size_t offset, int v) { return {offset, 'i', double(v), "", 4}; }
Field f(size_t offset, double v) { return {offset, 'f', v, "", 4}; }
Field s(size_t offset, size_t size, std::string v) { return {offset, 's', 0, std::move(v), size}; }

void expectField(const std::vector<uint8_t>& b, const Field& e, const std::string& where)
{
    switch (e.kind) {
    case 'h':
        EXPECT_EQ(i16(b, e.offset), e.number) << where << " offset " << e.offset;
        break;
    case 'i':
        EXPECT_EQ(i32(b, e.offset), e.number) << where << " offset " << e.offset;
        break;
    case 'f':
        // The block holds a float and the expected value is a double, so rounding has to be
        // allowed for. Near 300 * 0.003921569 = 1.1764707 neighbouring floats are about 1.2e-7
        // apart, well inside the tolerance.
        EXPECT_NEAR(f32(b, e.offset), e.number, 1e-6) << where << " offset " << e.offset;
        break;
    // Kind 's' ends here, and so would a letter that has no case above.
    default:
        EXPECT_EQ(text(b, e.offset, e.size), e.chars) << where << " offset " << e.offset;
        break;
    }
}

// Fields of the block an empty registry gives; all other bytes are zero.
std::vector<Field> defaultFields()
{
    // A field whose default is not zero has to be listed here, or the byte loop of the default
    // test reports it. The font map and log file defaults are the default directory "c:" with a
    // file name added, so they change along with it.
    return {i(1744, 1),    h(1748, 1),    i(1754, 1),    f(1766, 1.0),   f(1770, 1.0),
            f(1774, 1.0),  h(1780, 2),    h(1782, 2),    i(1784, 2),     h(1802, 1),
            i(1808, 1),    h(1828, 1),    h(1832, 1),    h(1834, 1),     h(2226, 1),
            h(2228, 1),    h(2232, 1),    s(617, 356, "c:"), s(261, 356, "c:\\lm_font.cfg"),
            s(1230, 257, "c:\\lm_errs.log"), s(973, 257, "*.wmf")};
}

bool installKeyAbsent()
{
    // An install path under this key takes the place of "c:" in the defaults, so tests that expect
    // the plain defaults first make sure that the key does not exist.
    return !KeyExists("SOFTWARE\\Tervano\\Lumeno");
}
}

TEST(Exports, NamesAndOrdinalsGiveTheSameFunctions)
{
    REQUIRE_FILTER();
    struct Export {
        const char* name;
        int ordinal;
    };
    // The ordinals have gaps (2, 7 and 8 are not tested). Hosts may bind by number, so an export
    // has to keep its ordinal when others come or go.
    const Export exports[] = {{"GetFilterInfo", 1}, {"GetFilterPref", 3}, {"ProgressProc", 4},
                              {"DlgErrorProc", 5},  {"SetICGMReg", 6},    {"SetFilterPref", 9}};
    for (const Export& e : exports) {
        FARPROC byName = GetProcAddress(filter().module, e.name);
        // MAKEINTRESOURCEA puts the ordinal in the low word with a zero high word, which
        // GetProcAddress takes as a number and not as a pointer to a name.
        FARPROC byOrdinal = GetProcAddress(filter().module, MAKEINTRESOURCEA(e.ordinal));
        EXPECT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(byName, byOrdinal) << e.name << " @" << e.ordinal;
    }
    // Decorated names are not exported.
    EXPECT_EQ(GetProcAddress(filter().module, "GetFilterInfo@16"), nullptr);
    // This is the 32-bit stdcall form of the name: four arguments of four stack bytes each give
    // the 16.
    EXPECT_EQ(GetProcAddress(filter().module, "_GetFilterInfo@16"), nullptr);
}

TEST(GetFilterInfo, EmptyRegistryGivesTheDefaultBlock)
{
    REQUIRE_FILTER();
    ASSERT_TRUE(installKeyAbsent()) << "the prefix holds an install directory";
    int32_t result = 0;
    std::vector<uint8_t> bytes = readBlock({}, &result);
    EXPECT_EQ(result, 2);
    ASSERT_EQ(bytes.size(), BlockSize);

    // The expected block starts as zeros, and each listed field is then copied in from the real
    // block once expectField has judged it. A wrong field is thus reported once, with its offset,
    // and the byte loop is left with the bytes outside the listed fields. Those copies take in the
    // whole text field, including what follows its terminating zero.
    std::vector<uint8_t> expected(BlockSize, 0);
    for (const Field& e : defaultFields()) {
        expectField(bytes, e, "default");
        std::memcpy(expected.data() + e.offset, bytes.data() + e.offset, e.size);
    }
    for (size_t at = 0; at < BlockSize; ++at)
        EXPECT_EQ(bytes[at], expected[at]) << "byte " << at << " should be zero";
}

// One row is one read over a fresh key. Just the fields named in expected are compared, so a row
// says nothing about the rest of the block.
struct ValueCase {
    const char* label;
    Values values;
    std::vector<Field> expected;
};

// Option texts are matched with their case: "On" sets ShowErrors and "on" does not. What an
// unknown text does depends on the option: InsertWindow and FastCellArray stay at 1, while
// SaveOptions goes to 0 although its default without a value is 1. ShowOptionsDialog is stored the
// other way round, so "No" gives 1.
TEST(GetFilterInfo, RegistryTextsGiveFieldValues)
{
    REQUIRE_FILTER();
    ASSERT_TRUE(installKeyAbsent());
    // The longest text that a field of 356 bytes holds beside its terminating zero.
    const std::string long355(355, 'd');
    // Numbers are read from the leading digits: Picture "12th" gives 12 and "none" gives 0, not
    // the default 1. Rotation 270 becomes 3, the count of quarter turns, and 45 becomes 0. Lengths
    // are treated per option. A WMFFileName of 254 is taken and one of 255 gives way to the
    // default, though the field has 257 bytes. A LogFile of 498 is read and cut to 256 characters;
    // one of 499 falls back to the default name. FontMap is cut to 355.
    const ValueCase cases[] = {
        {"ShowErrors lower-case on", {{"ShowErrors", "on"}}, {h(1816, 0)}},
        {"ShowErrors On", {{"ShowErrors", "On"}}, {h(1816, 1)}},
        {"InsertWindow Off", {{"InsertWindow", "Off"}}, {h(1748, 0)}},
        {"InsertWindow empty", {{"InsertWindow", ""}}, {h(1748, 1)}},
        {"InsertWindow lower-case off", {{"InsertWindow", "off"}}, {h(1748, 1)}},
        {"SaveOptions unknown text", {{"SaveOptions", "maybe"}}, {h(1802, 0)}},
        {"ActivateAllHotspots No", {{"ActivateAllHotspots", "No"}}, {h(2226, 0)}},
        {"FastCellArray unknown text", {{"FastCellArray", "maybe"}}, {h(1828, 1)}},
        {"MapColors No", {{"MapColors", "No"}}, {h(1832, 0)}},
        {"Printable Off on NT", {{"Printable", "Off"}}, {h(1834, 1)}},
        {"ImpTraceLevel 2", {{"ImpTraceLevel", "2"}}, {h(1844, 0), s(1846, 356, "")}},
        {"MetafileSource with a suffix", {{"MetafileSource", "Harvard Graphics"}}, {i(1808, 1)}},
        {"MetafileSource Harvard", {{"MetafileSource", "Harvard"}}, {i(1808, 2)}},
        {"MetafileSource Micrografx", {{"MetafileSource", "Micrografx"}}, {i(1808, 8)}},
        {"MetafileSource Suppress", {{"MetafileSource", "Suppress"}}, {i(1808, 0)}},
        {"BackGroundRed 300, unclamped", {{"BackGroundRed", "300"}}, {f(1766, 300 * 0.003921569)}},
        {"BackGroundGreen 0", {{"BackGroundGreen", "0"}}, {f(1770, 0.0)}},
        {"BackGroundBlue 128", {{"BackGroundBlue", "128"}}, {f(1774, 128 * 0.003921569)}},
        {"Rotation 270", {{"Rotation", "270"}}, {h(2202, 3)}},
        {"Rotation 45", {{"Rotation", "45"}}, {h(2202, 0)}},
        {"PatternMode Exact", {{"PatternMode", "Exact"}}, {i(1758, 3)}},
        {"PatternMode lower-case", {{"PatternMode", "exact"}}, {i(1758, 0)}},
        {"LineMode NeverSimulate", {{"LineMode", "NeverSimulate"}}, {h(1780, 0)}},
        {"LineMode unknown", {{"LineMode", "Sometimes"}}, {h(1780, 2)}},
        {"EdgeMode AlwaysSimulate", {{"EdgeMode", "AlwaysSimulate"}}, {h(1782, 1)}},
        {"DefaultCharSet OEM", {{"DefaultCharSet", "OEM"}}, {i(1784, 1)}},
        {"DefaultCharSet ANSI", {{"DefaultCharSet", "ANSI"}}, {i(1784, 0)}},
        {"MapCharSet OEM", {{"MapCharSet", "OEM"}}, {i(1788, 1)}},
        {"RestrictedTextFit Justified", {{"RestrictedTextFit", "Justified"}}, {i(1794, 3)}},
        {"Picture with trailing text", {{"Picture", "12th"}}, {i(1744, 12)}},
        {"Picture without digits", {{"Picture", "none"}}, {i(1744, 0)}},
        {"clip factors", {{"HorizontalClipAdjust", "0.75"}, {"VerticalClipAdjust", "-1.5e1"}},
         {f(1820, 0.75), f(1824, -15.0)}},
        {"Display None", {{"Display", "None"}}, {i(1762, 3)}},
        {"Display Log", {{"Display", "Log"}}, {i(1762, 2)}},
        {"Display lower-case", {{"Display", "none"}}, {i(1762, 0)}},
        {"BackgroundMode Substitute", {{"BackgroundMode", "Substitute"}}, {i(1754, 2)}},
        {"BackgroundMode Suppress", {{"BackgroundMode", "Suppress"}}, {i(1754, 0)}},
        {"BackgroundMode unknown", {{"BackgroundMode", "x"}}, {i(1754, 1)}},
        {"ShowOptionsDialog No", {{"ShowOptionsDialog", "No"}}, {i(1798, 1)}},
        {"hotspot booleans",
         {{"HotspotSortByNumber", "Yes"}, {"HotspotDisplayName", "On"}, {"HotspotDisplayNumbers", "True"}},
         {h(2230, 1), h(2234, 1), h(2236, 1)}},
        {"LineStyleMappingMode Engineering", {{"LineStyleMappingMode", "Engineering"}}, {h(1840, 1)}},
        {"Ints switches SimulateText off", {{"SimulateText", "True"}, {"Ints", "True"}}, {h(1778, 0), h(1842, 1)}},
        {"SimulateText alone", {{"SimulateText", "True"}}, {h(1778, 1), h(1842, 0)}},
        {"ResourceDirectory set: the default names follow",
         {{"ResourceDirectory", "D:\\fonts"}},
         {s(617, 356, "D:\\fonts"), s(261, 356, "D:\\fonts\\lm_font.cfg"), s(1230, 257, "D:\\fonts\\lm_errs.log")}},
        {"other names stay unchanged",
         {{"ResourceDirectory", "D:\\fonts"}, {"FontMap", "map.cfg"}, {"LogFile", "E:\\x.log"}},
         {s(261, 356, "map.cfg"), s(1230, 257, "E:\\x.log")}},
        {"WMFFileName pattern", {{"WMFFileName", "E:\\out\\*_x.wmf"}}, {s(973, 257, "E:\\out\\*_x.wmf")}},
        {"WMFFileName too long for its field", {{"WMFFileName", std::string(300, 'w')}}, {s(973, 257, "*.wmf")}},
        {"WMFFileName of 254", {{"WMFFileName", std::string(254, 'w')}}, {s(973, 257, std::string(254, 'w'))}},
        {"WMFFileName of 255 and its zero", {{"WMFFileName", std::string(255, 'w')}}, {s(973, 257, "*.wmf")}},
        {"FontMap cut to its field", {{"FontMap", std::string(400, 'd')}}, {s(261, 356, long355)}},
        {"LogFile of 498 fits the read buffer", {{"LogFile", std::string(498, 'l')}},
         {s(1230, 257, std::string(256, 'l'))}},
        {"LogFile of 499 does not", {{"LogFile", std::string(499, 'l')}}, {s(1230, 257, "c:\\lm_errs.log")}},
        {"trace file default in the directory",
         {{"ImpTraceLevel", "1"}, {"ResourceDirectory", "C:\\nowhere"}},
         {h(1844, 1), s(1846, 356, "C:\\nowhere\\gravfl.trc")}},
    };
    for (const ValueCase& c : cases) {
        std::vector<uint8_t> bytes = readBlock(c.values);
        // Ends the whole test at the first row without a block, since expectField would read past
        // an empty vector.
        ASSERT_EQ(bytes.size(), BlockSize) << c.label;
        for (const Field& e : c.expected)
            expectField(bytes, e, c.label);
    }
}

TEST(GetFilterInfo, InstallDirectoryIsUsedBeforeAnyImport)
{
    REQUIRE_FILTER();
    const std::string vendor = "SOFTWARE\\Tervano";
    // This comes before anything is written, so a machine with a real key of this name fails the
    // test and keeps its data.
    ASSERT_FALSE(KeyExists(vendor)) << "the prefix holds an install directory";
    ScopedKey cleanup(vendor);
    ASSERT_TRUE(SetStringValue(vendor + "\\Lumeno", "Install Path", "C:\\Program Files\\Lumeno"));

    // With no ResourceDirectory value the install path becomes the directory, and the default font
    // map and log names are built on it.
    std::vector<uint8_t> bytes = readBlock({});
    ASSERT_EQ(bytes.size(), BlockSize);
    expectField(bytes, s(617, 356, "C:\\Program Files\\Lumeno"), "install");
    expectField(bytes, s(261, 356, "C:\\Program Files\\Lumeno\\lm_font.cfg"), "install");
    expectField(bytes, s(1230, 257, "C:\\Program Files\\Lumeno\\lm_errs.log"), "install");

    // A directory of its own is kept.
    bytes = readBlock({{"ResourceDirectory", "D:\\own"}});
    // The install key still exists at this point, so this shows that the ResourceDirectory value
    // wins over it.
    expectField(bytes, s(617, 356, "D:\\own"), "own directory");
}

TEST(GetFilterInfo, VersionsAndIniNames)
{
    REQUIRE_FILTER();
    struct Case {
        int16_t version;
        const char* iniName;
        uint32_t flags;
        int32_t result;
        // Kept apart from result because the return value does not tell whether a block came back:
        // version 3 without flags returns 0 with a block, and a wrong name at version 1 returns 2
        // without one.
        bool filled;
    };
    // The flag 0x20000 is 131072, and the expected 131080 is that flag plus 8. Versions 0 and 3
    // give the same result when the flag is passed.
    const Case cases[] = {
        {1, IniName, 0, 2, true},          {2, IniName, 0, 2, true},         {3, IniName, 0x20000, 131080, true},
        {3, IniName, 0, 0, true},          {0, IniName, 0x20000, 131080, true}, {1, "vurozev", 0, 2, false},
        {1, nullptr, 0, 2, false},         {1, "VUROZEV ", 0, 2, false},
    };
    OptionsKey key("versions");
    for (const Case& c : cases) {
        ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
        HGLOBAL handle = nullptr;
        EXPECT_EQ(filter().getFilterInfo(c.version, c.iniName, &handle, c.flags), c.result)
            << c.version << " " << (c.iniName ? c.iniName : "null");
        EXPECT_EQ(handle != nullptr, c.filled) << c.version << " " << (c.iniName ? c.iniName : "null");
        if (handle) {
            // The low byte of GlobalFlags is the lock count. The filter has to undo its own lock
            // before it hands the block over.
            EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u) << "left locked";
            auto* p = static_cast<const uint8_t*>(GlobalLock(handle));
            int32_t picture;
            std::memcpy(&picture, p + 1744, sizeof picture);
            // Picture defaults to 1 under the empty key, so this one field shows that the block
            // was filled and not just allocated.
            EXPECT_EQ(picture, 1);
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
}

TEST(GetFilterInfo, HostBlockIsRefilledInPlace)
{
    REQUIRE_FILTER();
    OptionsKey key("refill");
    ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
    HGLOBAL handle = nullptr;
    ASSERT_EQ(filter().getFilterInfo(1, IniName, &handle, 0), 2);
    ASSERT_NE(handle, nullptr);
    auto* p = static_cast<uint8_t*>(GlobalLock(handle));
    // Bytes 0 to 3 and the text from byte 4 are zero in a default block. Values written there by
    // the host show whether a second call resets the whole block or just the option fields.
    int32_t fileMode = 1;
    std::memcpy(p, &fileMode, sizeof fileMode);
    std::strcpy(reinterpret_cast<char*>(p + 4), "C:\\out.emf");
    GlobalUnlock(handle);

    // A copy goes in, so that a handle replaced by the filter would differ from the original.
    HGLOBAL same = handle;
    EXPECT_EQ(filter().getFilterInfo(1, IniName, &same, 0), 2);
    EXPECT_EQ(same, handle);
    // The block has to be locked again: a pointer from an earlier lock is no longer valid once the
    // block was unlocked, as a movable block may move.
    p = static_cast<uint8_t*>(GlobalLock(handle));
    std::memcpy(&fileMode, p, sizeof fileMode);
    EXPECT_EQ(fileMode, 0);
    EXPECT_EQ(p[4], 0);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

TEST(GetFilterInfo, BlockSizesThatAreRefilledOrRefused)
{
    REQUIRE_FILTER();
    OptionsKey key("small");
    struct Case {
        size_t bytes;
        int32_t result;
        bool refilled;
    };
    const Case cases[] = {{100, 0, false}, {BlockSize - 1, 0, false}, {BlockSize, 2, true}, {4096, 2, true}};
    for (const Case& c : cases) {
        ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
        HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, c.bytes);
        ASSERT_NE(handle, nullptr);
        // The real size may be larger than the request, so the fill and the comparisons run up to
        // it.
        size_t real = GlobalSize(handle);
        auto* p = static_cast<uint8_t*>(GlobalLock(handle));
        // The pattern is not zero, so bytes that the filter clears show up as well as bytes that
        // it sets.
        std::memset(p, 0xAB, real);
        GlobalUnlock(handle);

        HGLOBAL passed = handle;
        EXPECT_EQ(filter().getFilterInfo(1, IniName, &passed, 0), c.result) << c.bytes;
        EXPECT_EQ(passed, handle) << c.bytes;
        p = static_cast<uint8_t*>(GlobalLock(handle));
        int32_t picture;
        std::memcpy(&picture, p + 1744, sizeof picture);
        if (c.refilled) {
            EXPECT_EQ(picture, 1) << c.bytes;
            // The filter may write its 2238 bytes and no more. With a block of 4096 at least 1858
            // bytes behind them must keep the pattern.
            for (size_t at = BlockSize; at < real; ++at)
                ASSERT_EQ(p[at], 0xAB) << "byte " << at << " past the block was written";
        } else {
            // A refused block comes back with result 0 and without a single changed byte.
            for (size_t at = 0; at < real; ++at)
                ASSERT_EQ(p[at], 0xAB) << "byte " << at << " of a small block was written";
        }
        GlobalUnlock(handle);
        GlobalFree(handle);
    }
}

TEST(SetFilterPref, PendingPreferenceAppliesToTheNextReadOnly)
{
    REQUIRE_FILTER();
    struct Case {
        const char* name;
        const char* value;
        const char* registryText;  // ShowOptionsDialog in the registry
        int32_t result;
        int32_t firstRead;   // ShowOptionsDialog after the next GetFilterInfo
        int32_t secondRead;  // and after the one after
    };
    // First row: the registry says Yes, which reads as 0; the pending "No" makes the first read 1,
    // and the second is back at 0. "Yes, please" counts as Yes, while "yes" counts as no. Picture
    // is accepted with result 0 but changes nothing in the block. The other names, a null one and
    // a lower-case one among them, are refused with 5556 and leave both reads to the registry.
    const Case cases[] = {
        {"ShowOptionsDialog", "No", "Yes", 0, 1, 0},
        {"ShowOptionsDialog", "Yes, please", "No", 0, 0, 1},
        {"ShowOptionsDialog", "yes", "Yes", 0, 1, 0},
        {"Picture", "5", "No", 0, 1, 1},
        {"Display", "None", "Yes", 5556, 0, 0},
        {"showoptionsdialog", "No", "Yes", 5556, 0, 0},
        {nullptr, "No", "Yes", 5556, 0, 0},
    };
    for (const Case& c : cases) {
        OptionsKey key("pref");
        key.set("ShowOptionsDialog", c.registryText);
        key.set("Picture", "3");
        const char* label = c.name ? c.name : "null";
        ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
        EXPECT_EQ(filter().setFilterPref(nullptr, c.name, c.value, 0, 0), c.result) << label;
        // The first read uses up the pending preference and the second shows the registry value
        // again. SetICGMReg runs between setting and reading, so the preference has to survive
        // that call.
        for (int32_t expected : {c.firstRead, c.secondRead}) {
            ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
            HGLOBAL handle = nullptr;
            ASSERT_EQ(filter().getFilterInfo(2, IniName, &handle, 0), 2);
            auto* p = static_cast<const uint8_t*>(GlobalLock(handle));
            int32_t shown, picture;
            std::memcpy(&shown, p + 1798, sizeof shown);
            std::memcpy(&picture, p + 1744, sizeof picture);
            EXPECT_EQ(shown, expected) << label << " " << c.value;
            // The registry holds 3, so a pending Picture of "5" must not show up in either read.
            EXPECT_EQ(picture, 3) << label;
            GlobalUnlock(handle);
            GlobalFree(handle);
        }
    }
}

TEST(SetICGMReg, CreatesEveryLevelWithItsClass)
{
    REQUIRE_FILTER();
    ScopedKey base(UniqueTestKey("levels"));
    const std::string path = base.path + "\\Import\\CGM";
    ASSERT_EQ(filter().setICGMReg(path.c_str()), 0);
    // The test's own base key is in the list too: the export has to create it along with the
    // levels below it and give each the same class. The Options key at the end gets a different
    // class.
    for (const std::string& level : {base.path, base.path + "\\Import", path})
        EXPECT_EQ(KeyClass(level), "Import Filter Data") << level;
    EXPECT_EQ(KeyClass(path + "\\Options"), "Filter Global Data");
}

TEST(SetICGMReg, ExistingKeyIsLeftAlone)
{
    REQUIRE_FILTER();
    ScopedKey existing(UniqueTestKey("existing"));
    HKEY key;
    // The key is made directly, without an Options key below it. If Options is still absent after
    // the call, the export did nothing beyond finding the key. Writing under HKEY_LOCAL_MACHINE
    // normally needs an elevated process.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, existing.path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(filter().setICGMReg(existing.path.c_str()), 0);
    EXPECT_FALSE(KeyExists(existing.path + "\\Options"));
}

TEST(SetICGMReg, DeepAndNullPaths)
{
    REQUIRE_FILTER();
    ScopedKey base(UniqueTestKey("deep"));
    std::string path = base.path;
    // One-letter names that start over after z: level 0 is "a", level 25 is "z", level 26 is "a"
    // again. The path therefore gets 60 levels while it grows by just 120 characters.
    for (int level = 0; level < 60; ++level)
        path += "\\" + std::string(1, char('a' + level % 26));
    EXPECT_EQ(filter().setICGMReg(path.c_str()), 0);
    EXPECT_TRUE(KeyExists(path + "\\Options"));
    EXPECT_EQ(KeyClass(base.path + "\\a"), "Import Filter Data");

    EXPECT_EQ(filter().setICGMReg(nullptr), -1);
}

TEST(ImpTrace, GetFilterInfoTracesIntoANewFile)
{
    REQUIRE_FILTER();
    ScopedFile trace(UniqueTempPath(".trc"));
    std::vector<uint8_t> bytes = readBlock({{"ImpTraceLevel", "1"}, {"ImpTraceFile", trace.path}});
    ASSERT_EQ(bytes.size(), BlockSize);
    EXPECT_EQ(text(bytes, 1846, 356), trace.path);
    // The first line ends in \r\n and the others in \n alone, so the text must be compared byte
    // for byte, without newline translation.
    EXPECT_EQ(ReadWholeFile(trace.path), "Create log file\r\nEntering GetFilterInfo\nLeaving GetFilterInfo\n");

    // The block is freed now; the filter keeps its trace settings, not a
    // pointer into the freed block.
    HGLOBAL none = nullptr;
    // Version 3 with an unknown name writes the Entering line but no Leaving line. The same name
    // with version 2 writes both, as the GetFilterPref test shows.
    EXPECT_EQ(filter().getFilterInfo(3, "other", &none, 0), 0);
    EXPECT_EQ(ReadWholeFile(trace.path),
              "Create log file\r\nEntering GetFilterInfo\nLeaving GetFilterInfo\nEntering GetFilterInfo\n");
    // The trace settings live in the loaded library. A read over an empty key sets the level back
    // to 0; without it later tests would go on tracing into this file.
    readBlock({});  // tracing off again
}

TEST(GetFilterPref, ShowsNothingAndKeepsTheTemporaryTraceLevel)
{
    REQUIRE_FILTER();
    ScopedFile trace(UniqueTempPath(".trc"));
    OptionsKey key("pref");
    key.set("ImpTraceLevel", "1");
    key.set("ImpTraceFile", trace.path.c_str());
    ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
    // This call picks up the trace settings from the key but writes no trace itself, so the file
    // must not exist yet.
    EXPECT_EQ(filter().getFilterPref(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ReadWholeFile(trace.path), "<missing>");

    HGLOBAL none = nullptr;
    // The unknown name means that no block is filled, so the trace lines here come from the
    // settings that GetFilterPref left behind.
    filter().getFilterInfo(2, "other", &none, 0);
    EXPECT_EQ(ReadWholeFile(trace.path), "Create log file\r\nEntering GetFilterInfo\nLeaving GetFilterInfo\n");

    // A host block is locked and released unchanged.
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, BlockSize);
    auto* p = static_cast<uint8_t*>(GlobalLock(handle));
    std::memset(p, 0x11, BlockSize);
    GlobalUnlock(handle);
    EXPECT_EQ(filter().getFilterPref(nullptr, nullptr, handle, 0), 0);
    EXPECT_EQ(GlobalFlags(handle) & GMEM_LOCKCOUNT, 0u);
    p = static_cast<uint8_t*>(GlobalLock(handle));
    for (size_t at = 0; at < BlockSize; ++at)
        ASSERT_EQ(p[at], 0x11) << at;
    GlobalUnlock(handle);
    GlobalFree(handle);
    readBlock({});  // tracing off again
}

// --- Dialogs of the library, run with the exported procedures --------------

namespace {
// Filled by the hook while the dialog is open, because its controls are gone by the time the test
// can check them. placeVisible starts as true, so a value that was not recorded fails the test.
struct ProgressSeen {
    bool started = false;
    bool visible = false;
    std::string version, notice1, notice2;
    bool barVisible = false;
    std::string barClass;
    bool placeVisible = true;
    RECT bar{}, client{};
};
// A hook procedure gets no pointer of the caller's own, so the hooks and the test share these
// globals. The test resets both before each dialog.
ProgressSeen g_seen;
HWND g_progressDialog = nullptr;

std::string itemText(HWND dialog, int id)
{
    // The buffer starts empty, so a missing control gives an empty string. Longer texts are cut to
    // 511 characters.
    char buffer[512] = "";
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

LRESULT CALLBACK watchStart(int code, WPARAM wParam, LPARAM lParam)
{
    auto* msg = reinterpret_cast<MSG*>(lParam);
    // GetMessage hooks also run for messages that are merely peeked at, and PM_REMOVE limits this
    // to the real retrieval. The hook runs before the message is dispatched, so the snapshot shows
    // the dialog as it stands before its procedure handles message 102. The started flag keeps the
    // first snapshot.
    if (code == HC_ACTION && wParam == PM_REMOVE && msg->message == 102 && msg->hwnd == g_progressDialog &&
        !g_seen.started) {
        HWND dialog = msg->hwnd;
        g_seen.started = true;
        g_seen.visible = IsWindowVisible(dialog);
        g_seen.version = itemText(dialog, 1030);
        g_seen.notice1 = itemText(dialog, 1102);
        g_seen.notice2 = itemText(dialog, 1103);
        HWND bar = GetDlgItem(dialog, 3000);
        char cls[64] = "";
        if (bar) {
            GetClassNameA(bar, cls, sizeof cls);
            g_seen.barVisible = IsWindowVisible(bar);
            GetWindowRect(bar, &g_seen.bar);
            // The rectangle is in screen coordinates and is moved into the dialog's client area. A
            // RECT is passed as two points, its top left and bottom right corners.
            MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&g_seen.bar), 2);
        }
        g_seen.barClass = cls;
        g_seen.placeVisible = IsWindowVisible(GetDlgItem(dialog, 101));
        // The client area starts at 0, so its right edge is also its width. The test compares the
        // gaps on both sides of the bar and allows a difference of 1 for an odd remainder: a bar
        // of 200 in a width of 301 leaves 50 and 51.
        GetClientRect(dialog, &g_seen.client);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK watchCreate(int code, WPARAM wParam, LPARAM lParam)
{
    auto* ret = reinterpret_cast<CWPRETSTRUCT*>(lParam);
    // This hook runs after the window procedure has handled the message. The handle is thus known
    // before the dialog's message loop takes message 102 from the queue, which watchStart relies
    // on.
    if (code == HC_ACTION && ret->message == WM_INITDIALOG)
        g_progressDialog = ret->hwnd;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
}

TEST(ProgressProc, ModalProgressDialogStartsItsTranslationOnce)
{
    REQUIRE_FILTER();
    ASSERT_NE(filter().progressProc, nullptr);
    struct Case {
        const char* copyRight;  // null: no value
        bool notices;
    };
    // Without a value the notices appear, as with "On". The lower-case "on" hides them just as
    // "Off" does.
    const Case cases[] = {{nullptr, true}, {"On", true}, {"Off", false}, {"on", false}};
    for (const Case& c : cases) {
        const char* label = c.copyRight ? c.copyRight : "absent";
        OptionsKey key("progress");
        if (c.copyRight)
            key.set("CopyRight", c.copyRight);
        ASSERT_EQ(filter().setICGMReg(key.path().c_str()), 0);
        HGLOBAL handle = nullptr;
        // The read brings the settings into the library before the dialog opens.
        ASSERT_EQ(filter().getFilterInfo(2, IniName, &handle, 0), 2);  // Display All

        g_seen = {};
        g_progressDialog = nullptr;
        // Both hooks are bound to this thread. The modal loop of DialogBoxParamA runs on it as
        // well, so they see the dialog's messages although the test is blocked in that call.
        HHOOK create = SetWindowsHookExA(WH_CALLWNDPROCRET, watchCreate, nullptr, GetCurrentThreadId());
        HHOOK start = SetWindowsHookExA(WH_GETMESSAGE, watchStart, nullptr, GetCurrentThreadId());
        // Nothing in the test closes the dialog, so the call returns once the dialog procedure
        // ends it.
        INT_PTR result = DialogBoxParamA(filter().module, MAKEINTRESOURCEA(114), nullptr, filter().progressProc, 0);
        // The hooks are removed before the first check, since a failed ASSERT returns at once and
        // would leave them installed.
        UnhookWindowsHookEx(start);
        UnhookWindowsHookEx(create);
        GlobalFree(handle);

        EXPECT_NE(result, -1) << label;
        ASSERT_TRUE(g_seen.started) << label;
        EXPECT_TRUE(g_seen.visible) << label;
        EXPECT_EQ(g_seen.version, "5.52d2") << label;
        // Where notices are expected both texts must be present; where they are not, one empty
        // text is enough.
        EXPECT_EQ(!g_seen.notice1.empty() && !g_seen.notice2.empty(), c.notices) << label;
        EXPECT_EQ(g_seen.barClass, "msctls_progress32") << label;
        EXPECT_TRUE(g_seen.barVisible) << label;
        EXPECT_FALSE(g_seen.placeVisible) << label;
        // Centred across the dialog's client area.
        EXPECT_NEAR(g_seen.bar.left, g_seen.client.right - g_seen.bar.right, 1) << label;
        EXPECT_FALSE(IsWindow(g_progressDialog)) << label;
    }
}

namespace {
struct ErrorsSeen {
    std::string caption, cgm, log;
    bool found = false;
};
ErrorsSeen g_errors;
// Set by the test before each dialog and posted by answerErrors as the button that ends it.
WPARAM g_errorsCommand = IDOK;

BOOL CALLBACK findErrorsDialog(HWND window, LPARAM found)
{
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    // "#32770" is the window class of Windows dialog boxes. The visibility check skips a dialog
    // that has been created but not shown yet.
    if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(found) = window;
        // FALSE ends the enumeration at the first match; TRUE goes on to the next window.
        return FALSE;
    }
    return TRUE;
}

void CALLBACK answerErrors(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = nullptr;
    // The timer message is dispatched by the dialog's own modal loop, so this runs on the dialog's
    // thread. While no dialog is visible the function returns and the timer tries again 50 ms
    // later.
    EnumThreadWindows(GetCurrentThreadId(), findErrorsDialog, reinterpret_cast<LPARAM>(&dialog));
    if (!dialog)
        return;
    // Stopped before the answer is sent, so that one dialog gets one command. A timer without a
    // window is known by the id passed in here.
    KillTimer(nullptr, timer);
    char caption[64] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    g_errors.found = true;
    g_errors.caption = caption;
    g_errors.cgm = itemText(dialog, 1038);
    g_errors.log = itemText(dialog, 1039);
    // Posted and not sent, so this callback has returned before the dialog handles the command and
    // closes.
    PostMessageA(dialog, WM_COMMAND, g_errorsCommand, 0);
}
}

TEST(DlgErrorProc, ShowsTheLogFileAndEndsOnOkOrEscape)
{
    REQUIRE_FILTER();
    ASSERT_NE(filter().dlgErrorProc, nullptr);
    // Windows turns the Escape key in a dialog into the command IDCANCEL, so posting that id
    // stands for the key.
    for (WPARAM command : {WPARAM(IDOK), WPARAM(IDCANCEL)}) {
        // The block is already freed when the dialog opens, so the log name it shows comes from
        // what the library kept of this read.
        std::vector<uint8_t> bytes = readBlock({{"LogFile", "Z:\\logs\\run.log"}});
        ASSERT_EQ(bytes.size(), BlockSize);
        g_errors = {};
        g_errorsCommand = command;
        // With no window the id argument is ignored and the system picks a new one. The timer must
        // be set before DialogBoxParamA, which does not return until the dialog has ended.
        SetTimer(nullptr, 0, 50, answerErrors);
        INT_PTR result = DialogBoxParamA(filter().module, MAKEINTRESOURCEA(101), nullptr, filter().dlgErrorProc, 0);
        // Both commands end the dialog with 0, so the result does not tell which one was used. A
        // dialog that could not be created would give -1.
        EXPECT_EQ(result, 0);
        ASSERT_TRUE(g_errors.found);
        EXPECT_EQ(g_errors.caption, "Errors");
        EXPECT_EQ(g_errors.log, "Z:\\logs\\run.log");
        EXPECT_EQ(g_errors.cgm, "");  // no import ran
    }
}

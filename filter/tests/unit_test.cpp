// The filter's own functions, with the dialogs and strings of Gravfilt.rc
// linked into this program and a scripted translation in place of the
// import driver's.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "filter/dialog_util.h"
#include "filter/host_callbacks.h"
#include "filter/imp_trace.h"
#include "filter/import_options.h"
#include "filter/palette.h"
#include "filter/progress.h"
#include "registry_fixture.h"
#include "filter/registry_store.h"
#include "scripted_translation.h"

namespace {
// The filter keeps its options, callbacks, progress and translation record in globals, so each
// test starts and ends with them reset. A test sets up its import by changing the options member,
// which the filter has adopted, and by filling g_translation and g_scriptedTranslation.
class FilterUnit : public ::testing::Test {
protected:
    ImportOptions options{};

    void SetUp() override
    {
        // The dialogs and strings are linked into this program, so its own module handle serves as
        // the filter's.
        FilterAttach(GetModuleHandleA(nullptr));
        // The filter works on this struct itself until ReleaseOptions, which is why a test can
        // change a field between two calls and see the effect.
        AdoptOptions(&options);
        ResetImportProgress();
        for (CixCallbackSlot& slot : g_cixCallbacks)
            slot = {};
        g_translation = {};
        g_scriptedTranslation = nullptr;
    }
    void TearDown() override
    {
        // The options member dies with the fixture, so the filter has to let go of it first.
        ReleaseOptions();
        g_scriptedTranslation = nullptr;
        // Closes the stream a test has left open; this must come before the record is cleared, or
        // the FILE pointer would be lost.
        if (g_translation.stream)
            std::fclose(g_translation.stream);
        g_translation = {};
        for (CixCallbackSlot& slot : g_cixCallbacks)
            slot = {};
    }
};

// The buffer starts full of 'Z', so a missing terminator or an untouched buffer shows up in the
// result instead of passing as an empty string.
std::string shorten(const char* path, int32_t limit = ShownPathLimit, size_t outSize = 128)
{
    std::vector<char> out(outSize, 'Z');
    ShortenPathName(path, out.data(), limit, outSize);
    return out.data();
}

// A file of the given size, opened for reading.
FILE* openFileOfSize(const std::string& path, size_t bytes)
{
    // Writes the file and opens it anew, so the returned stream is at position 0 and the size is
    // already on disk. The caller owns the stream; tests hand it to g_translation, where TearDown
    // closes it.
    FILE* f = std::fopen(path.c_str(), "wb");
    std::string data(bytes, 'c');
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return std::fopen(path.c_str(), "rb");
}

// Hidden windows are passed over on purpose: an unattended import does have a progress window, but
// one that is not visible. TRUE keeps the enumeration going.
BOOL CALLBACK collectVisible(HWND window, LPARAM list)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

// Looks at top-level windows of the calling thread alone, so windows of other programs on the
// desktop do not disturb the tests.
std::vector<HWND> visibleThreadWindows()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), collectVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Gives an empty string when the dialog has no such control, so one reader serves both the
// filter's dialogs and message boxes. Text past 511 characters is cut.
std::string itemText(HWND dialog, int id)
{
    char buffer[512] = "";
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}
}

TEST(ShortenPathName, ShortensToTheLimit)
{
    struct Case {
        const char* path;
        const char* shown;
    };
    // The first path has 45 characters and stays whole; one more character in the second costs it
    // the folder before the file name. An overlong file name keeps its first 10 and last 24
    // characters, and text without a separator gets its first three characters in place of a root.
    // The separator after the dots is the path's own, '/' or '\\'.
    const Case cases[] = {
        {"C:\\maps\\region\\north\\district\\sheets\\plan.cgm", "C:\\maps\\region\\north\\district\\sheets\\plan.cgm"},
        {"C:\\maps\\region\\north\\district\\sheets\\plan1.cgm", "C:\\maps\\region\\north\\district\\...\\plan1.cgm"},
        {"C:\\Documents and Settings\\user\\Local Settings\\Temp\\lm1A.tmp",
         "C:\\Documents and Settings\\user\\...\\lm1A.tmp"},
        {"/home/user/projects/drawings/2024/plans/site-a/plan.cgm", "/home/user/projects/drawings/2024/.../plan.cgm"},
        {"C:\\dir\\abcdefghijKKKKKKKKKKKKKKKKABCDEFGHIJKLMNOPQRSTUVWX",
         "C:\\dir\\...\\abcdefghij...ABCDEFGHIJKLMNOPQRSTUVWX"},
        {"012345678901234567890123456789012345678901234567890123456789",
         "012...\\0123456789...678901234567890123456789"},
        {"C:\\averyveryveryveryveryveryveryverylongfoldername\\x.cgm", "C:\\...\\x.cgm"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shorten(c.path), c.shown) << c.path;
}

TEST(ShortenPathName, StaysInsideItsBuffer)
{
    const char* path = "C:\\Documents and Settings\\user\\Local Settings\\Temp\\lm1A.tmp";
    // Twelve bytes hold eleven characters and the terminator, hence "C:\\Document". The size of
    // the buffer wins over the display limit, and the '#' behind it must survive.
    std::vector<char> out(12, 'Z');
    out.push_back('#');  // guard byte past the buffer
    ShortenPathName(path, out.data(), ShownPathLimit, 12);
    EXPECT_EQ(std::string(out.data()), "C:\\Document");
    EXPECT_EQ(out[12], '#');
    // The limit counts characters without the terminator: 4 leaves "C:\\D", with no room for dots.
    // A null path gives an empty string.
    EXPECT_EQ(shorten(path, 4), "C:\\D");
    EXPECT_EQ(shorten(nullptr), "");
}

TEST(CenterDialog, OriginsKeepTheDialogOnTheScreen)
{
    const SIZE screen = {1280, 1024};
    struct Case {
        const char* label;
        bool parent;
        POINT parentOrigin;
        SIZE parentClient;
        SIZE dialog;
        POINT expected;
    };
    // Over the parent, x is 100 + (800 - 400) / 2 = 300. Past the bottom, y would be 900 + (200 -
    // 300) / 2 = 850 and is pulled back to 1024 - 300 = 724. A dialog larger than the screen would
    // get a negative origin and is put at 0, so its top left corner stays in view.
    const Case cases[] = {
        {"over the parent", true, {100, 100}, {800, 600}, {400, 200}, {300, 300}},
        {"no parent", false, {0, 0}, {0, 0}, {400, 200}, {440, 412}},
        {"past the bottom", true, {900, 900}, {200, 200}, {400, 300}, {800, 724}},
        {"past the right", true, {1200, 0}, {300, 100}, {200, 100}, {1080, 0}},
        {"above and left", true, {-500, -300}, {200, 100}, {300, 200}, {0, 0}},
        {"larger than the screen", false, {0, 0}, {0, 0}, {1400, 1100}, {0, 0}},
    };
    for (const Case& c : cases) {
        // A null parent origin means centring on the screen: (1280 - 400) / 2 = 440.
        POINT p = CenterDialogOrigin(screen, c.dialog, c.parent ? &c.parentOrigin : nullptr, c.parentClient);
        EXPECT_EQ(p.x, c.expected.x) << c.label;
        EXPECT_EQ(p.y, c.expected.y) << c.label;
    }
}

TEST(SelectStandardPalette, SelectsTheStandardEntries)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    SelectStandardPalette(dc);
    auto palette = static_cast<HPALETTE>(GetCurrentObject(dc, OBJ_PAL));
    ASSERT_NE(palette, GetStockObject(DEFAULT_PALETTE));
    // Called without a buffer, GetPaletteEntries returns the number of entries.
    ASSERT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 236u);
    PALETTEENTRY entries[236];
    ASSERT_EQ(GetPaletteEntries(palette, 0, 236, entries), 236u);

    struct Entry {
        int index;
        BYTE r, g, b;
    };
    // The entries up to 199 fit a cube of 5 reds, 8 greens and 5 blues, indexed as red * 40 +
    // green * 5 + blue: 40 is the second red, 5 the second green, 4 the last blue, 199 the last of
    // all three. The sampled greys fit 7 + 8 * (index - 200), so 215 gives 127.
    const Entry expected[] = {{0, 0, 0, 0},       {4, 0, 0, 255},       {5, 0, 36, 0},
                              {40, 64, 0, 0},     {199, 255, 252, 255}, {200, 7, 7, 7},
                              {215, 127, 127, 127}, {230, 247, 247, 247}};
    for (const Entry& e : expected) {
        EXPECT_EQ(entries[e.index].peRed, e.r) << e.index;
        EXPECT_EQ(entries[e.index].peGreen, e.g) << e.index;
        EXPECT_EQ(entries[e.index].peBlue, e.b) << e.index;
    }
    // Duplicates collapse in the set, so a size of 236 means that no two entries share a colour.
    std::set<COLORREF> distinct;
    for (const PALETTEENTRY& e : entries) {
        EXPECT_EQ(e.peFlags, 0);
        distinct.insert(RGB(e.peRed, e.peGreen, e.peBlue));
    }
    EXPECT_EQ(distinct.size(), 236u) << "every entry a colour of its own";

    // The palette has to be out of the device context before it is deleted, so the stock palette
    // takes its place first. Afterwards GetObjectType returns 0 for the dead handle.
    SelectPalette(dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
    DeleteDC(dc);
    DeleteStandardPalettes();
    EXPECT_EQ(GetObjectType(palette), 0u) << "the palette was not released";
    SelectStandardPalette(nullptr);  // no device context: nothing to do
}

TEST_F(FilterUnit, CountFilterErrorKeepsCountsPerCode)
{
    // Six calls give a count of five: code 0 is no error, while a positive code such as 7 counts
    // like a negative one.
    for (int32_t code : {-45, -45, 0, -204, -45, 7})
        CountFilterError(0, code);
    EXPECT_EQ(FilterErrorCount(), 5);
    EXPECT_EQ(FilterErrorCountOf(-45), 3);
    EXPECT_EQ(FilterErrorCountOf(-204), 1);
    EXPECT_EQ(FilterErrorCountOf(7), 1);
    EXPECT_EQ(FilterErrorCountOf(0), 0);

    ResetImportProgress();
    EXPECT_EQ(FilterErrorCount(), 0);
    EXPECT_EQ(FilterErrorCountOf(-45), 0);

    // Codes past the kept ones still count.
    for (int32_t code = 1; code <= 40; ++code)
        CountFilterError(0, -code);
    // Codes -1 to -40 plus this repeat make 41 errors. The first 32 distinct codes have counts of
    // their own; -33 to -40 and the second -40 go into the count of the others, 8 + 1 = 9.
    CountFilterError(0, -40);
    EXPECT_EQ(FilterErrorCount(), 41);
    EXPECT_EQ(FilterErrorCountOf(-32), 1);
    EXPECT_EQ(FilterErrorCountOf(-33), 0);
    EXPECT_EQ(FilterErrorCountOfOthers(), 9);
}

TEST(BackgroundColour, ComponentsAreClampedBeforeTheColorRef)
{
    struct Case {
        float component;
        BYTE byte;
    };
    // Scaling is by 255 with rounding, so 0.5 becomes 127.5 and then 128. 300 * 0.003921569 is
    // about 1.18 and must be held at 255, not wrap round in the byte; NaN gives 0.
    const Case cases[] = {{0.0f, 0},   {1.0f, 255},   {0.5f, 128},  {300 * 0.003921569f, 255},
                          {-0.2f, 0},  {0.003921569f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0},
                          {std::numeric_limits<float>::infinity(), 255}};
    for (const Case& c : cases)
        EXPECT_EQ(ColourComponentByte(c.component), c.byte) << c.component;

    ImportOptions options{};
    options.BackGroundRed = 300 * 0.003921569f;
    options.BackGroundGreen = 0.0f;
    options.BackGroundBlue = 0.5f;
    // A COLORREF has red in its lowest byte: blue 0x80, green 0x00 and red 0xFF make 0x008000FF.
    EXPECT_EQ(BackgroundColorRef(options), 0x008000FFu);
}

TEST(OptionTexts, NumbersAndWords)
{
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Reading stops at the first character that does not belong to the number, and text without a
    // leading number gives 0. Values out of range stop at the int32_t limits instead of wrapping.
    const IntCase ints[] = {{"12abc", 12}, {"abc", 0},        {" -7", -7}, {"+5", 5},
                            {"", 0},       {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}};
    for (const IntCase& c : ints)
        EXPECT_EQ(LeadingInteger(c.text), c.value) << c.text;

    struct RealCase {
        const char* text;
        float value;
    };
    // The decimal sign is a point whatever the locale, so ",5" has no leading number and gives 0.
    const RealCase reals[] = {{"1.5x", 1.5f}, {"-0.25", -0.25f}, {"", 0.0f},  {"1e2", 100.0f},
                              {",5", 0.0f},   {" +2.5", 2.5f},   {".5", 0.5f}, {"0.0", 0.0f}};
    for (const RealCase& c : reals)
        EXPECT_FLOAT_EQ(LeadingReal(c.text), c.value) << c.text;

    // The words match exactly, case and trailing blanks included: "on" and "yes " are not true. A
    // text can fail both tests, so a caller must not take "not true" to mean false.
    for (const char* t : {"On", "True", "Yes"})
        EXPECT_TRUE(IsTrueText(t)) << t;
    for (const char* t : {"on", "TRUE", "yes ", "1", ""})
        EXPECT_FALSE(IsTrueText(t)) << t;
    for (const char* t : {"Off", "False", "No"})
        EXPECT_TRUE(IsFalseText(t)) << t;
    for (const char* t : {"off", "0", "None"})
        EXPECT_FALSE(IsFalseText(t)) << t;
}

TEST(OptionValues, ReadFromTheOptionsSubkeyWhichTheFirstReadCreates)
{
    ScopedKey key(UniqueTestKey("values"));
    HKEY made;
    // The filter's key itself has to exist first; a read creates the Options subkey but not the
    // key above it, as the end of this test shows. Creating it here needs write access to
    // HKEY_LOCAL_MACHINE.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(made);
    ASSERT_EQ(SetFilterKey(key.path.c_str()), 0);
    ASSERT_FALSE(KeyExists(key.path + "\\Options"));
    char text[8];
    // Without the subkey: the default, and the subkey is made.
    EXPECT_EQ(ReadOptionValue("Shade", "dflt", text, sizeof text), 0);
    EXPECT_STREQ(text, "dflt");
    EXPECT_TRUE(KeyExists(key.path + "\\Options"));

    ASSERT_TRUE(SetStringValue(key.path + "\\Options", "Shade", "Grey"));
    // Eight characters and the terminator need nine bytes, one more than text has. The read must
    // then give the default and not a cut value.
    ASSERT_TRUE(SetStringValue(key.path + "\\Options", "Long", "eight ch"));
    HKEY options;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, (key.path + "\\Options").c_str(), 0, KEY_SET_VALUE, &options),
              ERROR_SUCCESS);
    // A value that is not a string is treated like an absent one: the default is returned, with
    // result 0.
    DWORD number = 7;
    RegSetValueExA(options, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(options);
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {{"Shade", "Grey"}, {"Absent", "dflt"}, {"Long", "dflt"}, {"Number", "dflt"}};
    for (const Case& c : cases) {
        EXPECT_EQ(ReadOptionValue(c.name, "dflt", text, sizeof text), 0) << c.name;
        EXPECT_STREQ(text, c.expected) << c.name;
    }

    ASSERT_TRUE(DeleteKeyTree(key.path));
    // With the whole key gone the read fails with -1, still fills in the default, and must not
    // bring the key back.
    EXPECT_EQ(ReadOptionValue("Shade", "dflt", text, sizeof text), -1);
    EXPECT_STREQ(text, "dflt");
    EXPECT_FALSE(KeyExists(key.path));
    // This test runs without the fixture, so it lets go of the filter's key itself.
    FreeFilterKey();
}

TEST_F(FilterUnit, ReleasedOptionsAreACopy)
{
    ScopedFile trace(UniqueTempPath(".trc"));
    options.ImpTraceLevel = 1;
    std::strcpy(options.ImpTraceFile, trace.path.c_str());
    options.ExtentX2 = 12.5f;
    ReleaseOptions();
    // Overwriting the struct after the release shows that the filter reads its own copy; the trace
    // call below depends on the copied level and file name as well.
    std::memset(&options, 0xFF, sizeof options);  // the host reuses the memory
    EXPECT_EQ(CurrentOptions()->ImpTraceLevel, 1);
    EXPECT_EQ(std::string(CurrentOptions()->ImpTraceFile), trace.path);
    EXPECT_FLOAT_EQ(CurrentOptions()->ExtentX2, 12.5f);
    TraceText("kept\n");
    EXPECT_EQ(ReadWholeFile(trace.path), "Create log file\r\nkept\n");
    // Clears the 0xFF bytes before TearDown calls ReleaseOptions a second time.
    options = {};
}

TEST_F(FilterUnit, ImpTraceAppendsAndReportsFailure)
{
    ScopedFile trace(UniqueTempPath(".trc"));
    std::strcpy(options.ImpTraceFile, trace.path.c_str());
    // ImpTrace writes even at trace level 0, and the "Create log file" line appears once, when the
    // file is made.
    EXPECT_EQ(ImpTrace("Entering ImportGR\n"), 0);
    EXPECT_EQ(ImpTrace("Leaving ImportGR\n"), 0);
    EXPECT_EQ(ReadWholeFile(trace.path), "Create log file\r\nEntering ImportGR\nLeaving ImportGR\n");

    // TraceText and TraceFormat, unlike ImpTrace, obey the level: this line is absent from the
    // file, the one after the level is set to 1 is there.
    TraceText("not written: level 0\n");
    options.ImpTraceLevel = 1;
    TraceFormat("lpFileSpec->szName = %s\n", "C:\\a.cgm");
    EXPECT_EQ(ReadWholeFile(trace.path),
              "Create log file\r\nEntering ImportGR\nLeaving ImportGR\nlpFileSpec->szName = C:\\a.cgm\n");

    // A file that cannot be created and an empty file name both give -1, so a caller can go on
    // without a trace.
    std::string missingFolder = UniqueTempPath("-none") + "\\x.trc";
    std::strcpy(options.ImpTraceFile, missingFolder.c_str());
    EXPECT_EQ(ImpTrace("lost\n"), -1);
    options.ImpTraceFile[0] = '\0';
    EXPECT_EQ(ImpTrace("lost\n"), -1);
}

namespace {
// The callback is a plain function and cannot capture, so what it records and the percentage at
// which it cancels are globals. Tests reset them before use; -1 matches no reported percentage.
std::vector<int32_t> g_percentages;
int32_t g_cancelAt = -1;
int32_t g_userSeen = 0;

int32_t __cdecl recordPercentage(void* data, const void* first, const void* second, int32_t user)
{
    int32_t percent = *static_cast<int32_t*>(data);
    g_percentages.push_back(percent);
    g_userSeen = user;
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
    // A nonzero return asks the filter to cancel the import.
    return percent == g_cancelAt ? 1 : 0;
}
}

TEST_F(FilterUnit, ProgressStepReportsEachNewPercentageOnce)
{
    ScopedFile file(UniqueTempPath(".cgm"));
    g_translation.stream = openFileOfSize(file.path, 1000);
    options.Display = DisplayNone;
    g_cixCallbacks[CixSlotOfKind(1)] = {recordPercentage, 77};
    g_percentages.clear();
    g_cancelAt = -1;

    // The size must be measured before the first step, since the percentage is the stream position
    // relative to it.
    MeasureCGMFile();
    EXPECT_EQ(g_progress.fileSize, 1000);
    for (long position : {0L, 5L, 10L, 10L, 19L, 500L, 999L, 1000L}) {
        std::fseek(g_translation.stream, position, SEEK_SET);
        EXPECT_EQ(ProgressStep(), 0);
    }
    // Of 1000 bytes, positions 0 and 5 are still at 0 percent, the starting value, and are not
    // reported. Position 10 gives 1; the second 10 and 19 are 1 again and stay silent; 999 is
    // rounded down to 99.
    EXPECT_EQ(g_percentages, (std::vector<int32_t>{1, 50, 99, 100}));
    EXPECT_EQ(g_userSeen, 77);
    EXPECT_EQ(g_progress.pendingCancel, 0);
}

TEST_F(FilterUnit, ProgressCallbackCancelsAndEmptyFilesReportNothing)
{
    ScopedFile file(UniqueTempPath(".cgm"));
    g_translation.stream = openFileOfSize(file.path, 200);
    options.Display = DisplayNone;
    g_cixCallbacks[CixSlotOfKind(1)] = {recordPercentage, 5};
    g_percentages.clear();
    g_cancelAt = 50;
    MeasureCGMFile();
    // 60 of 200 bytes is 30 percent, which the callback accepts; 100 bytes is 50 and makes it
    // return 1, which leaves -3000 as the pending cancel.
    std::fseek(g_translation.stream, 60, SEEK_SET);
    ProgressStep();
    EXPECT_EQ(g_progress.pendingCancel, 0);
    std::fseek(g_translation.stream, 100, SEEK_SET);
    ProgressStep();
    EXPECT_EQ(g_progress.pendingCancel, -3000);

    // Closed here because the next assignment replaces the pointer, and TearDown closes just the
    // stream it finds in the record.
    std::fclose(g_translation.stream);
    ScopedFile empty(UniqueTempPath(".cgm"));
    g_translation.stream = openFileOfSize(empty.path, 0);
    ResetImportProgress();
    g_percentages.clear();
    // With a size of 0 there is no percentage to work out, so the steps must neither divide by it
    // nor call back.
    MeasureCGMFile();
    for (int i = 0; i < 3; ++i)
        ProgressStep();
    EXPECT_TRUE(g_percentages.empty());
    EXPECT_EQ(g_progress.percent, 0);
}

TEST_F(FilterUnit, UnattendedImportShowsNoWindowUnderTheWaitCursor)
{
    struct Case {
        int32_t display;
        int32_t translation;
        int32_t result;
    };
    // A translation's own error code is passed through, but -3000, the cancel code, reaches the
    // caller as 5355.
    const Case cases[] = {{DisplayNone, 0, 0},       {DisplayLog, 0, 0}, {DisplayNone, 5813, 5813},
                          {DisplayNone, -3000, 5355}};
    for (const Case& c : cases) {
        options.Display = c.display;
        // The checks sit inside the scripted translation and would be skipped silently if it were
        // not called, so the flag is tested afterwards.
        bool ran = false;
        g_scriptedTranslation = [&](TranslationRecord* record) {
            ran = true;
            EXPECT_EQ(record, &g_translation);
            // The progress window exists during an unattended import but is hidden, so the list of
            // visible windows is empty while IsWindow holds.
            EXPECT_NE(g_progress.window, nullptr);
            EXPECT_TRUE(IsWindow(g_progress.window));
            EXPECT_TRUE(visibleThreadWindows().empty());
            EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
            EXPECT_EQ(ProgressStep(), 0);
            return c.translation;
        };
        EXPECT_EQ(RunTranslationDialog(), c.result) << c.display << " " << c.translation;
        EXPECT_TRUE(ran);
        // When the dialog has ended, its window handle is cleared and the wait cursor is gone.
        EXPECT_EQ(g_progress.window, nullptr);
        EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    }
}

TEST_F(FilterUnit, ProgressDialogShowsPathAndBarAndCancels)
{
    ScopedFile file(UniqueTempPath(".cgm"));
    g_translation.stream = openFileOfSize(file.path, 1000);
    g_translation.cgmPath = "C:\\Documents and Settings\\user\\Local Settings\\Temp\\lm1A.tmp";
    options.Display = DisplayAll;
    int cancelSeenAt = -1;
    bool checked = false;
    g_scriptedTranslation = [&](TranslationRecord*) -> int32_t {
        MeasureCGMFile();
        // Ten bytes of 1000 are one percent, so each pass moves the bar by one and position 300
        // stands at 30.
        for (int position = 0; position <= 1000; position += 10) {
            std::fseek(g_translation.stream, position, SEEK_SET);
            ProgressStep();
            if (g_progress.pendingCancel) {
                cancelSeenAt = position;
                return ImportCancelCode;
            }
            if (position == 300) {
                HWND dialog = g_progress.window;
                checked = true;
                EXPECT_TRUE(IsWindowVisible(dialog));
                EXPECT_EQ(itemText(dialog, 1002), "C:\\Documents and Settings\\user\\...\\lm1A.tmp");
                EXPECT_EQ(itemText(dialog, 1030), "5.52d2");
                EXPECT_EQ(SendMessageA(GetDlgItem(dialog, 3000), PBM_GETPOS, 0, 0), 30);
                // Posted, not sent: the command waits in the queue until the next step pumps it.
                // So the step at 300 does not see the cancel and the one at 310 does.
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            }
        }
        return 0;
    };
    EXPECT_EQ(RunTranslationDialog(), 5355);
    EXPECT_TRUE(checked);
    // The one message pumped by the next step is the Cancel.
    EXPECT_EQ(cancelSeenAt, 310);
    EXPECT_TRUE(visibleThreadWindows().empty());
}

namespace {
struct Answer {
    bool found = false;
    std::string caption, first, second, text;
};
Answer g_answer;

// "#32770" is the window class Windows gives to dialogs and message boxes. FALSE ends the
// enumeration at the first visible one.
BOOL CALLBACK firstVisibleDialog(HWND window, LPARAM out)
{
    char cls[32] = "";
    GetClassNameA(window, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0 && IsWindowVisible(window)) {
        *reinterpret_cast<HWND*>(out) = window;
        return FALSE;
    }
    return TRUE;
}

HWND findVisibleDialog()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), firstVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Timer callback that stands in for the user. A modal dialog pumps messages, so the timer fires
// inside it; the callback notes what the dialog shows in g_answer and then presses OK. While no
// dialog is visible yet it returns and waits for the next tick.
void CALLBACK answerDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = findVisibleDialog();
    if (!dialog)
        return;
    // Stopped before answering, so that a later tick cannot answer another dialog. The id comes
    // from the callback's argument, as the timer belongs to no window.
    KillTimer(nullptr, timer);
    char caption[128] = "";
    GetWindowTextA(dialog, caption, sizeof caption);
    g_answer.found = true;
    g_answer.caption = caption;
    g_answer.first = itemText(dialog, 1038);
    g_answer.second = itemText(dialog, 1039);
    // A message box keeps its text in static 0xFFFF.
    g_answer.text = itemText(dialog, 0xFFFF);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}
}

TEST_F(FilterUnit, ErrorSummaryIsWantedOnlyWhenAskedFor)
{
    struct Case {
        int errors;
        int32_t display;
        int16_t showErrors;
        bool wanted;
    };
    // The summary needs at least one counted error and ShowErrors set. Even DisplayNone shows it
    // then, but DisplayProgress does not.
    const Case cases[] = {{1, DisplayAll, 1, true},       {1, DisplayNone, 1, true}, {1, DisplayProgress, 1, false},
                          {1, DisplayAll, 0, false},      {0, DisplayAll, 1, false}};
    for (const Case& c : cases) {
        ResetImportProgress();
        for (int i = 0; i < c.errors; ++i)
            CountFilterError(0, -45);
        options.Display = c.display;
        options.ShowErrors = c.showErrors;
        EXPECT_EQ(ErrorSummaryWanted(), c.wanted) << c.errors << " " << c.display << " " << c.showErrors;
    }
}

TEST_F(FilterUnit, ErrorSummaryShowsTheFileAndTheLog)
{
    g_translation.cgmPath = "C:\\maps\\plan.cgm";
    std::strcpy(options.LogFile, "C:\\Lumeno\\lm_errs.log");
    g_answer = {};
    // The timer must run before the modal summary opens; nothing else would close it, and the test
    // would hang.
    SetTimer(nullptr, 0, 50, answerDialog);
    ShowErrorSummary(nullptr);
    ASSERT_TRUE(g_answer.found);
    EXPECT_EQ(g_answer.caption, "Errors");
    EXPECT_EQ(g_answer.first, "C:\\maps\\plan.cgm");
    EXPECT_EQ(g_answer.second, "C:\\Lumeno\\lm_errs.log");
}

TEST_F(FilterUnit, MessageBoxesOfUnattendedImportsGoToTheTrace)
{
    ScopedFile trace(UniqueTempPath(".trc"));
    std::strcpy(options.ImpTraceFile, trace.path.c_str());
    options.ImpTraceLevel = 1;
    struct Case {
        int32_t display;
        int16_t showErrors;
        bool shown;
    };
    // Under DisplayNone and DisplayLog a box is held back unless ShowErrors is set; the other two
    // display modes show it without that.
    const Case cases[] = {{DisplayNone, 0, false}, {DisplayLog, 0, false}, {DisplayNone, 1, true},
                          {DisplayAll, 0, true},   {DisplayProgress, 0, true}};
    for (const Case& c : cases) {
        options.Display = c.display;
        options.ShowErrors = c.showErrors;
        g_answer = {};
        UINT_PTR timer = SetTimer(nullptr, 0, 50, answerDialog);
        int answer = FilterMessageBox(nullptr, "Can't create temporary WMF file",
                                      "CGM IMPORT FILTER -- File Open Error", MB_OK | MB_ICONERROR);
        // When no box appears, answerDialog has not stopped the timer, and it would otherwise go
        // on into the next case.
        KillTimer(nullptr, timer);
        EXPECT_EQ(g_answer.found, c.shown) << c.display << " " << c.showErrors;
        // A box that was not shown answers 0, which differs from each button a user could press.
        EXPECT_EQ(answer, c.shown ? IDOK : 0);
        if (c.shown) {
            EXPECT_EQ(g_answer.text, "Can't create temporary WMF file");
        }
    }
    EXPECT_STREQ(LastUnshownNotice(), "CGM IMPORT FILTER -- File Open Error: Can't create temporary WMF file");
    // Two of the five cases are held back, so the notice is in the trace twice, as caption, colon
    // and text.
    EXPECT_EQ(ReadWholeFile(trace.path), "Create log file\r\n"
                                         "CGM IMPORT FILTER -- File Open Error: Can't create temporary WMF file\n"
                                         "CGM IMPORT FILTER -- File Open Error: Can't create temporary WMF file\n");

    // A progress step with no bar window on an unattended import.
    options.Display = DisplayNone;
    options.ShowErrors = 0;
    DestroyProgressBar();
    // Without a bar window the step fails with -1, and its message is kept as the last unshown
    // notice instead of opening a box nobody would answer.
    EXPECT_EQ(StepProgressBar(40), -1);
    EXPECT_NE(std::strstr(LastUnshownNotice(), "Progress Bar update error"), nullptr);
}

// URL splitting, command texts, float point transforms, global memory,
// window style bits and the status bar.
#include "app_state.h"
#include "browser_utils.h"
#include "system_utils.h"
#include "url_utils.h"
#include "utils_test_ids.h"
#include "window_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Each row compares the five parts of one URL: scheme with its "://", directory with its closing
// slash, file, then query and fragment without '?' and '#'. The last two come in either order, and
// backslashes become slashes in the path but stay as they are in the query.
TEST(SplitUrl, Parts)
{
    struct Case {
        const char* url;
        const char* scheme;
        const char* directory;
        const char* file;
        const char* query;
        const char* fragment;
    } cases[] = {
        {"file://d/e/x.cgm?a=1#pictid(p2)", "file://", "d/e/", "x.cgm", "a=1", "pictid(p2)"},
        {"file.cgm", "", "", "file.cgm", "", ""},
        {"C:\\pics\\a.cgm", "", "C:/pics/", "a.cgm", "", ""},
        {"x.cgm#p?q", "", "", "x.cgm", "q", "p"},
        {"x.cgm?q#p", "", "", "x.cgm", "q", "p"},
        {"http://host/dir/", "http://", "host/dir/", "", "", ""},
        {"http://host/a.cgm#", "http://", "host/", "a.cgm", "", ""},
        {"https://h/p\\q\\r.cgm?s=\\t", "https://", "h/p/q/", "r.cgm", "s=\\t", ""},
        // A scheme only at the start: "://" inside a query or path is not one.
        {"page.htm?u=file://d/x.cgm", "", "", "page.htm", "u=file://d/x.cgm", ""},
        {"dir/a://b.cgm", "", "dir/a://", "b.cgm", "", ""},
        {"a+b.c-d://x", "a+b.c-d://", "", "x", "", ""},
        {"1x://y", "", "1x://", "y", "", ""},
        {"://x", "", "://", "x", "", ""},
    };
    for (const Case& c : cases) {
        // The "?" fillers show that a part expected to be empty was really cleared by the call and
        // not just left alone.
        CString scheme = "?", directory = "?", file = "?", query = "?", fragment = "?";
        ASSERT_EQ(SplitUrl(c.url, scheme, directory, file, query, fragment), 1) << c.url;
        EXPECT_EQ(scheme, c.scheme) << c.url;
        EXPECT_EQ(directory, c.directory) << c.url;
        EXPECT_EQ(file, c.file) << c.url;
        EXPECT_EQ(query, c.query) << c.url;
        EXPECT_EQ(fragment, c.fragment) << c.url;
    }
    CString scheme = "?", directory = "?", file = "?", query = "?", fragment = "?";
    EXPECT_EQ(SplitUrl("", scheme, directory, file, query, fragment), 0);
    EXPECT_EQ(scheme + directory + file + query + fragment, "?????") << "nothing written for an empty URL";
}

TEST(BackslashToSlash, ReportsAChange)
{
    CString a("a\\b\\c");
    EXPECT_TRUE(BackslashToSlash(a));
    EXPECT_EQ(a, "a/b/c");
    // The second call meets "a/b/c", has nothing to replace and so returns false.
    EXPECT_FALSE(BackslashToSlash(a));
}

TEST(LoadCommandText, PartAfterTheLineFeedWithoutAmpersands)
{
    // "bc\nd" still holds a line feed, so the cut isn't made at the last one, and "Fit  fill"
    // keeps both blanks.
    struct Case {
        UINT id;
        const char* text;
    } cases[] = {
        {IDS_ZOOM_IN, "Zoom in"}, {IDS_NO_LINE, "Fit  fill"}, {IDS_TWO_LINES, "bc\nd"}, {IDS_ABSENT, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadCommandText(c.id), c.text) << c.id;
}

// The points are changed in place, and each result needs both old coordinates. The quarter turn
// takes (2.5, -3) to (-3, -2.5); working out y from the new x would give 3.
TEST(TransformPointsF, UsesTheOldCoordinates)
{
    PointF points[] = {{1, 0}, {0, 1}, {2.5f, -3}};
    // A default XFormF is the identity, so the floats must come back exactly.
    TransformPointsF(XFormF(), 3, points);
    EXPECT_EQ(points[2].x, 2.5f);
    EXPECT_EQ(points[2].y, -3.0f);

    XFormF quarter;
    // The angle is in radians, and a positive quarter turn takes (x, y) to (y, -x).
    quarter.SetRotation(3.14159265358979323846 / 2);
    TransformPointsF(quarter, 3, points);
    const float expected[3][2] = {{0, -1}, {1, 0}, {-3, -2.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(points[i].x, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(points[i].y, expected[i][1], 1e-6) << i;
    }
    PointF moved[] = {{1, 2}};
    // The first two arguments weigh x, the next two weigh y and the last two shift the result: (1,
    // 2) becomes (10, 27).
    TransformPointsF(XFormF(2, 1, -1, 3, 10, 20), 1, moved);
    EXPECT_EQ(moved[0].x, 2 * 1 + -1 * 2 + 10);
    EXPECT_EQ(moved[0].y, 1 * 1 + 3 * 2 + 20);
}

TEST(CopyGlobalMemory, CopiesTheBlock)
{
    EXPECT_EQ(CopyGlobalMemory(nullptr), nullptr);
    HGLOBAL source = GlobalAlloc(GMEM_MOVEABLE, 100);
    ASSERT_NE(source, nullptr);
    char* bytes = static_cast<char*>(GlobalLock(source));
    // Multiples of 7 stay distinct over 100 bytes even when cut to a char, so a shifted or short
    // copy can't match.
    for (int i = 0; i < 100; ++i)
        bytes[i] = static_cast<char>(i * 7);
    GlobalUnlock(source);
    HGLOBAL copy = CopyGlobalMemory(source);
    ASSERT_NE(copy, nullptr);
    // A separate block is required; the caller owns it and frees it apart from the source.
    EXPECT_NE(copy, source);
    // GlobalAlloc may round a size up, so only a lower bound can be checked.
    ASSERT_GE(GlobalSize(copy), 100u);
    EXPECT_EQ(std::memcmp(GlobalLock(copy), GlobalLock(source), 100), 0);
    GlobalUnlock(copy);
    GlobalUnlock(source);
    GlobalFree(copy);
    GlobalFree(source);
}

TEST(GetLastErrorText, SystemMessage)
{
    // Set right before the call, since other API calls in between could replace the thread's last
    // error.
    SetLastError(ERROR_FILE_NOT_FOUND);
    CString text = GetLastErrorText();
    char expected[512] = {};
    // Windows supplies the expected text for the same code, which keeps the test independent of
    // the system's language.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), expected, sizeof expected, nullptr);
    // Were both texts empty, the comparison below would pass; this rules that out.
    EXPECT_FALSE(text.IsEmpty());
    EXPECT_EQ(text, expected);
}

// The version is laid out as GetVersion returns it: major in the low byte, minor in the next, top
// bit clear on NT. versionWord swaps the two bytes so that versions order as numbers: 0x0A280105
// ends in 0x0105 and gives 0x0501.
TEST(OsVersion, FlagsFromTheVersionWord)
{
    struct Case {
        DWORD version;
        OsVersion flags;  // win32s, notNt, 4+, before 4, nt, word
    } cases[] = {
        {0x0A280105, {0, 0, 1, 0, 1, 0x0501}},  // NT 5.1
        {0x23F00206, {0, 0, 1, 0, 1, 0x0602}},  // NT 6.2
        {0xC0000A04, {0, 1, 1, 0, 0, 0x040A}},  // 4.10, not NT
        {0x80000A03, {1, 1, 0, 1, 0, 0x030A}},  // 3.10, not NT: Win32s
        {0x00003303, {0, 0, 0, 1, 1, 0x0333}},  // NT 3.51
    };
    for (const Case& c : cases) {
        OsVersion v = OsVersionFrom(c.version);
        // Comparing bytes covers all flags at once; any padding in OsVersion would be compared
        // too.
        EXPECT_EQ(std::memcmp(&v, &c.flags, sizeof v), 0)
            << std::hex << c.version << ": " << v.win32s << v.notNt << v.version4OrLater << v.beforeVersion4 << v.nt
            << " " << v.versionWord;
    }
}

TEST(StripDocumentPlaceholder, Cuts)
{
    // Text before the placeholder stays, its trailing blank included. With both forms present,
    // only the quoted one at the end goes and the bare %1 before it remains.
    struct Case {
        const char* command;
        const char* result;
    } cases[] = {
        {"\"C:\\b\\browser.exe\" \"%1\"", "\"C:\\b\\browser.exe\" "},
        {"C:\\b\\browser.exe %1", "C:\\b\\browser.exe "},
        {"browser.exe -nohome", "browser.exe -nohome"},
        {"b.exe %1 \"%1\"", "b.exe %1 "},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StripDocumentPlaceholder(c.command), c.result) << c.command;
}

TEST(RegGetDefaultValue, MissingKeyLeavesTheBuffer)
{
    char buffer[261] = "unchanged";
    EXPECT_EQ(RegGetDefaultValue(HKEY_CURRENT_USER, "Software\\No\\Such\\Key\\Here", buffer), ERROR_FILE_NOT_FOUND);
    EXPECT_STREQ(buffer, "unchanged");
    // The buffer still holds "unchanged" here, so the empty text afterwards must have been written
    // by this call.
    EXPECT_EQ(RegGetDefaultValue(HKEY_CURRENT_USER, "Software", buffer), ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "") << "a key without a default value reads as the empty text";
}

// Builds three hidden nested windows for each test: main holds inner, and inner holds status. The
// extra level means that a search of main's direct children alone would miss the status bar.
class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = CreateWindowExA(0, "STATIC", "main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                               nullptr);
        ASSERT_NE(main, nullptr);
        // For a child window the menu argument carries its id.
        inner = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, main, reinterpret_cast<HMENU>(7), nullptr,
                                nullptr);
        status = CreateWindowExA(0, "STATIC", "old", WS_CHILD, 0, 0, 10, 10, inner,
                                 reinterpret_cast<HMENU>(kStatusBarId), nullptr, nullptr);
        // A child can't be created without a parent, so this also covers a failure to create
        // inner.
        ASSERT_NE(status, nullptr);
    }
    void TearDown() override
    {
        // Unregistered before it is destroyed, so that no later test finds a dead main window; its
        // children go with it.
        AfxSetMainWnd(nullptr);
        DestroyWindow(main);
    }
    std::string StatusText() const
    {
        char text[64] = {};
        GetWindowTextA(status, text, sizeof text);
        return text;
    }
    HWND main = nullptr;
    HWND inner = nullptr;
    HWND status = nullptr;
};

TEST_F(Windows, ModifyWindowLong)
{
    DWORD style = static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE));
    ASSERT_TRUE(style & WS_THICKFRAME);
    // The frame bit is already set, so nothing changes and the result is false.
    EXPECT_FALSE(ModifyWindowLong(main, GWL_STYLE, 0, WS_THICKFRAME, SWP_FRAMECHANGED));
    // The third argument lists the bits to remove, the fourth the bits to add.
    EXPECT_TRUE(ModifyWindowLong(main, GWL_STYLE, WS_THICKFRAME, WS_VSCROLL, SWP_FRAMECHANGED));
    DWORD now = static_cast<DWORD>(GetWindowLongA(main, GWL_STYLE));
    EXPECT_EQ(now & WS_THICKFRAME, 0u);
    EXPECT_EQ(now & WS_VSCROLL, static_cast<DWORD>(WS_VSCROLL));
    EXPECT_TRUE(ModifyWindowLong(main, GWL_EXSTYLE, 0, WS_EX_CLIENTEDGE, 0));
    EXPECT_TRUE(GetWindowLongA(main, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
}

// SetUp doesn't register main, so the first call has nowhere to write. Once main is registered,
// the bar is found by its id two levels down.
TEST_F(Windows, StatusTextGoesToTheDescendantStatusBar)
{
    SetStatusText("ignored");
    EXPECT_EQ(StatusText(), "old") << "no main window: nothing happens";
    AfxSetMainWnd(main);
    SetStatusText("Loading a.cgm");
    EXPECT_EQ(StatusText(), "Loading a.cgm");
    SetStatusTextById(IDS_STATUS);
    EXPECT_EQ(StatusText(), "Ready");
}

}  // namespace

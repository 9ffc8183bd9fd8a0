// The about box under the X server: the version resource of a module, the
// box's size and button, and the texts painted onto the picture at their
// places, read back from the window's pixels.
#include "dlg_about.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The box with its module path overridden, so the version texts come from a chosen test module
// instead of the running program.
class AboutOf : public CDlgAbout {
public:
    explicit AboutOf(const char* module) : CDlgAbout(nullptr), m_module(module) {}

protected:
    CString GetVersionModulePath() const override { return m_module; }

private:
    CString m_module;
};

std::string Module(const char* name)
{
    return std::string(ABOUT_MODULE_DIR) + "/" + name;
}

// 32-bit pixels of a width x height area.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<DWORD> bits;
    COLORREF At(int x, int y) const
    {
        // Rows lie top to bottom without padding. A DIB pixel holds red in bits 16 to 23, while a
        // COLORREF holds it in the low byte, so the channels are swapped: 0x00FF0000 becomes
        // RGB(255, 0, 0).
        DWORD p = bits[static_cast<size_t>(y) * width + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
};

// Copies the source area into a DIB section and reads it out.
Pixels Capture(HDC source, int width, int height)
{
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // The negative height makes the section top-down, so the first row in memory is the top one,
    // as At expects.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // GDI may batch drawing; the flush completes the blit before the bits are read directly.
    GdiFlush();
    const auto* words = static_cast<const DWORD*>(bits);
    pixels.bits.assign(words, words + static_cast<size_t>(width) * height);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(dib);
    return pixels;
}

// The picture as the box should show it, drawn here from a fresh copy.
Pixels Expected(const std::string& description, const std::string& version, const std::string& red)
{
    // No font is selected below, so the texts come out in a new DC's default font, and a box
    // painting with another one would differ.
    CBitmapEx picture;
    EXPECT_NE(picture.LoadDibResource(kAboutPicture), 0);
    BITMAP info = {};
    GetObjectA(picture.GetSafeHandle(), sizeof info, &info);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, picture.GetSafeHandle());
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, RGB(0, 0, 0));
    TextOutA(memory, 212, 56, description.c_str(), static_cast<int>(description.size()));
    TextOutA(memory, 212, 70, version.c_str(), static_cast<int>(version.size()));
    if (!red.empty()) {
        SetTextColor(memory, RGB(255, 0, 0));
        TextOutA(memory, 212, 100, red.c_str(), static_cast<int>(red.size()));
    }
    Pixels pixels = Capture(memory, info.bmWidth, info.bmHeight);
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

Pixels Shown(HWND window, SIZE picture)
{
    // The repaint runs before RedrawWindow returns, so the capture below does not read an outdated
    // window.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    HDC dc = GetDC(window);
    Pixels pixels = Capture(dc, picture.cx, picture.cy);
    ReleaseDC(window, dc);
    return pixels;
}

// Pixels that differ, ignoring the unused byte; every one when the sizes differ.
size_t Differing(const Pixels& a, const Pixels& b)
{
    if (a.bits.size() != b.bits.size())
        return a.bits.size() + b.bits.size();
    size_t count = 0;
    for (size_t i = 0; i < a.bits.size(); ++i)
        count += (a.bits[i] & 0xFFFFFF) != (b.bits[i] & 0xFFFFFF);
    return count;
}

// Pixels of one colour in a band of the picture right of x 212.
int CountIn(const Pixels& pixels, int top, int bottom, COLORREF colour)
{
    // The bottom row is excluded, so the bands 56 to 70 and 70 to 84 share no row, and rows below
    // the picture are skipped.
    int count = 0;
    for (int y = top; y < bottom && y < pixels.height; ++y)
        for (int x = 212; x < pixels.width; ++x)
            count += pixels.At(x, y) == colour;
    return count;
}

// One module and what the box should read from it; red tells whether the special build text is
// also expected on the picture.
struct AboutRow {
    const char* module;  // null: the test program itself
    const char* shortVersion;
    const char* fullVersion;
    const char* specialBuild;
    bool red;
};

TEST(CDlgAbout, PaintsTheVersionTextsAtTheirPlaces)
{
    // "Beta 2" is expected in red but "beta 3" is not, though both are read back: upper and lower
    // case matter. Where the versions are empty, the expected line keeps its fixed parts, "Version
    // " followed by " ()".
    const AboutRow rows[] = {
        {"version_release.dll", "3.2", "3.2.0.2", "", false},
        {"version_beta.dll", "3.2", "3.2.0.2", "Beta 2", true},
        {"version_lower.dll", "3.2", "3.2.0.2", "beta 3", false},
        {"version_none.dll", "", "", "", false},
        {nullptr, "4.17", "4.17.3.65535", "Beta for the tests", true},
    };
    for (const AboutRow& row : rows) {
        SCOPED_TRACE(row.module ? row.module : "own module");
        std::string path = row.module ? Module(row.module) : std::string();
        AboutOf withModule(path.c_str());
        CDlgAbout own(nullptr);
        // Both objects exist in each round, but only the one chosen here gets a window; own keeps
        // the unmodified path lookup.
        CDlgAbout& dialog = row.module ? static_cast<CDlgAbout&>(withModule) : own;
        ASSERT_TRUE(dialog.Create());
        HWND window = dialog.GetSafeHwnd();
        ShowWindow(window, SW_SHOWNOACTIVATE);
        EXPECT_EQ(dialog.GetDescription(), "ActiveX Control");
        EXPECT_EQ(dialog.GetShortVersion(), row.shortVersion);
        EXPECT_EQ(dialog.GetFullVersion(), row.fullVersion);
        EXPECT_EQ(dialog.GetSpecialBuild(), row.specialBuild);
        std::string line = std::string("Version ") + row.shortVersion + " (" + row.fullVersion + ")";
        EXPECT_EQ(dialog.GetVersionLine(), line.c_str());

        SIZE picture = dialog.GetPictureSize();
        ASSERT_GT(picture.cx, 300);
        Pixels shown = Shown(window, picture);
        Pixels expected = Expected("ActiveX Control", line, row.red ? row.specialBuild : "");
        EXPECT_EQ(Differing(shown, expected), 0u) << "the window shows the picture with the texts";
        // The counts guard against both images lacking the texts, which the comparison alone would
        // pass.
        EXPECT_GT(CountIn(shown, 56, 70, RGB(0, 0, 0)), 20) << "the description";
        EXPECT_GT(CountIn(shown, 70, 84, RGB(0, 0, 0)), 20) << "the version line";
        int red = CountIn(shown, 100, 116, RGB(255, 0, 0));
        if (row.red)
            EXPECT_GT(red, 10);
        else
            EXPECT_EQ(red, 0);
        // Later paints show the same image: the texts do not thicken.
        Shown(window, picture);
        EXPECT_EQ(Differing(Shown(window, picture), shown), 0u) << "a repaint";
        dialog.DestroyWindow();
    }
}

TEST(CDlgAbout, SizesItselfAroundThePictureAndTheButton)
{
    CDlgAbout dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    HWND window = dialog.GetSafeHwnd();
    SIZE picture = dialog.GetPictureSize();
    RECT bounds, button;
    GetWindowRect(window, &bounds);
    HWND ok = dialog.GetDlgItem(IDOK);
    GetWindowRect(ok, &button);
    int buttonWidth = button.right - button.left;
    int buttonHeight = button.bottom - button.top;
    // The outer size adds a frame on both sides plus 1: with a frame of 3, a picture 400 wide
    // makes a window 407 wide. The 16 in the height covers the gap of 8 above the button, checked
    // below, and the room under it.
    EXPECT_EQ(bounds.right - bounds.left, picture.cx + 2 * GetSystemMetrics(SM_CXDLGFRAME) + 1);
    EXPECT_EQ(bounds.bottom - bounds.top, picture.cy + 2 * GetSystemMetrics(SM_CYDLGFRAME) + 1 +
                                              GetSystemMetrics(SM_CYCAPTION) + buttonHeight + 16);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button), 2);
    // Centring goes by the outer width: a window 407 wide and a button 75 wide put it at (407 -
    // 75) / 2 = 166.
    EXPECT_EQ(button.left, (bounds.right - bounds.left - buttonWidth) / 2);
    EXPECT_EQ(button.top, picture.cy + 8);
    char caption[32] = {};
    GetWindowTextA(window, caption, sizeof caption);
    EXPECT_STREQ(caption, "About Box");
    dialog.DestroyWindow();
}

// Presses OK for the modal test. On activation wParam is the window's handle, and the command is
// posted rather than sent, so it waits in the queue until the dialog's message loop fetches it.
LRESULT CALLBACK PressOk(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE)
        PostMessageA(reinterpret_cast<HWND>(wParam), WM_COMMAND, IDOK, 0);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(CDlgAbout, RunsModallyUntilOk)
{
    CDlgAbout dialog(nullptr);
    // The hook is set before DoModal, which blocks until the box closes, and covers this thread
    // alone.
    HHOOK hook = SetWindowsHookExA(WH_CBT, PressOk, nullptr, GetCurrentThreadId());
    INT_PTR result = dialog.DoModal();
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(result, IDOK);
}

}  // namespace

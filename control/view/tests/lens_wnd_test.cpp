// The lens window over the hosted view: the picture around the point it is
// shown at, twice as large, and nothing drawn without a document.
#include "view_harness.h"

#include "view/lens_wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const char kBike[] = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const int kWidth = 400;
const int kHeight = 300;
const COLORREF kWhite = RGB(255, 255, 255);

// Copies what the window's client area shows at the moment of the call, without asking it to
// repaint. The canvas must be at least as large as the client area to hold all of it.
void GrabClient(HWND window, DibCanvas& canvas)
{
    RECT client;
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    BitBlt(canvas.dc(), 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    ReleaseDC(window, dc);
}

// The point of the view with the most drawn pixels around it.
POINT BusiestPoint(const DibCanvas& view, int reach)
{
    POINT best = {kWidth / 2, kHeight / 2};
    // Starting below zero lets the first candidate win even when the view is blank. On a tie the
    // earlier point stays.
    int most = -1;
    // The margin keeps the whole square around a candidate inside the view, with two pixels to
    // spare. Steps of ten keep the number of counted squares low.
    for (int y = reach + 2; y < kHeight - reach - 2; y += 10)
        for (int x = reach + 2; x < kWidth - reach - 2; x += 10) {
            const RECT around = {x - reach, y - reach, x + reach, y + reach};
            // Drawn means not white: for a reach of 10 the square holds 400 pixels, and 390 white
            // ones leave 10 drawn.
            const int drawn = (2 * reach) * (2 * reach) - view.Count(around, kWhite);
            if (drawn > most) {
                most = drawn;
                best = {x, y};
            }
        }
    return best;
}

// Of the view's drawn pixels within `reach` of the point, the share whose
// colour the lens shows `scale` times as far from its centre (within a pixel).
double Matching(const DibCanvas& view, POINT point, const DibCanvas& lens, int side, int scale, int reach)
{
    int drawn = 0;
    int matched = 0;
    const int centre = side / 2;
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const COLORREF colour = view.At(point.x + dx, point.y + dy);
            if (colour == kWhite)
                continue;
            // With a side of 100 and a scale of 2, a view pixel 10 right of the point is looked
            // for at 50 + 20 = 70 in the lens; at scale 1 it would be at 60.
            const int lx = centre + scale * dx;
            const int ly = centre + scale * dy;
            // Pixels landing on the lens's outermost row or column count neither way, which also
            // keeps the 3 x 3 search below inside the canvas.
            if (lx < 1 || ly < 1 || lx >= side - 1 || ly >= side - 1)
                continue;
            ++drawn;
            bool found = false;
            for (int ny = -1; ny <= 1 && !found; ++ny)
                for (int nx = -1; nx <= 1 && !found; ++nx)
                    found = lens.At(lx + nx, ly + ny) == colour;
            matched += found;
        }
    // Nothing drawn gives 0, so an empty picture fails the test's lower bound instead of dividing
    // by zero.
    return drawn ? double(matched) / drawn : 0.0;
}

TEST(LensWnd, ShowsThePointMagnified)
{
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    h.View().SetZoomAroundCenter(1.5f);
    h.Repaint(true);
    DibCanvas view(kWidth, kHeight, 0xFF);
    h.Render(view);

    CLmMagnWnd lens;
    ASSERT_TRUE(lens.Create(&h.View()));
    EXPECT_EQ(GetDlgCtrlID(lens.m_hWnd), int(CLmMagnWnd::kId));
    EXPECT_FALSE(IsWindowVisible(lens.m_hWnd));
    EXPECT_FLOAT_EQ(lens.GetMagnification(), 2.0f);
    const int side = lens.GetLensSize();
    // At twice the size the lens covers a quarter of its side in each direction from the point.
    // For a side of 200 the reach is 48, and its farthest pixel lands at 100 + 96 = 196, still
    // inside.
    const int reach = side / 4 - 2;
    const POINT point = BusiestPoint(view, reach);
    lens.ShowAt(point);
    EXPECT_TRUE(IsWindowVisible(lens.m_hWnd));
    RECT client;
    GetClientRect(lens.m_hWnd, &client);
    ASSERT_EQ(client.right, side);
    ASSERT_EQ(client.bottom, side);
    RECT placed;
    GetWindowRect(lens.m_hWnd, &placed);
    POINT centre = {(placed.left + placed.right) / 2, (placed.top + placed.bottom) / 2};
    ScreenToClient(h.Window(), &centre);
    EXPECT_LE(std::abs(centre.x - point.x), 1);
    EXPECT_LE(std::abs(centre.y - point.y), 1);

    DibCanvas shown(side, side, 0);
    GrabClient(lens.m_hWnd, shown);
    shown.ClearAlpha();
    EXPECT_GT(side * side - shown.Count({0, 0, side, side}, kWhite), side);
    const double magnified = Matching(view, point, shown, side, 2, reach);
    // The comparison at scale 1 is the control: a lens that merely copied the view unmagnified
    // would match well here, and large areas of one colour raise both shares.
    const double plain = Matching(view, point, shown, side, 1, reach);
    EXPECT_GT(magnified, 0.9) << "plain " << plain;
    EXPECT_LT(plain, magnified - 0.1);

    lens.Hide();
    EXPECT_FALSE(IsWindowVisible(lens.m_hWnd));
}

TEST(LensWnd, WithoutADocumentShowsWhite)
{
    const HWND frame = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                                       GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(frame, nullptr);
    {
        // The inner scope destroys the lens first and the view next, both before the frame window
        // that hosts them.
        CLmViewCgm view;
        ASSERT_TRUE(view.Create(frame, {0, 0, kWidth, kHeight}, WS_CHILD | WS_VISIBLE, 1));
        CLmMagnWnd lens;
        ASSERT_TRUE(lens.Create(&view));
        lens.ShowAt({200, 150});
        const int side = lens.GetLensSize();
        // The canvas starts out black, so every white pixel counted below was copied from the
        // lens.
        DibCanvas shown(side, side, 0);
        GrabClient(lens.m_hWnd, shown);
        shown.ClearAlpha();
        EXPECT_EQ(shown.Count({0, 0, side, side}, kWhite), side * side);
    }
    DestroyWindow(frame);
}

}  // namespace

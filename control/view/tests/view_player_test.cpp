// The CGM view's playback on metafiles recorded here: a structure's own
// transform moves only its drawing, by the transform conjugated with the map
// from VDC onto the metafile; a transform without an inverse leaves the
// drawing where it is; each window origin sets the map's offset anew.
#include "view/view_player.h"

#include "playback_support.h"

#include "document/aps.h"
#include "document/pic.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const int kWidth = 200;
const int kHeight = 120;
const RECT kBounds = {0, 0, kWidth, kHeight};
const COLORREF kBlack = RGB(0, 0, 0);

struct Metafile {
    HENHMETAFILE handle;
    ~Metafile() { DeleteEnhMetaFile(handle); }
};

void Comment(HDC dc, const std::string& text)
{
    GdiComment(dc, static_cast<UINT>(text.size()), reinterpret_cast<const BYTE*>(text.data()));
}

void Black(HDC dc, int left, int top)
{
    RECT r = {left, top, left + 20, top + 20};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// A white area over the bounds, so playback onto them is one to one; the
// structure "s" holds a black square at (20, 20), a second one at (100, 20)
// follows it.
HENHMETAFILE Scene()
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, kWidth + 1, kHeight + 1);
    SelectObject(dc, pen);
    Comment(dc, "BegAps_s");
    Comment(dc, "BegApsBody_s");
    Black(dc, 20, 20);
    Comment(dc, "EndAps_s");
    Black(dc, 100, 20);
    return CloseEnhMetaFile(dc);
}

struct OnePicture {
    OnePicture()
    {
        aps = new CLmAps;
        aps->SetId("s");
        aps->SetType("grobject");
        picture.BeginAps(aps);
        picture.EndAps();
    }
    CLmPic picture;
    CLmAps* aps;
};

TEST(ViewPlayer, OwnTransformMovesOnlyItsStructure)
{
    struct Case {
        const char* name;
        XFormF own;
        int movedBy;
    } cases[] = {
        // 10 VDC units through a map that doubles: 20 metafile units.
        {"moved", XFormF(1, 0, 0, 1, 10, 0), 20},
        {"identity", XFormF(), 0},
        {"no inverse", XFormF(0, 0, 0, 0, 10, 0), 0},
    };
    for (const Case& c : cases) {
        Metafile metafile{Scene()};
        OnePicture p;
        p.aps->m_transform = c.own;
        ViewPlayer player(p.picture, XFormF(2, 0, 0, 2, 0, 0));
        DibCanvas canvas(kWidth, kHeight, 0xFF);
        ASSERT_TRUE(player.Play(canvas.dc(), metafile.handle, kBounds)) << c.name;
        const int x = 20 + c.movedBy;
        EXPECT_EQ(canvas.At(x + 2, 30), kBlack) << c.name;
        EXPECT_EQ(canvas.At(x + 17, 30), kBlack) << c.name;
        EXPECT_NE(canvas.At(x - 3, 30), kBlack) << c.name;
        EXPECT_NE(canvas.At(x + 23, 30), kBlack) << c.name;
        // What follows the structure stays.
        EXPECT_EQ(canvas.At(102, 30), kBlack) << c.name;
        EXPECT_EQ(canvas.At(117, 30), kBlack) << c.name;
        EXPECT_NE(canvas.At(97, 30), kBlack) << c.name;
        EXPECT_NE(canvas.At(123, 30), kBlack) << c.name;
    }
}

TEST(ViewPlayer, EachWindowOriginSetsTheOffsetAnew)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    SetWindowOrgEx(dc, 10, 5, nullptr);
    SetWindowOrgEx(dc, 30, 7, nullptr);
    Metafile metafile{CloseEnhMetaFile(dc)};
    OnePicture p;
    ViewPlayer player(p.picture, XFormF(2, 0, 0, 2, 100, 200));
    DibCanvas canvas(kWidth, kHeight, 0xFF);
    ASSERT_TRUE(player.Play(canvas.dc(), metafile.handle, kBounds));
    EXPECT_FLOAT_EQ(player.Map().eDx, 130);
    EXPECT_FLOAT_EQ(player.Map().eDy, 207);
    EXPECT_FLOAT_EQ(player.Map().eM11, 2);
}

// A metafile drawn in y-up logical units, as an inserted window makes them
// (the window extent's height negative): a move upwards in VDC, where the
// map M turns y over onto the device, goes up on the device too.
TEST(ViewPlayer, AMoveFollowsTheMetafilesOwnWindow)
{
    HDC dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
    Rectangle(dc, 0, 0, kWidth + 1, kHeight + 1);
    SelectObject(dc, pen);
    SetMapMode(dc, MM_ANISOTROPIC);
    SetWindowOrgEx(dc, 0, kHeight, nullptr);
    SetWindowExtEx(dc, kWidth, -kHeight, nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetViewportExtEx(dc, kWidth, kHeight, nullptr);
    Comment(dc, "BegAps_s");
    Comment(dc, "BegApsBody_s");
    // Logical y 80 to 100: device rows 20 to 40.
    RECT square = {20, 80, 40, 100};
    FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    Comment(dc, "EndAps_s");
    Metafile metafile{CloseEnhMetaFile(dc)};
    OnePicture p;
    p.aps->m_transform = XFormF(1, 0, 0, 1, 0, 15);
    ViewPlayer player(p.picture, XFormF(1, 0, 0, -1, 0, kHeight));
    DibCanvas canvas(kWidth, kHeight, 0xFF);
    ASSERT_TRUE(player.Play(canvas.dc(), metafile.handle, kBounds));
    // Up by 15: device rows 5 to 25.
    EXPECT_EQ(canvas.At(30, 7), kBlack);
    EXPECT_EQ(canvas.At(30, 22), kBlack);
    EXPECT_NE(canvas.At(30, 28), kBlack);
    EXPECT_NE(canvas.At(30, 37), kBlack);
}

}  // namespace

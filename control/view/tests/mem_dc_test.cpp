// The off-screen image: the reference mapping it mirrors, copies in device
// units, the strips it leaves bare, and the lens, read back as pixels from
// DIB sections and from a window on the X server.
#include "view/lens_view.h"
#include "view/mem_dc.h"

#include "dc.h"
#include "gdi_object.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Draws known rectangles into off-screen images, copies them to a target and compares single
// pixels with exact colours. The plain copy tests use DibTarget for both reference and target, so
// pixels come straight from memory. The lens tests need a window: ShowLens makes the image from
// the window's mapping, draws the picture, turns the lens on with a PictureView as its renderer
// and copies the result. Shoot then takes a snapshot into m_shot, so a later BlitTo shows up in
// the probes after another Shoot.
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);

// A memory context with a top-down 32-bit DIB section whose pixels are read
// directly.
class DibTarget : public CDC {
public:
    DibTarget(int width, int height) : m_width(width), m_height(height)
    {
        // At 32 bits a pixel the rows carry no padding, which lets Pixel index the memory as y *
        // width + x.
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        // A negative height makes row 0 the top row; with a positive one Pixel would read the
        // image upside down.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        // GDI allocates the pixel memory along with the bitmap, so m_bits is valid just as long as
        // m_bitmap holds it.
        m_bitmap.Attach(CreateDIBSection(m_hDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
        m_bits = static_cast<uint32_t*>(bits);
        m_previous = SelectObject(m_bitmap.GetSafeHandle());
    }
    // A bitmap cannot be deleted while it is selected into a context. This body runs before
    // m_bitmap is destroyed, so the old bitmap is back in place by then.
    ~DibTarget() override { SelectObject(m_previous); }

    // Does no bounds check: x and y must lie inside the size given to the constructor.
    COLORREF Pixel(int x, int y) const
    {
        // GDI may batch drawing calls; without the flush the memory could still hold the pixels
        // from before them.
        GdiFlush();
        const uint32_t p = m_bits[y * m_width + x];
        // The DIB stores 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so the bytes are taken apart
        // and put together again: 0x00FF0000 in memory becomes RGB(255, 0, 0).
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    void Fill(COLORREF color)
    {
        CBrush brush(color);
        // The rectangle is in logical units, so it matches the bitmap just while the context has
        // its default mapping. The tests therefore call Fill before SetMapping.
        RECT all = {0, 0, m_width, m_height};
        FillRect(m_hDC, &all, brush);
    }
    // Copies the pixels of another context's device area.
    void Grab(HDC source)
    {
        ::BitBlt(m_hDC, 0, 0, m_width, m_height, source, 0, 0, SRCCOPY);
    }

private:
    int m_width;
    int m_height;
    CBitmap m_bitmap;
    uint32_t* m_bits = nullptr;
    HGDIOBJ m_previous = nullptr;
};

// The rectangle goes through the mapping of dc, and FillRect leaves out the right and bottom
// edges.
void FillLogical(HDC dc, const RECT& r, COLORREF color)
{
    CBrush brush(color);
    FillRect(dc, &r, brush);
}

// Afterwards a logical x lands at device (x - windowOrg.x) * viewportExt.cx / windowExt.cx +
// viewportOrg.x, and y likewise. The mode has to come first, as GDI ignores extents set under
// MM_TEXT.
void SetMapping(CDC& dc, POINT windowOrg, SIZE windowExt, POINT viewportOrg, SIZE viewportExt)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(windowExt);
    dc.SetViewportExt(viewportExt);
    dc.SetWindowOrg(windowOrg);
    dc.SetViewportOrg(viewportOrg);
}

TEST(MemDC, ImageMirrorsTheReferenceMapping)
{
    DibTarget reference(200, 150);
    // Two logical units make one pixel: device x = (x - 100) / 2 + 10 and device y = (y - 50) / 2
    // + 20.
    SetMapping(reference, {100, 50}, {1000, 1000}, {10, 20}, {500, 500});
    CMemDC image;
    EXPECT_TRUE(image.IsDirty());
    ASSERT_TRUE(image.Create(&reference, {0, 0, 200, 150}));
    EXPECT_FALSE(image.IsDirty());
    EXPECT_EQ(image.GetImageSize().cx, 200);
    EXPECT_EQ(image.GetImageSize().cy, 150);
    // Logical (140, 90)-(180, 130) lands at device (30, 40)-(50, 60).
    FillLogical(image, {140, 90, 180, 130}, kRed);

    DibTarget target(200, 150);
    target.Fill(kBlue);
    // A mapping unlike the reference's: if the copy went through it, the image's corner would land
    // at (0 - 7) * 3 + 30 = 9 instead of 0.
    SetMapping(target, {7, 7}, {3, 3}, {30, 30}, {9, 9});
    image.BlitTo(&target, 0, 0);
    EXPECT_EQ(target.Pixel(0, 0), kBlack) << "outline";
    EXPECT_EQ(target.Pixel(199, 149), kBlack) << "outline";
    EXPECT_EQ(target.Pixel(1, 1), kWhite);
    // The filled rectangle covers x 30 to 49 and y 40 to 59; the probes sit on both sides of these
    // edges to catch a shift of one pixel.
    EXPECT_EQ(target.Pixel(30, 40), kRed);
    EXPECT_EQ(target.Pixel(49, 59), kRed);
    EXPECT_EQ(target.Pixel(29, 40), kWhite);
    EXPECT_EQ(target.Pixel(50, 59), kWhite);
    EXPECT_EQ(target.Pixel(30, 60), kWhite);
    EXPECT_EQ(target.GetMapMode(), MM_ANISOTROPIC) << "the target's state comes back";
    EXPECT_EQ(target.GetViewportOrg().x, 30);
    EXPECT_EQ(target.GetWindowExt().cx, 3);
    EXPECT_EQ(image.GetViewportOrg().x, 10) << "and the image's";
    EXPECT_EQ(image.GetWindowOrg().x, 100);
}

TEST(MemDC, CopiesGoToDeviceUnitsOfTheTarget)
{
    DibTarget reference(60, 40);
    CMemDC image;
    ASSERT_TRUE(image.Create(&reference, {0, 0, 20, 10}));
    DibTarget target(60, 40);
    target.Fill(kBlue);
    SetMapping(target, {0, 0}, {1, 1}, {25, 25}, {2, 2});
    // The 20 x 10 image should cover x 5 to 24 and y 6 to 15. Taken as logical units, the corner
    // would land at (35, 37).
    image.BlitTo(&target, 5, 6);
    EXPECT_EQ(target.Pixel(4, 6), kBlue);
    EXPECT_EQ(target.Pixel(5, 6), kBlack);
    EXPECT_EQ(target.Pixel(24, 15), kBlack);
    EXPECT_EQ(target.Pixel(25, 15), kBlue);
    EXPECT_EQ(target.Pixel(10, 10), kWhite);
}

TEST(MemDC, NoTargetNoReferenceOrNoSizeCopiesNothing)
{
    DibTarget target(30, 30);
    target.Fill(kBlue);
    CMemDC none;
    // Nothing has been created yet, so there is neither an image nor a reference to fall back on;
    // the calls must simply return.
    none.BlitTo(nullptr, 0, 0);
    none.DrawMagnified(nullptr, 0, 0);
    EXPECT_FALSE(none.Create(nullptr, {0, 0, 10, 10}));
    none.BlitTo(nullptr, 0, 0);

    DibTarget reference(30, 30);
    CMemDC empty;
    // A width of zero makes Create fail even with a valid reference, and the BlitTo that follows
    // must leave the blue target as it is.
    EXPECT_FALSE(empty.Create(&reference, {0, 0, 0, 10}));
    EXPECT_EQ(empty.GetImageSize().cx, 0);
    empty.BlitTo(&target, 0, 0);
    EXPECT_EQ(target.Pixel(0, 0), kBlue);
    EXPECT_EQ(target.Pixel(5, 5), kBlue);

    // The reference serves as target; a new image replaces the old one.
    CMemDC again;
    ASSERT_TRUE(again.Create(&reference, {0, 0, 30, 30}));
    ASSERT_TRUE(again.Create(&reference, {0, 0, 10, 10}));
    reference.Fill(kBlue);
    again.BlitTo(nullptr, 2, 2);
    // The second image is 10 x 10 and covers 2 to 11 from its corner. Had the 30 x 30 one stayed,
    // (12, 12) would be white instead of blue.
    EXPECT_EQ(reference.Pixel(2, 2), kBlack);
    EXPECT_EQ(reference.Pixel(5, 5), kWhite);
    EXPECT_EQ(reference.Pixel(12, 12), kBlue);
}

TEST(MemDC, LensRectangles)
{
    struct Case {
        RECT client;
        POINT centre;
        RECT lens;
        POINT source;
    };
    // In the second row the lens is 160 x 120, two fifths of the client; in the first it is 238 x
    // 171, well below two fifths. The source is one and a half times the centre less half the
    // lens: 500 * 1.5 - 119 = 631 and 400 * 1.5 - 85 = 515. The third row shows that a lens at the
    // client's edge is not clipped, and the last that an empty client gives an empty lens.
    const Case cases[] = {
        {{0, 0, 1000, 800}, {500, 400}, {381, 315, 619, 486}, {631, 515}},
        {{0, 0, 400, 300}, {200, 150}, {120, 90, 280, 210}, {220, 165}},
        {{0, 0, 10, 10}, {0, 0}, {-2, -2, 2, 2}, {-2, -2}},
        {{0, 0, 0, 0}, {5, 5}, {5, 5, 5, 5}, {7, 7}},
    };
    for (const Case& c : cases) {
        const RECT lens = CMemDC::LensRect(c.client, c.centre);
        EXPECT_TRUE(EqualRect(&lens, &c.lens))
            << lens.left << "," << lens.top << "," << lens.right << "," << lens.bottom;
        const POINT source = CMemDC::LensSource(lens);
        EXPECT_EQ(source.x, c.source.x);
        EXPECT_EQ(source.y, c.source.y);
    }
}

// A picture window for the lens: left half red, right half blue from
// logical y 380 down, with a green band at x 530..560; nothing above.
class PictureView : public LensView {
public:
    // The picture rectangle before rotation; the drawing is in the shown
    // coordinates, whose corner is `shown`.
    explicit PictureView(int angle = 0, RECT picture = {0, 0, 1000, 800}, POINT shown = {0, 0}) : m_origin(shown)
    {
        m_geometry.Set(picture, angle);
    }
    bool IsMagnifyMode() const override { return magnify; }
    bool HasDocument() const override { return true; }
    bool HasPicture() const override { return true; }
    bool IsBackgroundEnabled() const override { return true; }
    // The lens tests expect the frame in the inverse of this grey, 255 - 200 = 55 in each channel.
    COLORREF GetPictureBackground() const override { return RGB(200, 200, 200); }
    const PictureGeometry& GetPictureGeometry() const override { return m_geometry; }
    // Draws the same logical coordinates as the plain image, so the magnification has to come from
    // the mapping already set on dc. The counter lets the tests tell a fresh rendering from a
    // reused one.
    void RenderMagnified(CDC& dc) override
    {
        ++renders;
        Draw(dc, m_origin);
    }
    // The band is filled last because it lies on top of the blue half. The empty part above y 380
    // shows which background was used: white in the image, grey in the lens.
    static void Draw(HDC dc, POINT origin = {0, 0})
    {
        const int x = origin.x, y = origin.y;
        FillLogical(dc, {x, y + 380, x + 500, y + 800}, kRed);
        FillLogical(dc, {x + 500, y + 380, x + 1000, y + 800}, kBlue);
        FillLogical(dc, {x + 530, y + 380, x + 560, y + 800}, kGreen);
    }

    bool magnify = true;
    int renders = 0;

private:
    POINT m_origin;
    PictureGeometry m_geometry;
};

// A borderless window of 1000 x 800 client pixels on the X server.
class PictureWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "MemDCTestWindow";
        // The result is not checked: the class stays registered for the process, so from the
        // second test on this call fails and the existing class is used.
        RegisterClassA(&wc);
        // Without a border the client area equals the window's size, and being topmost keeps
        // ordinary windows from covering the pixels that are read back.
        m_window = CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 800,
                                   nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(m_window, nullptr);
        UpdateWindow(m_window);
        MSG msg;
        // Pending paint and erase messages are handled now, so that they cannot wipe what a test
        // draws later.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        RECT client;
        GetClientRect(m_window, &client);
        ASSERT_EQ(client.right, 1000);
        ASSERT_EQ(client.bottom, 800);
        ASSERT_TRUE(m_dc.Attach(GetDC(m_window)));
        // The view's mapping: the picture rectangle onto the client, 1:1.
        SetMapping(m_dc, {0, 0}, {1000, 800}, {0, 0}, {1000, 800});
    }
    void TearDown() override
    {
        // A context from GetDC goes back through ReleaseDC while its window still exists. Detach
        // takes it out of m_dc first, so that m_dc no longer owns it.
        ReleaseDC(m_window, m_dc.Detach());
        DestroyWindow(m_window);
    }
    // The picture drawn into a new image of the whole client, copied with a
    // fresh lens at the client's centre; false when the image is not made.
    bool ShowLens(CMemDC& image, PictureView& view, POINT shown = {0, 0})
    {
        if (!image.Create(&m_dc, {0, 0, 1000, 800}))
            return false;
        // The image mirrors the mapping m_dc had at Create, so the picture is drawn in the
        // window's logical coordinates. A test that changes the mapping must do so before calling
        // ShowLens.
        PictureView::Draw(image, shown);
        image.SetMagnifier(true, 500, 400, &view);
        image.SetLensDirty();
        image.BlitTo(&m_dc, 0, 0);
        return true;
    }
    // The window's pixels into m_shot, read in device units whatever the
    // mapping.
    void Shoot()
    {
        // The saved state brings the view's mapping back for the next copy. Switching to MM_TEXT
        // does not reset the origins, so both are cleared as well; with a window origin of (100,
        // 50) the grab would otherwise start outside the window.
        m_dc.SaveDC();
        m_dc.SetMapMode(MM_TEXT);
        m_dc.SetWindowOrg({0, 0});
        m_dc.SetViewportOrg({0, 0});
        m_shot.Grab(m_dc);
        m_dc.RestoreDC(-1);
    }

    HWND m_window = nullptr;
    CDC m_dc;
    DibTarget m_shot{1000, 800};
};

TEST_F(PictureWindow, LensShowsThePointUnderTheMouseMagnified)
{
    PictureView view;
    CMemDC image;
    ASSERT_TRUE(ShowLens(image, view));
    ASSERT_EQ(view.renders, 1);
    // One and a half times the 1000 x 800 client.
    EXPECT_EQ(image.GetLensSize().cx, 1500);
    EXPECT_EQ(image.GetLensSize().cy, 1200);

    Shoot();
    const COLORREF grey = RGB(200, 200, 200), outline = RGB(55, 55, 55);
    struct Probe {
        int x, y;
        COLORREF color;
        const char* what;
    };
    // Inside the lens, device x shows picture 500 + (x - 500) / 1.5, so 550 shows 533.3, and the
    // band from 530 to 560 appears from 545 to 590. The frame probes are the outermost pixels of
    // the rectangle 381, 315, 619, 486.
    const Probe probes[] = {
        {550, 390, kGreen, "lens: 550 shows picture 533.3, the band"},
        {570, 400, kGreen, "lens: 570 shows picture 546.7"},
        {595, 400, kBlue, "lens: 595 shows picture 563.3"},
        {540, 400, kBlue, "lens: 540 shows picture 526.7"},
        {499, 400, kRed, "lens: left of the centre"},
        {502, 400, kBlue, "lens: right of the centre"},
        {450, 330, grey, "lens: picture y 353 is empty, the lens background"},
        {450, 381, kRed, "lens: picture y 387"},
        {381, 400, outline, "frame, left"},
        {618, 400, outline, "frame, right"},
        {500, 315, outline, "frame, top"},
        {500, 485, outline, "frame, bottom"},
        {380, 400, kRed, "image left of the lens"},
        {619, 400, kBlue, "image right of the lens"},
        {570, 600, kBlue, "image below the lens: no magnification"},
        {545, 600, kGreen, "image band"},
        {545, 300, kWhite, "image above the picture"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(m_shot.Pixel(p.x, p.y), p.color) << p.what << " at " << p.x << "," << p.y;

    // Moving the lens copies the same lens image again.
    image.SetMagnifier(true, 520, 500, nullptr);
    image.BlitTo(&m_dc, 0, 0);
    EXPECT_EQ(view.renders, 1);
    Shoot();
    EXPECT_EQ(m_shot.Pixel(575, 500), kGreen) << "picture 556.7 under the moved lens";
    EXPECT_EQ(m_shot.Pixel(570, 400), kBlue) << "the old lens place shows the image";

    // Leaving the magnify-area mode drops the lens at the next copy.
    view.magnify = false;
    // The image still asks the view handed over in ShowLens, although the move passed a null one.
    image.BlitTo(&m_dc, 0, 0);
    EXPECT_FALSE(image.IsLensOn());
    Shoot();
    EXPECT_EQ(m_shot.Pixel(575, 500), kBlue);
    // The left edge of the moved lens was at 520 - 119 = 401, so a leftover frame would show here.
    EXPECT_EQ(m_shot.Pixel(401, 500), kRed) << "no frame";
}

TEST_F(PictureWindow, LensMapsThePictureCornerShown)
{
    // The view maps the picture's corner as shown onto the client's corner;
    // at 90 degrees the rectangle's sides and corner coordinates swap.
    struct Case {
        int angle;
        RECT picture;
    };
    const POINT shown = {100, 50};
    for (const Case& c : {Case{0, {100, 50, 1100, 850}}, Case{90, {50, 100, 850, 1100}}}) {
        PictureView view(c.angle, c.picture, shown);
        // The picture's shown corner maps to device (0, 0) and Draw shifts by the same corner, so
        // the probes of the unshifted test hold for both angles.
        SetMapping(m_dc, shown, {1000, 800}, {0, 0}, {1000, 800});
        CMemDC image;
        ASSERT_TRUE(ShowLens(image, view, shown));
        ASSERT_EQ(view.renders, 1);
        Shoot();
        EXPECT_EQ(m_shot.Pixel(570, 400), kGreen) << c.angle;
        EXPECT_EQ(m_shot.Pixel(540, 400), kBlue) << c.angle;
        EXPECT_EQ(m_shot.Pixel(499, 400), kRed) << c.angle;
        EXPECT_EQ(m_shot.Pixel(570, 600), kBlue) << c.angle << ": the image outside the lens";
    }
}

TEST_F(PictureWindow, LensWithoutAPictureSizeShowsItsBackground)
{
    // An angle with no rotated size gives the lens no mapping to divide by.
    PictureView view(45);
    CMemDC image;
    ASSERT_TRUE(ShowLens(image, view));
    EXPECT_EQ(view.renders, 0);
    Shoot();
    // The lens still appears with its frame, but filled with the background alone; outside it the
    // image is copied as usual.
    EXPECT_EQ(m_shot.Pixel(570, 400), RGB(200, 200, 200));
    EXPECT_EQ(m_shot.Pixel(381, 400), RGB(55, 55, 55));
    EXPECT_EQ(m_shot.Pixel(570, 600), kBlue);
}

TEST_F(PictureWindow, BareStripsTakeTheTargetsBrush)
{
    CMemDC image;
    ASSERT_TRUE(image.Create(&m_dc, {0, 0, 600, 500}));
    FillLogical(m_dc, {0, 0, 1000, 800}, kBlue);
    CBrush green(kGreen);
    HGDIOBJ oldBrush = m_dc.SelectObject(green.GetSafeHandle());
    // With the null pen, a strip drawn as an outlined shape gets no border in another colour.
    HGDIOBJ oldPen = m_dc.SelectObject(GetStockObject(NULL_PEN));

    image.BlitTo(&m_dc, 0, 0);
    Shoot();
    EXPECT_EQ(m_shot.Pixel(800, 100), kGreen) << "right";
    EXPECT_EQ(m_shot.Pixel(300, 700), kGreen) << "below";
    EXPECT_EQ(m_shot.Pixel(300, 300), kWhite) << "image";
    EXPECT_EQ(m_shot.Pixel(599, 499), kBlack) << "image outline";

    // Painting the window blue again removes the green of the first copy, so a strip that is not
    // filled this time shows up.
    FillLogical(m_dc, {0, 0, 1000, 800}, kBlue);
    // The image now covers x 100 to 699 and y 50 to 549, which leaves bare strips on all four
    // sides.
    image.BlitTo(&m_dc, 100, 50);
    Shoot();
    EXPECT_EQ(m_shot.Pixel(50, 100), kGreen) << "left";
    EXPECT_EQ(m_shot.Pixel(300, 20), kGreen) << "above";
    EXPECT_EQ(m_shot.Pixel(800, 20), kGreen) << "right";
    EXPECT_EQ(m_shot.Pixel(300, 300), kWhite) << "image";
    EXPECT_EQ(m_shot.Pixel(100, 50), kBlack) << "image outline";

    // An image covering the client leaves nothing to fill.
    CMemDC whole;
    ASSERT_TRUE(whole.Create(&m_dc, {0, 0, 1000, 800}));
    FillLogical(whole, {0, 0, 1000, 800}, kRed);
    whole.BlitTo(&m_dc, 0, 0);
    Shoot();
    EXPECT_EQ(m_shot.Pixel(800, 100), kRed);
    // The brush is destroyed at the end of this test while m_dc lives on until TearDown, so the
    // old objects go back first.
    m_dc.SelectObject(oldPen);
    m_dc.SelectObject(oldBrush);
}

}  // namespace

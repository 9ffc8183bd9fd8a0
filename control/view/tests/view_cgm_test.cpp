// The CGM view hosted in a test window over corpus drawings: the fit at
// start, the four rotations, a hidden layer, styles and transforms that
// change only their structure, highlights with the view-context frame,
// fragments, the lens, scrolling without stale strips and no GDI objects
// left behind by redraws.
#include "gdi_object_count.h"
#include "view_harness.h"

#include "document/pic.h"
#include "document/highlight_visitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const char kBike[] = "ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const char kDisassembly[] = "col_disassembly.cgm";
const int kWidth = 400;
const int kHeight = 300;

struct Canvas : DibCanvas {
    // The default size suits the harness window; the rotation and scrolling tests pass their own
    // sizes, since comparisons need canvases of equal extent.
    Canvas(int w = kWidth, int h = kHeight) : DibCanvas(w, h, 0xFF) {}
};

// The structures of the picture whose drawing shows in the view.
std::vector<CLmAps*> DrawingStructures(ViewHarness& h, const char* type, size_t wanted)
{
    // Each candidate is hidden on its own and compared with the full picture. That costs one
    // render per structure, so the search stops as soon as enough have been found.
    std::vector<CLmAps*> found;
    Canvas full;
    h.Render(full);
    CLmApsArray& all = h.Picture().GetAllAps();
    for (int i = 0; i < all.GetSize() && found.size() < wanted; ++i) {
        CLmAps* aps = all.GetAt(i);
        // A null type accepts structures of every type.
        if (type && aps->GetType() != type)
            continue;
        aps->SetAttribute("visibility", "off");
        Canvas hidden;
        h.Render(hidden);
        // Restoring before the comparison keeps each round independent: exactly one structure is
        // hidden in each render.
        aps->SetAttribute("visibility", "on");
        if (hidden.Differences(full) > 0)
            found.push_back(aps);
    }
    return found;
}

TEST(ViewCgm, FitsTheWholePictureAtStart)
{
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight);
    ASSERT_TRUE(h.Opened()) << h.Ctrl().Log().GetText();
    EXPECT_TRUE(h.View().IsFit());
    // The picture rectangle is in logical units, so both corners go through the view's mapping
    // before they are compared with the client area.
    const RECT picture = h.Doc().GetPictureRect();
    const POINT a = h.ToClient({picture.left, picture.top});
    const POINT b = h.ToClient({picture.right, picture.bottom});
    RECT client;
    GetClientRect(h.Window(), &client);
    // A fit fills one axis exactly and stays within the window on the other; which axis it is
    // depends on the proportions of the picture and the client area.
    EXPECT_TRUE((b.x - a.x == client.right && b.y - a.y <= client.bottom) ||
                (b.y - a.y == client.bottom && b.x - a.x <= client.right))
        << a.x << "," << a.y << " " << b.x << "," << b.y;
    Canvas shown;
    h.Grab(shown);
    Canvas rendered;
    h.Render(rendered);
    // The screen shows the cached image while Render plays the picture directly, so equality ties
    // the two drawing paths together for the tests that use only one of them.
    EXPECT_EQ(shown.Differences(rendered), 0) << shown.Difference(rendered);
    EXPECT_GT(shown.Count(client, RGB(255, 255, 255)), 0);
    EXPECT_LT(shown.Count(client, RGB(255, 255, 255)), client.right * client.bottom) << "something is drawn";
}

// Gives the test a picture rectangle of round numbers without opening a drawing.
struct RectDoc : CLmDocCgm {
    void SetRect(const RECT& r) { m_pictureRect = r; }
};

TEST(ViewCgm, RotationMapsTheCorners)
{
    // The document lives on the heap because it is let go through ExternalRelease, while the view
    // is a local that must be removed from it first.
    auto* doc = new RectDoc;
    doc->SetRect({0, 0, 200, 100});
    CLmViewCgm view;
    doc->AddView(&view);
    struct Case {
        int angle;
        POINT from, to;
    } cases[] = {
        {90, {200, 0}, {0, 0}},     {90, {0, 100}, {100, 200}}, {180, {0, 0}, {200, 100}},
        {180, {200, 100}, {0, 0}},  {270, {0, 0}, {100, 0}},    {270, {200, 100}, {0, 200}},
        {0, {200, 100}, {200, 100}},
    };
    for (const Case& c : cases) {
        view.SetRotationAngle(c.angle);
        view.UpdateRotation();
        const XFormF& r = view.m_rotation;
        // Points are row vectors. For 90 degrees the cases imply x' = y and y' = 200 - x, so (200,
        // 0) goes to (0, 0) and (0, 100) goes to (100, 200).
        const double x = c.from.x * r.eM11 + c.from.y * r.eM21 + r.eDx;
        const double y = c.from.x * r.eM12 + c.from.y * r.eM22 + r.eDy;
        EXPECT_NEAR(x, c.to.x, 1e-3) << c.angle;
        EXPECT_NEAR(y, c.to.y, 1e-3) << c.angle;
        // The centre stays the centre of the turned picture.
        const SIZE shown = view.GetPictureGeometry().GetRotatedSize();
        // (100, 50) is the middle of the 200 by 100 picture. Turned by 90 degrees the size is 100
        // by 200, so the point must land on (50, 100).
        EXPECT_NEAR(100 * r.eM11 + 50 * r.eM21 + r.eDx, shown.cx / 2.0, 1e-3) << c.angle;
        EXPECT_NEAR(100 * r.eM12 + 50 * r.eM22 + r.eDy, shown.cy / 2.0, 1e-3) << c.angle;
    }
    // The view is taken off the document before the release, so the document keeps no pointer to a
    // local about to go out of scope.
    doc->RemoveView(&view);
    doc->ExternalRelease();
}

// The picture drawn turned into a canvas at a tenth of its logical size.
void RenderTurned(ViewHarness& h, int angle, Canvas& canvas, SIZE shown)
{
    // The angle stays set on the view after the call; the test puts it back to 0 at its end.
    h.View().SetRotationAngle(angle);
    CDC dc;
    dc.Attach(canvas.dc());
    const int saved = dc.SaveDC();
    dc.SetMapMode(MM_ANISOTROPIC);
    // The caller passes the size as it is after the turn, and the viewport is a tenth of it, so
    // ten logical units make one canvas pixel at any angle.
    dc.SetWindowExt(shown);
    dc.SetViewportExt({shown.cx / 10, shown.cy / 10});
    h.View().DrawPicture(&dc);
    // The mapping is undone and the handle detached, because the DC belongs to the canvas and must
    // not go away with the CDC.
    dc.RestoreDC(saved);
    dc.Detach();
}

TEST(ViewCgm, FourRotationsTurnThePictureAboutItsCentre)
{
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    const RECT picture = h.Doc().GetPictureRect();
    // Right and bottom are used as width and height, which holds for a picture whose rectangle
    // starts at (0, 0).
    const int w = picture.right / 10;
    const int hgt = picture.bottom / 10;
    Canvas upright(w, hgt);
    RenderTurned(h, 0, upright, {picture.right, picture.bottom});
    for (int angle : {90, 180, 270}) {
        // A quarter turn swaps width and height, so the canvas and the extent passed on are
        // swapped for 90 and 270 but not for 180.
        const bool side = angle != 180;
        Canvas turned(side ? hgt : w, side ? w : hgt);
        RenderTurned(h, angle, turned, side ? SIZE{picture.bottom, picture.right} : SIZE{picture.right, picture.bottom});
        int dark = 0, matched = 0;
        // The outermost pixels are left out, since clipping at the canvas edge can differ between
        // the turned and the upright drawing.
        for (int y = 1; y < hgt - 1; ++y)
            for (int x = 1; x < w - 1; ++x) {
                if (upright.At(x, y) == RGB(255, 255, 255))
                    continue;
                ++dark;
                // (x, y) turned: 90 -> (y, W - x), 180 -> (W - x, H - y), 270 -> (H - y, x).
                int tx = x, ty = y;
                if (angle == 90) {
                    tx = y;
                    // Pixel indexes run from 0 to w - 1, so the mirror of x is w - 1 - x: with w =
                    // 400, column 399 goes to row 0.
                    ty = w - 1 - x;
                } else if (angle == 180) {
                    tx = w - 1 - x;
                    ty = hgt - 1 - y;
                } else {
                    tx = hgt - 1 - y;
                    ty = x;
                }
                bool close = false;
                // Any drawn pixel in the 3 by 3 neighbourhood counts, which absorbs rounding by
                // one pixel. The coordinates are clamped so that the search stays on the turned
                // canvas.
                for (int dy = -1; dy <= 1 && !close; ++dy)
                    for (int dx = -1; dx <= 1 && !close; ++dx)
                        close = turned.At(std::min(std::max(tx + dx, 0), (side ? hgt : w) - 1),
                                         std::min(std::max(ty + dy, 0), (side ? w : hgt) - 1)) != RGB(255, 255, 255);
                matched += close;
            }
        // Without enough drawn pixels the ratio below would prove nothing.
        ASSERT_GT(dark, 100);
        // Turned text is rasterised a little differently; lines and areas
        // land where the turn puts them.
        EXPECT_GT(matched, dark * 88 / 100) << angle << ": " << matched << " of " << dark;
    }
    h.View().SetRotationAngle(0);
}

TEST(ViewCgm, HiddenLayerDisappearsAndTheRestIsUnchanged)
{
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    std::vector<CLmAps*> layers = DrawingStructures(h, "layer", 1);
    ASSERT_EQ(layers.size(), 1u) << "a layer that draws";
    CLmAps* layer = layers[0];
    // The helper hides with a lower-case value; the upper-case one must work just the same.
    layer->SetAttribute("visibility", "OFF");
    // The cached image still holds the layer, so it has to be rendered again before the grab.
    h.Repaint(true);
    Canvas shown;
    h.Grab(shown);

    Canvas expected;
    CDC dc;
    dc.Attach(expected.dc());
    // The reference uses the view's own mapping but plays the metafile with the layer's records
    // skipped, so it does not depend on how the view handles visibility.
    h.View().OnPrepareDC(&dc);
    EXPECT_TRUE(PlaySkippingStructure(dc, h.Doc().GetMetafile(), layer->GetId().str(), h.Doc().GetPictureRect()));
    dc.Detach();
    // Grab clears the alpha bytes of its canvas too; both sides need it before they are compared.
    expected.ClearAlpha();
    EXPECT_EQ(shown.Differences(expected), 0) << shown.Difference(expected);
}

TEST(ViewCgm, NoGdiObjectOutlives100Redraws)
{
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmApsArray& all = h.Picture().GetAllAps();
    // Every second structure is hidden and one gets a fill style, so that the redraws also run
    // with attributes and styles in force, not just plain playback.
    for (int i = 0; i < all.GetSize(); i += 2)
        all.GetAt(i)->SetAttribute("visibility", "off");
    all.GetAt(1)->SetStyleText("fill-color", "#00ff00");
    h.Repaint(true);
    // The count is taken after a first full repaint, so objects made once and kept are already
    // part of it.
    const int before = GdiObjectCount();
    ASSERT_GT(before, 10);
    for (int i = 0; i < 100; ++i)
        h.Repaint(true);
    EXPECT_EQ(GdiObjectCount(), before);
    // The count sees an object that stays.
    const HPEN pen = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(GdiObjectCount(), before + 1);
    DeleteObject(pen);
}

struct StyleCase {
    const char* name;
    const char* value;
    COLORREF shows;  // a colour the style brings, or CLR_INVALID
};

// "edge-visibility" is not in the table: the filter selects the edge pen
// before it makes the fill's brush, so no corpus drawing has the pen that
// the style takes off (the playback tests cover it on their own records).
TEST(ViewCgm, StylesChangeOnlyTheirStructure)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    const StyleCase cases[] = {
        {"fill-color", "#00ff00", RGB(0, 255, 0)},
        {"text-color", "#ff00ff", RGB(255, 0, 255)},
        {"text-font", "Courier New", CLR_INVALID},
        {"text-size", "300%", CLR_INVALID},
    };
    // Showing a quarter of the picture enlarges the drawing, so a style on a small structure
    // changes more pixels. The base is rendered after the zoom because every later comparison uses
    // this mapping.
    h.View().ZoomToRect(0, 0, h.Doc().GetPictureRect().right / 2, h.Doc().GetPictureRect().bottom / 2);
    Canvas base;
    h.Render(base);
    CLmApsArray& all = h.Picture().GetAllAps();
    for (const StyleCase& c : cases) {
        CLmAps* changed = nullptr;
        // The search ends at the first structure whose look the style changes, since many have no
        // fill or text for it to act on.
        for (int i = 0; i < all.GetSize() && !changed; ++i) {
            CLmAps* aps = all.GetAt(i);
            aps->SetStyleText(c.name, c.value);
            Canvas styled;
            h.Render(styled);
            if (styled.Differences(base) > 0) {
                changed = aps;
                const RECT everything = {0, 0, kWidth, kHeight};
                if (c.shows != CLR_INVALID) {
                    // The colour may already occur in the picture, so its count must rise above
                    // the base instead of just being above zero.
                    EXPECT_GT(styled.Count(everything, c.shows), base.Count(everything, c.shows)) << c.name;
                }
                // Without the structure's own drawing the style shows nowhere.
                aps->SetAttribute("visibility", "off");
                Canvas styledHidden;
                h.Render(styledHidden);
                // The style is taken off while the structure is still hidden, so the two hidden
                // renders differ in the style alone. Any difference would be a style that leaked
                // into other drawing.
                aps->SetStyleText(c.name, "inherit");
                Canvas plainHidden;
                h.Render(plainHidden);
                aps->SetAttribute("visibility", "on");
                EXPECT_EQ(styledHidden.Differences(plainHidden), 0)
                    << c.name << " on " << aps->GetId().str() << " at " << styledHidden.Difference(plainHidden);
            }
            // This also clears the style from structures it did not change, so nothing is carried
            // over to the next candidate or case.
            aps->SetStyleText(c.name, "inherit");
        }
        EXPECT_NE(changed, nullptr) << c.name << " changes some structure";
    }
    Canvas after;
    h.Render(after);
    EXPECT_EQ(after.Differences(base), 0) << "inherit restores the picture";
}

TEST(ViewCgm, TransformMovesOnlyItsStructure)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmApsArray& top = h.Picture().GetTopLevelAps();
    // Shows one top-level structure and hides the others; a null argument hides them all.
    auto showOnly = [&](CLmAps* shown) {
        for (int i = 0; i < top.GetSize(); ++i)
            top.GetAt(i)->SetAttribute("visibility", top.GetAt(i) == shown ? "on" : "off");
    };
    // What remains with every top-level structure hidden is the background that tells a
    // structure's own pixels from the rest.
    showOnly(nullptr);
    Canvas none;
    h.Render(none);
    // The top-level structure that draws the most of its own.
    CLmAps* moved = nullptr;
    // The structure with the most pixels gives the shift search below the clearest match.
    int most = 0;
    for (int i = 0; i < top.GetSize(); ++i) {
        showOnly(top.GetAt(i));
        Canvas alone;
        h.Render(alone);
        if (alone.Differences(none) > most) {
            most = alone.Differences(none);
            moved = top.GetAt(i);
        }
    }
    ASSERT_NE(moved, nullptr);
    ASSERT_GT(most, 50);
    showOnly(moved);
    Canvas alone;
    h.Render(alone);
    const RectF vdc = h.Doc().GetVdcExtent();
    // The offset is in VDC units and acts on playback, so the next Render picks it up without any
    // invalidation.
    moved->m_transform = XFormF(1, 0, 0, 1, vdc.Width() / 10, 0);
    Canvas shifted;
    h.Render(shifted);
    // A tenth of the VDC width is a tenth of the logical picture width.
    const RECT picture = h.Doc().GetPictureRect();
    // Two logical points are mapped and subtracted, which cancels the view's offset and leaves the
    // expected shift in pixels.
    const int pixels = h.ToClient({picture.right / 10, 0}).x - h.ToClient({0, 0}).x;
    ASSERT_GT(pixels, 5);
    int best = 0, bestMatched = -1, own = 0;
    // Each shift from minus to plus twice the expected one is tried. For each, the structure's own
    // pixels are compared with the shifted render at x + s, and the shift with the most matches
    // wins.
    for (int s = -2 * pixels; s <= 2 * pixels; ++s) {
        int matched = 0, counted = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Background pixels, and pixels that the shift would push out of the window, are
                // not counted, so the total differs from shift to shift.
                if (alone.At(x, y) == none.At(x, y) || x + s < 0 || x + s >= kWidth)
                    continue;
                ++counted;
                matched += shifted.At(x + s, y) == alone.At(x, y);
            }
        if (matched > bestMatched) {
            bestMatched = matched;
            best = s;
            // The total of the winning shift is kept, because the match ratio below must refer to
            // the same set of pixels.
            own = counted;
        }
    }
    // One pixel of rounding is allowed. A shift in the wrong direction would show as a negative
    // best value, which is why the search covers both signs.
    EXPECT_NEAR(best, pixels, 1) << bestMatched << " of " << own;
    EXPECT_GE(bestMatched, own * 3 / 4) << "moved by " << best;

    // The rest of the picture does not move.
    showOnly(moved);
    for (int i = 0; i < top.GetSize(); ++i)
        top.GetAt(i)->SetAttribute("visibility", top.GetAt(i) == moved ? "off" : "on");
    Canvas restMoved;
    h.Render(restMoved);
    // The transform is reset to the identity while the structure stays hidden, so the two renders
    // would differ only if it had moved something else.
    moved->m_transform = XFormF();
    Canvas rest;
    h.Render(rest);
    EXPECT_EQ(restMoved.Differences(rest), 0) << restMoved.Difference(rest);
}

// A structure of the drawing with outlines to draw and a view context.
CLmAps* FramedHotspot(CLmPic& picture)
{
    CLmApsArray& all = picture.GetAllAps();
    for (int i = 0; i < all.GetSize(); ++i) {
        CLmAps* aps = all.GetAt(i);
        const RectF context = aps->GetViewContext();
        // The highlight test needs regions to outline, and its frame check needs a view context
        // with some width.
        if ((aps->GetRegions().GetSize() > 0 || aps->GetPrimitiveRegions().GetSize() > 0) && context.Width() > 0)
            return aps;
    }
    return nullptr;
}

TEST(ViewCgm, HighlightOutlineAndDashedViewContextFrame)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmAps* aps = FramedHotspot(h.Picture());
    ASSERT_NE(aps, nullptr);
    const RECT everything = {0, 0, kWidth, kHeight};
    const COLORREF blue = CLmHighlightVisitor::kFrameColor;
    const COLORREF red = CLmViewCgm::kHighlightColor;
    Canvas before;
    h.Grab(before);

    struct Case {
        const char* option;
        bool frame;
    } cases[] = {{"Yes", true}, {"on", true}, {"false", false}, {"", false}};
    for (const Case& c : cases) {
        h.Ctrl().viewContext = c.option;
        aps->SetHighlight(true, false);
        // The window is repainted without marking the image dirty, so the highlight must appear,
        // and later vanish, over the cached picture.
        h.Repaint(false);
        Canvas lit;
        h.Grab(lit);
        EXPECT_GT(lit.Count(everything, red), before.Count(everything, red) + 10) << c.option;
        if (c.frame) {
            EXPECT_GT(lit.Count(everything, blue), before.Count(everything, blue) + 10) << c.option;
            // The frame runs along the view context's top, one unit outside.
            RectF context = aps->GetViewContext();
            PointF corners[2] = {PointF(context.left, context.top), PointF(context.right, context.top)};
            // The view context is in VDC units, so its corners pass through normalized and logical
            // coordinates before they reach client pixels.
            h.Doc().VdcToNormalized(corners, 2);
            h.Doc().NormalizedToLogical(corners, 2);
            const POINT a = h.ToClient({LONG(corners[0].x), LONG(corners[0].y)});
            const POINT b = h.ToClient({LONG(corners[1].x), LONG(corners[1].y)});
            int along = 0;
            // Two columns at each end are skipped, and rows up to two away from the edge are
            // searched, which covers the frame's offset and rounding. The break counts a column
            // once however many blue rows it has.
            for (int x = std::min(a.x, b.x) + 2; x < std::max(a.x, b.x) - 2; ++x)
                for (int y = std::max<int>(a.y - 2, 0); y <= std::min<int>(a.y + 2, kHeight - 1); ++y)
                    if (lit.At(x, y) == blue) {
                        ++along;
                        break;
                    }
            // Nine tenths of the columns must be blue: an edge 104 pixels long has 100 columns to
            // check and needs more than 90.
            EXPECT_GT(along, (std::abs(b.x - a.x) - 4) * 9 / 10) << c.option << " along y " << a.y;
        } else {
            // The count may fall below the earlier one, because the highlight outline can cover
            // blue pixels of the drawing.
            EXPECT_LE(lit.Count(everything, blue), before.Count(everything, blue)) << c.option;
        }
        aps->SetHighlight(false, false);
        h.Repaint(false);
        Canvas off;
        h.Grab(off);
        EXPECT_EQ(off.Differences(before), 0) << c.option << ": un-highlighting restores " << off.Difference(before);
    }
}

TEST(ViewCgm, FragmentsHighlightZoomAndClear)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmAps* aps = FramedHotspot(h.Picture());
    ASSERT_NE(aps, nullptr);
    const std::string id = aps->GetId().str();
    struct Case {
        std::string fragment;
        bool highlighted, zoomed;
    } cases[] = {
        {"id(" + id + ")", true, true},
        {"id(" + id + ",highlight)", true, false},
        {"id(" + id + ",view_context)", true, true},
    };
    for (const Case& c : cases) {
        // The previous case may have zoomed in, so each one starts from the home view.
        h.View().OnHome();
        const float zoom = h.View().GetZoom();
        CLmFragment fragment(c.fragment.c_str());
        const RECT r = h.View().ApplyFragment(&fragment);
        EXPECT_EQ(aps->IsHighlighted(), c.highlighted) << c.fragment;
        EXPECT_EQ(h.View().GetZoom() > zoom * 1.05f, c.zoomed) << c.fragment;
        // The returned rectangle must be filled exactly when the view zoomed, so a caller can tell
        // the two outcomes apart.
        EXPECT_EQ(IsRectEmpty(&r) == 0, c.zoomed) << c.fragment;
    }
    CLmApsArray targets;
    targets.Add(aps);
    h.View().ApplyFragmentBehaviour(targets, "clearHighlight", false);
    EXPECT_FALSE(aps->IsHighlighted());
    aps->SetHighlight(true, true);
    CLmApsArray none;
    h.View().ApplyFragmentBehaviour(none, "clearHighlight", false);
    EXPECT_TRUE(aps->IsHighlighted()) << "no target: nothing changes";
}

TEST(ViewCgm, FragmentHintFromTheDocument)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmAps* aps = FramedHotspot(h.Picture());
    ASSERT_NE(aps, nullptr);
    const float zoom = h.View().GetZoom();
    CLmFragment fragment(("id(" + aps->GetId().str() + ")").c_str());
    // The fragment is a local, which works because the update reaches the view within the call.
    h.Doc().CDocument::UpdateAllViews(nullptr, 1, &fragment);
    EXPECT_TRUE(aps->IsHighlighted());
    EXPECT_GT(h.View().GetZoom(), zoom * 1.05f);
    // Another hint renders the picture again.
    h.View().OnHome();
    // Painting first makes the image clean, so the dirty state checked afterwards comes from the
    // hint.
    UpdateWindow(h.Window());
    ASSERT_FALSE(h.View().GetImage().IsDirty());
    h.Doc().CDocument::UpdateAllViews(nullptr, 0, nullptr);
    EXPECT_TRUE(h.View().GetImage().IsDirty());
}

TEST(ViewCgm, LensShowsThePointUnderTheMouseMagnified)
{
    // Without scroll bars the client area is the full 400 by 300, which the mouse position and the
    // client rectangle below rely on.
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight, 0);
    ASSERT_TRUE(h.Opened());
    Canvas plain;
    h.Grab(plain);
    const POINT mouse = {kWidth / 2 + 20, kHeight / 2 - 10};
    h.View().SetMode(kModeMagnify);
    // The message is sent, not posted, so the lens already has its position when UpdateWindow
    // paints.
    SendMessageA(h.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(mouse.x, mouse.y));
    UpdateWindow(h.Window());
    Canvas lens;
    h.Grab(lens);
    const RECT client = {0, 0, kWidth, kHeight};
    const RECT l = CMemDC::LensRect(client, mouse);
    int dark = 0, matched = 0;
    for (int dy = -40; dy <= 40; dy += 2)
        for (int dx = -40; dx <= 40; dx += 2) {
            // The lens enlarges by 1.5 about the mouse: a pixel 30 to the right of it shows the
            // picture point 20 to the right, as 30 / 1.5 = 20.
            const int sx = mouse.x + int(std::lround(dx / 1.5));
            const int sy = mouse.y + int(std::lround(dy / 1.5));
            if (plain.At(sx, sy) == RGB(255, 255, 255))
                continue;
            ++dark;
            bool close = false;
            // Scaled lines can land one pixel off, so any drawn neighbour in the lens counts as a
            // match.
            for (int ey = -1; ey <= 1 && !close; ++ey)
                for (int ex = -1; ex <= 1 && !close; ++ex)
                    close = lens.At(mouse.x + dx + ex, mouse.y + dy + ey) != RGB(255, 255, 255);
            matched += close;
        }
    ASSERT_GT(dark, 10);
    EXPECT_GT(matched, dark * 8 / 10) << matched << " of " << dark;
    EXPECT_EQ(lens.At(l.left, (l.top + l.bottom) / 2), RGB(0, 0, 0)) << "the lens frame";
    // Outside the lens the picture is as before.
    EXPECT_EQ(lens.At(5, 5), plain.At(5, 5));
    h.View().SetMode(kModeNavigate);
    h.Repaint(false);
    Canvas after;
    h.Grab(after);
    EXPECT_EQ(after.Differences(plain), 0) << "the lens goes with the mode";
}

TEST(ViewCgm, ScrollingLeavesNoStaleStrips)
{
    ViewHarness h(CorpusPath(kBike), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    // At four times the fit there is room to scroll both ways.
    h.View().SetZoomAroundCenter(h.View().GetZoom() * 4);
    h.Repaint(true);
    struct Case {
        int dx, dy;
    } cases[] = {{kWidth / 10, 0},      {0, kHeight / 10},        {-kWidth / 10, kHeight / 10},
                 {kWidth / 3, -kHeight / 5}, {kWidth / 4, kHeight / 4}, {kWidth / 4, kHeight / 4},
                 {-kWidth / 10, 0}};
    for (const Case& c : cases) {
        const POINT before = h.View().GetDeviceScrollPosition();
        ASSERT_TRUE(h.View().OnScrollBy({c.dx, c.dy}, true)) << c.dx << "," << c.dy;
        // Only what the scroll left invalid is painted here; a strip copied or filled wrongly
        // would stay visible in the grab.
        UpdateWindow(h.Window());
        const POINT after = h.View().GetDeviceScrollPosition();
        EXPECT_EQ(after.x - before.x, c.dx);
        EXPECT_EQ(after.y - before.y, c.dy);
        // Canvases of the client's size: lines clip at the same edge.
        RECT client;
        GetClientRect(h.Window(), &client);
        Canvas scrolled(client.right, client.bottom);
        h.Grab(scrolled);
        // The picture reaches past the window on both axes: the image has
        // no outline in view.
        Canvas fresh(client.right, client.bottom);
        h.Render(fresh);
        EXPECT_EQ(scrolled.Differences(fresh), 0) << c.dx << "," << c.dy << " at " << scrolled.Difference(fresh);
        // Rendering the whole image anew checks the scrolled one against the same path through the
        // window, besides the direct playback above.
        h.Repaint(true);
        Canvas again(client.right, client.bottom);
        h.Grab(again);
        EXPECT_EQ(scrolled.Differences(again), 0) << "a full redraw at " << scrolled.Difference(again);
    }
}

}  // namespace

// What the script objects ask of the CGM view through the document's
// update hints: a redraw now, a highlight with a fragment behaviour and a
// zoom to a picture rectangle.
#include "view_harness.h"

#include "document/pic.h"
#include "document/webcgm/view_requests.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

const char kDisassembly[] = "col_disassembly.cgm";
const int kWidth = 400;
const int kHeight = 300;

struct Canvas : DibCanvas {
    Canvas() : DibCanvas(kWidth, kHeight, 0xFF) {}
};

// A structure with drawing of its own and a bounding box.
CLmAps* DrawnStructure(ViewHarness& h)
{
    // A structure counts as drawn when hiding it changes the rendered picture, so one render with
    // everything visible serves as the reference for the whole search.
    Canvas full;
    h.Render(full);
    CLmApsArray& all = h.Picture().GetAllAps();
    for (int i = 0; i < all.GetSize(); ++i) {
        CLmAps* aps = all.GetAt(i);
        RectF box;
        aps->GetBoundingBox(box);
        // A null box would leave the zoom test without a rectangle to ask for.
        if (box.IsNull() || !aps->IsHotspot(true))
            continue;
        aps->SetAttribute("visibility", "off");
        Canvas hidden;
        h.Render(hidden);
        // Visibility goes back on before the comparison, so the structure is returned visible and
        // the next candidate is again compared with the full picture.
        aps->SetAttribute("visibility", "on");
        if (hidden.Differences(full) > 20)
            return aps;
    }
    return nullptr;
}

// The box of the client pixels that change when the structure is hidden.
RECT DrawnBox(ViewHarness& h, CLmAps* aps)
{
    Canvas full;
    h.Render(full);
    aps->SetAttribute("visibility", "off");
    Canvas hidden;
    h.Render(hidden);
    aps->SetAttribute("visibility", "on");
    // The box starts inside out, so the first differing pixel sets all four sides. If nothing
    // differs, right stays -1, which the zoom test checks before it uses the box.
    RECT box = {kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (full.At(x, y) != hidden.At(x, y)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive: a single differing pixel at (10, 20) gives the
                // box 10, 20, 11, 21.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

TEST(ViewCgmHints, AZoomShowsItsRectangleInTheMiddle)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmAps* aps = DrawnStructure(h);
    ASSERT_NE(aps, nullptr);
    RectF box;
    aps->GetBoundingBox(box);
    PointF corners[2] = {PointF(box.left, box.top), PointF(box.right, box.bottom)};
    ASSERT_TRUE(h.Doc().NormalizedToLogical(corners, 2));
    ScriptZoomRequest request;
    // The conversion may turn an axis round, so the smaller and larger values are picked again
    // instead of relying on the order of the corners.
    request.rect = {LONG(std::min(corners[0].x, corners[1].x)), LONG(std::min(corners[0].y, corners[1].y)),
                    LONG(std::max(corners[0].x, corners[1].x)), LONG(std::max(corners[0].y, corners[1].y))};
    // The fit zoom is read in the home view, so the factor below measures the request alone.
    h.View().OnHome();
    const float fit = h.View().GetZoom();
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptZoom, &request);
    EXPECT_GT(h.View().GetZoom(), fit * 1.5f);
    const RECT shown = DrawnBox(h, aps);
    ASSERT_GE(shown.right, 0) << "the structure is out of sight";
    // The centre of the drawn pixels may miss the window's centre (200, 150) by 40 pixels across
    // and 30 down, because the drawing need not fill its bounding box evenly.
    EXPECT_NEAR((shown.left + shown.right) / 2.0, kWidth / 2.0, kWidth / 10.0);
    EXPECT_NEAR((shown.top + shown.bottom) / 2.0, kHeight / 2.0, kHeight / 10.0);
}

TEST(ViewCgmHints, AHighlightRequestAppliesItsBehaviourAndLeavesTheZoom)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmAps* aps = DrawnStructure(h);
    ASSERT_NE(aps, nullptr);
    const float zoom = h.View().GetZoom();
    ScriptHighlightRequest request;
    request.structures.Add(aps);
    request.behaviour = "highlight";
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptHighlight, &request);
    EXPECT_TRUE(aps->IsHighlighted());
    EXPECT_FLOAT_EQ(zoom, h.View().GetZoom());
    request.behaviour = "clearHighlight";
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptHighlight, &request);
    EXPECT_FALSE(aps->IsHighlighted());
    // The same request object is sent again; only its behaviour string decides that this time the
    // view zooms.
    request.behaviour = "zoom";
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptHighlight, &request);
    EXPECT_GT(h.View().GetZoom(), zoom * 1.05f);
    request.structures.RemoveAll();
    request.behaviour = "highlight";
    // No request object: nothing happens.
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptHighlight, nullptr);
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptZoom, nullptr);
    EXPECT_FALSE(aps->IsHighlighted());
}

TEST(ViewCgmHints, ARedrawRendersThePictureAgainAtOnce)
{
    ViewHarness h(CorpusPath(kDisassembly), kWidth, kHeight);
    ASSERT_TRUE(h.Opened());
    CLmAps* aps = DrawnStructure(h);
    ASSERT_NE(aps, nullptr);
    // The image is brought up to date first, so the later difference comes from the structure
    // hidden below.
    h.Repaint(true);
    Canvas before;
    h.Grab(before);
    // A change the cached image does not know of shows after the redraw.
    aps->SetAttribute("visibility", "off");
    h.Doc().CDocument::UpdateAllViews(nullptr, kHintScriptRedraw, nullptr);
    // No repaint is asked for before this check, so a clean image shows that the hint rendered it
    // within the call.
    EXPECT_FALSE(h.View().GetImage().IsDirty());
    Canvas after;
    h.Grab(after);
    EXPECT_GT(after.Differences(before), 20);
    aps->SetAttribute("visibility", "on");
}

}  // namespace

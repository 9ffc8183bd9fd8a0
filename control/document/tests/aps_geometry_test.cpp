// Structures' regions: region texts, hit tests through children and the
// structure's own transform, bounding boxes, hotspot rules, highlights.
#include "document/aps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the document with only the extent a test chooses. Structures divide by this extent
// to get positions from 0 to 1, so the numbers expected in each test follow from the rectangle
// given here.
class Document : public ModelDocument {
public:
    explicit Document(RectF extent) : m_extent(extent) {}
    void SetModifiedFlag(bool) override {}
    void UpdateAllViews() override {}
    RectF GetVdcExtent() const override { return m_extent; }

private:
    RectF m_extent;
};

// A structure is given back with ExternalRelease, not with delete. Once a test calls release() to
// put a structure into a parent's children, this deleter no longer runs for it.
struct Released {
    void operator()(CLmAps* aps) const { aps->ExternalRelease(); }
};
using ApsPtr = std::unique_ptr<CLmAps, Released>;

// Builds a structure in a fixed order: the document comes before the regions, because their shapes
// are scaled by the document's extent. The document may be null, as in the highlight test without
// views, as long as no region needs scaling.
ApsPtr Make(ModelDocument* document, const char* id, const char* type, std::initializer_list<const char*> regions)
{
    ApsPtr aps(new CLmAps);
    aps->SetDocument(document);
    aps->SetId(id);
    aps->SetType(type);
    CStringArray texts;
    for (const char* r : regions)
        texts.Add(r);
    aps->SetRegions(texts);
    return aps;
}

TEST(CLmApsRegions, RegionTexts)
{
    Document document(RectF(0, 0, 10, 10));
    // Type 3 is a polygon, and commas and blanks both separate numbers. Seven numbers follow the
    // type: they make three points, and the last 5 has no partner, so it appears neither in the
    // text nor among the points.
    ApsPtr aps = Make(&document, "t", "grobject", {"3 0,0 10,0 10,10 5"});
    EXPECT_EQ(aps->GetAttributeValue("region"), "3 0.000000 0.000000 10.000000 0.000000 10.000000 10.000000");
    ASSERT_EQ(aps->GetRegions().GetSize(), 1);
    EXPECT_EQ(aps->GetRegions()[0]->GetPointCount(), 3);
    // Shapes hold normalised values: y = 10 in an extent from 0 to 10 becomes 1, while the
    // attribute text above keeps the 10.
    EXPECT_EQ(aps->GetRegions()[0]->GetPoint(2)->y, 1.0f);

    CStringArray texts;
    texts.Add("1 0 0 5");  // a rectangle with one point: text, no shape
    texts.Add("9 1 1 2 2");
    // Type 2 is an ellipse with centre (5, 5) and radii 2 and 1. The tab and the line break
    // separate numbers just as blanks do.
    texts.Add("2\t5,5\n2,1");
    // The result counts the texts taken, not the shapes made: the one-point rectangle and the
    // unknown type 9 count too. The call also replaces the earlier polygon, so one shape is left.
    EXPECT_EQ(aps->SetRegions(texts), 3);
    EXPECT_EQ(aps->GetRegions().GetSize(), 1);
    EXPECT_EQ(aps->GetAttributeValue("region"),
              "1 0.000000 0.000000 9 1.000000 1.000000 2.000000 2.000000 2 5.000000 5.000000 2.000000 1.000000");
    // The box runs from centre minus radius: left is (5 - 2) / 10 = 0.3 and top is (5 - 1) / 10 =
    // 0.4.
    RectF box = aps->GetRegions()[0]->GetBoundingBox();
    EXPECT_NEAR(box.left, 0.3f, 1e-6) << "radii are lengths: 2 of 10";
    EXPECT_NEAR(box.top, 0.4f, 1e-6);
}

TEST(CLmApsRegions, HitTests)
{
    Document document(RectF(0, 0, 100, 100));
    // Normalised, the rectangles cover 0 to 0.6 and 0.4 to 1 in both directions. Their overlap
    // from 0.4 to 0.6 counts as outside, so (0.5, 0.5) misses although each rectangle alone would
    // hit.
    ApsPtr parent = Make(&document, "p", "grnode", {"1 0 0 60 60", "1 40 40 100 100"});
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {{0.2f, 0.2f, true}, {0.5f, 0.5f, false} /* inside both */, {0.8f, 0.8f, true}, {0.2f, 0.8f, false}};
    for (const Case& c : cases)
        EXPECT_EQ(parent->HitTest(PointF(c.x, c.y), 0) == parent.get(), c.hit) << c.x << "," << c.y;

    // Two overlapping children: the later one wins, before the parent.
    ApsPtr first = Make(&document, "a", "grobject", {"1 10 10 30 30"});
    // The children share the square from 0.2 to 0.3. The point 0.25 lies in it and goes to the
    // later child, and 0.15 lies in the first child alone. The point (0.5, 0.1) is in neither
    // child, but it is in exactly one of the parent's rectangles.
    ApsPtr second = Make(&document, "b", "grobject", {"1 20 20 40 40"});
    // The list takes a plain pointer, so the smart pointer has to let go first. Keeping both would
    // release the child while the parent still lists it.
    parent->GetChildren().Add(first.release());
    parent->GetChildren().Add(second.release());
    CLmAps* a = parent->GetChildren().GetAt(0);
    CLmAps* b = parent->GetChildren().GetAt(1);
    EXPECT_EQ(parent->HitTest(PointF(0.25f, 0.25f), 0), b);
    EXPECT_EQ(parent->HitTest(PointF(0.15f, 0.15f), 0), a);
    EXPECT_EQ(parent->HitTest(PointF(0.5f, 0.1f), 0), parent.get());
}

TEST(CLmApsRegions, HitTestsFollowTheOwnTransform)
{
    // A wide extent that does not start at 0: the transform acts in VDC.
    Document document(RectF(100, 50, 500, 250));
    // The extent is 400 wide and 200 high, so untransformed this rectangle is (0, 0)-(0.25, 0.25).
    // Moved, its left edge is (300 - 100) / 400 = 0.5 and its right edge (400 - 100) / 400 = 0.75;
    // top and bottom give the same two values over 200.
    ApsPtr aps = Make(&document, "m", "grobject", {"1 100 50 200 100"});
    aps->m_transform.SetTranslation(200, 100);  // drawn at (300, 150)-(400, 200)
    // The point (0.6, 0.6) is VDC (340, 170), inside the moved rectangle. The next point, (0.1,
    // 0.1), is VDC (140, 70), which lies in the rectangle of the region text but no longer in the
    // drawn one.
    EXPECT_EQ(aps->HitTest(PointF(0.6f, 0.6f), 0), aps.get()) << "where it is drawn";
    EXPECT_EQ(aps->HitTest(PointF(0.1f, 0.1f), 0), nullptr) << "where the file put it";
    RectF box;
    ASSERT_TRUE(aps->GetBoundingBox(box));
    EXPECT_NEAR(box.left, 0.5f, 1e-5);
    EXPECT_NEAR(box.top, 0.5f, 1e-5);
    EXPECT_NEAR(box.right, 0.75f, 1e-5);
    EXPECT_NEAR(box.bottom, 0.75f, 1e-5);
}

TEST(CLmApsRegions, BoundingBoxOfARotation)
{
    // A quarter turn in VDC about the origin (0, 0) of an extent twice as
    // wide as high: (x, y) -> (y, -x).
    Document document(RectF(-200, -100, 200, 100));
    ApsPtr aps = Make(&document, "r", "grobject", {"1 0 0 100 20"});
    // The arguments are the two rows of the matrix, then the offset: x' = 0x + 1y and y' = -1x +
    // 0y. The corner (100, 20) goes to (20, -100). Turning normalised values instead would distort
    // the shape, as one unit is 400 wide but 200 high.
    aps->m_transform = XFormF(0, -1, 1, 0, 0, 0);
    RectF box;
    ASSERT_TRUE(aps->GetBoundingBox(box));
    // VDC (0..20, -100..0) in normalised terms.
    EXPECT_NEAR(box.left, 0.5f, 1e-5);
    // The far edge is VDC 20: (20 + 200) / 400 = 0.55. Likewise the top is (-100 + 100) / 200 = 0
    // and the bottom (0 + 100) / 200 = 0.5.
    EXPECT_NEAR(box.right, 0.55f, 1e-5);
    EXPECT_NEAR(box.top, 0.0f, 1e-5);
    EXPECT_NEAR(box.bottom, 0.5f, 1e-5);
    // The point is VDC (8, -50), which turned back is (50, 8), inside the region. The next one is
    // VDC (40, 10): it lies in the region as written, so a test that ignored the transform would
    // hit it, but turned back it is (-10, 40), outside.
    EXPECT_EQ(aps->HitTest(PointF(0.52f, 0.25f), 0), aps.get());
    EXPECT_EQ(aps->HitTest(PointF(0.6f, 0.55f), 0), nullptr);
}

TEST(CLmApsRegions, HotspotRules)
{
    Document document(RectF(0, 0, 1, 1));
    // Layers, group nodes and the id IsoL1 stay out even when allActive is set, and for the layer
    // a tip does not help. A plain object needs allActive, a link or a tip, and a callout counts
    // by its type alone. Attribute names match in any case, as SCREENTIP shows.
    struct Case {
        const char* type;
        const char* id;
        const char* attribute;  // name=value or null
        bool allActive;
        bool hotspot;
    } cases[] = {
        {"layer", "l", "ScreenTip=x", true, false},
        {"grnode", "g", nullptr, true, false},
        {"grobject", "IsoL1", nullptr, true, false},
        {"grobject", "o", nullptr, true, true},
        {"grobject", "o", nullptr, false, false},
        {"para", "o", "linkuri=a.cgm", false, true},
        {"grobject", "o", "SCREENTIP=tip", false, true},
        {"callout", "c", nullptr, false, true},
        {"callout", "c", "interactivity=off", false, false},
        {"grobject", "o", "interactivity=OFF", false, false},  // no tip, link, context or region
    };
    for (const Case& c : cases) {
        // Each row gets a fresh structure without regions, so no attribute carries over from the
        // row before and no region can make it a hotspot.
        ApsPtr aps = Make(&document, c.id, c.type, {});
        if (c.attribute) {
            CString text(c.attribute);
            // The text splits at the first equals sign; a value may hold further ones.
            int equals = text.Find('=');
            aps->SetAttribute(text.Left(equals), text.Mid(equals + 1));
        }
        EXPECT_EQ(aps->IsHotspot(c.allActive), c.hotspot) << c.type << " " << c.id << " " << (c.attribute ? c.attribute : "");
    }
    // Parent and child each have a tip, which alone would make both hotspots, so the two false
    // answers come from the interactivity set on the parent.
    ApsPtr interactive = Make(&document, "i", "grobject", {});
    interactive->SetScreenTip("tip");
    ApsPtr child = Make(&document, "k", "grobject", {});
    child->SetScreenTip("tip");
    // The plain pointer is kept because the smart one is emptied here; from now on kid is reached
    // through the parent's list. It joins the parent before interactivity is switched off.
    CLmAps* kid = child.release();
    interactive->GetChildren().Add(kid);
    interactive->SetAttribute("interactivity", "off");
    EXPECT_FALSE(interactive->IsHotspot(false));
    EXPECT_FALSE(kid->IsHotspot(false)) << "descendants go with it";
}

TEST(CLmApsRegions, HighlightsReachGroupNodes)
{
    // Without a document there are no views to update or to centre, so this checks the flags
    // alone.
    ApsPtr top = Make(nullptr, "t", "layer", {});
    CLmAps* group = Make(nullptr, "g", "grnode", {}).release();
    CLmAps* object = Make(nullptr, "o", "grobject", {}).release();
    top->GetChildren().Add(group);
    top->GetChildren().Add(object);
    // The second argument picks the flag: true is the kept highlight, false the hover one. Both
    // pass on to the group node but not to the plain object. ClearHighlight below is what takes
    // the kept flag away.
    top->SetHighlight(true, true);
    EXPECT_TRUE(top->IsHighlighted());
    EXPECT_TRUE(group->IsHighlighted());
    EXPECT_FALSE(object->IsHighlighted());
    top->SetHighlight(false, false);
    EXPECT_TRUE(group->IsHighlighted()) << "the kept highlight stays when the hover one goes";
    top->ClearHighlight();
    EXPECT_FALSE(group->IsHighlighted());
}

}  // namespace

namespace {

// Counts the redraws a structure asks for; nothing else the document is told matters here.
class CountingDocument : public ModelDocument {
public:
    void SetModifiedFlag(bool) override {}
    void UpdateAllViews() override { ++updates; }
    RectF GetVdcExtent() const override { return RectF(0, 0, 1, 1); }
    int updates = 0;
};

TEST(CLmApsRegions, HighlightAndVisibilityUpdateTheViews)
{
    CountingDocument document;
    ApsPtr aps = Make(&document, "h", "grobject", {});
    aps->Highlight();
    EXPECT_TRUE(aps->IsHighlighted());
    aps->HighlightOff();
    EXPECT_FALSE(aps->IsHighlighted()) << "both flags off";
    aps->SetAttribute("visibility", "off");
    aps->SetAttribute("Visibility", "on");  // not exactly "visibility": no redraw
    // One redraw each for Highlight, HighlightOff and the attribute spelled "visibility". The
    // fourth call adds none, so the spelling matters here although attribute lookups ignore case.
    EXPECT_EQ(document.updates, 3);
}

}  // namespace

namespace {

// A document with one view that records where it is asked to zoom.
class ViewDocument : public ModelDocument {
public:
    void SetModifiedFlag(bool) override {}
    void UpdateAllViews() override { calls.push_back("update"); }
    RectF GetVdcExtent() const override { return RectF(0, 0, 64, 64); }
    // Fills in rotation and picture even when it answers false, so a caller that ignores the
    // answer would go on to centre and leave zoom entries in calls.
    bool GetFirstView(int& degrees, RECT& picture) const override
    {
        degrees = rotation;
        // The picture is 1000 by 500 and does not start at 0, so a missing offset or swapped sides
        // change the expected points.
        picture = RECT{100, 50, 1100, 550};
        return hasView;
    }
    // Notes each request as "x,y in" or "x,y out" in the same list as the updates, so the order of
    // the two can be compared.
    void ZoomFirstViewAt(int x, int y, bool zoomIn) override
    {
        calls.push_back(std::to_string(x) + "," + std::to_string(y) + (zoomIn ? " in" : " out"));
    }
    int rotation = 0;
    bool hasView = true;
    std::vector<std::string> calls;
};

TEST(CLmApsRegions, HighlightCentresTheFirstView)
{
    // The centre is (0.25, 0.5). Unrotated that gives x = 100 + 0.25 * 1000 = 350 and y = 50 + 0.5
    // * 500 = 300. At 180 degrees x is mirrored to 100 + 0.75 * 1000 = 850, while y stays in the
    // middle. At 90 and 270 the axes change places: the 300 turns up as x at 90, the 350 as y at
    // 270.
    struct Row {
        int rotation;
        const char* point;
    } rows[] = {{0, "350,300"}, {90, "300,750"}, {180, "850,300"}, {270, "250,350"}};
    for (const Row& row : rows) {
        ViewDocument document;
        document.rotation = row.rotation;
        ApsPtr aps = Make(&document, "h", "grobject", {"1 8 16 24 48"});  // centre (0.25, 0.5)
        aps->Highlight();
        std::string at = row.point;
        // Centring is a zoom in followed by a zoom out at the same point, and the views are
        // updated after both.
        EXPECT_EQ(document.calls, (std::vector<std::string>{at + " in", at + " out", "update"})) << row.rotation;
    }

    ViewDocument noView;
    // GetFirstView now answers false although its values are filled in: the highlight must still
    // update, but not zoom.
    noView.hasView = false;
    ApsPtr alone = Make(&noView, "a", "grobject", {"1 8 16 24 48"});
    alone->Highlight();
    EXPECT_EQ(noView.calls, (std::vector<std::string>{"update"}));

    ViewDocument document;
    ApsPtr empty = Make(&document, "e", "grobject", {});
    empty->Highlight();
    EXPECT_EQ(document.calls, (std::vector<std::string>{"update"})) << "no bounding box: no centring";
    EXPECT_TRUE(empty->IsHighlighted());
}

TEST(CLmApsRegions, AGroupNodeChildIsCentredOnToo)
{
    ViewDocument document;
    ApsPtr parent = Make(&document, "p", "grobject", {"1 8 16 24 48"});
    CLmAps* group = Make(&document, "g", "grnode", {"1 0 0 32 32"}).release();  // centre (16, 16)
    // This child covers the whole extent and so widens the parent's box to it. It is not centred
    // on itself.
    CLmAps* object = Make(&document, "o", "grobject", {"1 0 0 64 64"}).release();
    for (CLmAps* child : {group, object}) {
        // Adding to the list and setting the parent are two steps, and the test does both so that
        // the link holds in each direction.
        parent->GetChildren().Add(child);
        child->SetParent(parent.get());
    }
    parent->Highlight();
    // The parent's box holds its children's: (0, 0)-(64, 64) in VDC.
    EXPECT_EQ(document.calls, (std::vector<std::string>{"600,300 in", "600,300 out", "350,175 in", "350,175 out",
                                                        "update", "update"}));
    EXPECT_TRUE(group->IsHighlighted());
    EXPECT_FALSE(object->IsHighlighted()) << "only group nodes share the highlight";
}

}  // namespace

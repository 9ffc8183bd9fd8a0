// The filter's callbacks as the document receives them: registration, the
// checks of the C functions, and the model they build.
#include "model_dump_ctrl.h"
#include "test_document.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The length leaves out the terminator, and the characters are pointed to, not copied, so the text
// must outlive the callback it is passed to.
CixCounted Text(const char* text)
{
    return CixCounted{static_cast<int32_t>(std::strlen(text)), text};
}

// Starts each test with the callbacks registered, an extent of 200 by 100 and an open picture p1.
// Since y is flipped, VDC (x, y) becomes (x / 200, 1 - y / 100) in the shapes.
struct CallbackTest : ::testing::Test {
    void SetUp() override
    {
        // The list of registrations is shared by all tests, so what an earlier one left has to go
        // before the sixteen of this document are recorded.
        RegisteredCallbacks().clear();
        doc.UseRecordingFilter();
        ASSERT_EQ(doc.RegisterFilterCallbacks(1, 1, 0), 1);
        float vdc[4] = {0, 100, 200, 0};  // x1, y2, x2, y1: y grows downwards in the model
        float extent[6] = {0, 0, 0, 200, 100, 0};
        doc.Fire(3, vdc, extent);
        doc.BeginPicture("p1");
    }
    CLmPic& Picture() { return *doc.GetCurrentPicture(); }
    // Gives null for an unknown id, and also for a structure that the picture holds but does not
    // list by id, such as the hotspots made from texts.
    CLmAps* Aps(const char* id) { return Picture().FindApsById(id); }

    ModelDumpCtrl ctrl;
    TestDocument doc{&ctrl};
};

TEST_F(CallbackTest, SixteenKindsRegisterInOrderAndUnregister)
{
    std::vector<int32_t> kinds;
    for (const RegisteredCallback& r : RegisteredCallbacks()) {
        kinds.push_back(r.kind);
        EXPECT_NE(r.function, nullptr);
        EXPECT_EQ(r.user, doc.User());
    }
    // The order matters: 15 is registered before 14, and there is no kind 9.
    EXPECT_EQ(kinds, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 14, 101, 102}));
    RegisteredCallbacks().clear();
    // With 0 as second argument the same sixteen kinds are registered again, now with a null
    // function and user 0, which takes the document out of the filter.
    EXPECT_EQ(doc.RegisterFilterCallbacks(1, 0, 0), 1);
    ASSERT_EQ(RegisteredCallbacks().size(), 16u);
    for (const RegisteredCallback& r : RegisteredCallbacks())
        EXPECT_TRUE(r.function == nullptr && r.user == 0);
    // A first argument of 2 is refused, and so is kind 9 in the single form below.
    EXPECT_EQ(doc.RegisterFilterCallbacks(2, 1, 0), 0);
    EXPECT_EQ(doc.RegisterFilterCallback(1, 9, 1, 0), 0);
}

TEST_F(CallbackTest, TheFunctionsCheckPointersAndTheirDocument)
{
    CLmLog notADocument;
    // The user value is an object's address squeezed into 32 bits. This one points to a live
    // CObject of another class, so the callback has to check the class and not just for zero.
    const int32_t stranger = static_cast<int32_t>(reinterpret_cast<intptr_t>(static_cast<CObject*>(&notADocument)));
    CixCounted name = Text("x");
    int32_t percent = 50;
    // The user -1 is a mark for this document's own value, put in by the loop. For the kinds that
    // need data, answer 1 means refused and 0 received, but kinds 13, 10 and 8 answer 0 even
    // without a document or data.
    struct Case {
        int32_t kind;
        void* data;
        const void* first;
        int32_t user;
        int32_t answer;
    } cases[] = {
        {5, &name, nullptr, 0, 1},            // no document
        {5, &name, nullptr, 0, 1},
        {5, nullptr, nullptr, -1, 1},         // no data
        {6, &name, nullptr, -1, 0},           // received
        {1, &percent, nullptr, -1, 0},        // progress never cancels
        {1, nullptr, nullptr, -1, 1},
        {11, &name, nullptr, -1, 1},          // no type
        {13, &name, nullptr, 0, 0},           // body: 0 unless asked
        {10, nullptr, nullptr, -1, 0},        // application data: always 0
        {8, nullptr, nullptr, -1, 0},         // the version is a value, null is 0
    };
    // The second row equals the first until here; the address of the other object makes it a case
    // of its own.
    cases[1].user = stranger;
    for (const Case& c : cases) {
        const int32_t user = c.user == -1 ? doc.User() : c.user;
        // The function is called directly, so that the user value can be a wrong one.
        EXPECT_EQ(doc.Callback(c.kind)(c.data, c.first, nullptr, user), c.answer) << "kind " << c.kind;
    }
    // The title comes from the kind 6 row, and the single progress entry from the row with 50. The
    // refused calls left nothing behind.
    EXPECT_EQ(doc.GetDocTitle(), "x");
    EXPECT_EQ(ctrl.progress, (std::vector<int>{50}));
    EXPECT_EQ(ctrl.messages, (std::vector<std::string>{"50%"}));
}

TEST_F(CallbackTest, PicturesRecordTheRequestByNumberAndName)
{
    doc.SetRequest(0, "P2");
    // SetUp began p1, so this is the second picture. The request by name, which ignores case,
    // thereby gets its number 2.
    doc.BeginPicture("p2");
    EXPECT_EQ(doc.GetRequestedPictureNumber(), 2);
    doc.BeginPicture("p3");
    // After a later picture begins, the requested name follows it to p3.
    EXPECT_EQ(doc.GetRequestedPictureId(), "p3");
    EXPECT_EQ(doc.GetPictures().GetSize(), 3);
    EXPECT_EQ(doc.GetCurrentPicture()->GetTitle(), "p3");
}

TEST_F(CallbackTest, RegionsBecomeShapesAndTextsWhileItemsKeepVdc)
{
    doc.BeginAps("a", "grobject");
    // One type item is followed by two coordinate items; the type 1 holds for both, which is why
    // the text repeats it before each rectangle.
    doc.Attribute("region", {{11, {}, {1}, {}}, {16, {20, 10, 60, 30}, {}, {}}, {16, {0, 0, 100, 50}, {}, {}}});
    CLmAps* a = Aps("a");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->GetRegions().GetSize(), 2);
    EXPECT_EQ(a->GetAttributeValue("region"),
              "1 20.000000 10.000000 60.000000 30.000000 1 0.000000 0.000000 100.000000 50.000000");
    const RectF& box = a->GetRegions()[0]->GetBoundingBox();
    // Left is 20 / 200 = 0.1. Since y is flipped, the top comes from the larger value: 1 - 30 /
    // 100 = 0.7, and the bottom is 1 - 10 / 100 = 0.9.
    EXPECT_FLOAT_EQ(box.left, 0.1f);
    EXPECT_FLOAT_EQ(box.top, 0.7f);
    EXPECT_FLOAT_EQ(box.right, 0.3f);
    EXPECT_FLOAT_EQ(box.bottom, 0.9f);
    CLmApsAttrArray found;
    ASSERT_EQ(a->GetAttributesByName("region", found), 1);
    // Item 0 is the type, so item 1 is the first rectangle. Its third value is still 60 and not
    // 0.3: the shapes are made from copies, and the items stay as they arrived.
    const CLmSdrItem& vdc = *found.GetAt(0)->GetItems()->GetAt(1);
    EXPECT_FLOAT_EQ(vdc.GetValues()[2].value.real, 60);
    EXPECT_GE(DecodeFreeCalls(), 3);
}

TEST_F(CallbackTest, AOnePointRectangleIsAPointHotspot)
{
    doc.BeginAps("dot", "grobject");
    // One point is enough here, whereas a region text with a one-point rectangle gives no shape.
    // The second structure spells the same thing as two equal corners.
    doc.Attribute("region", {{11, {}, {1}, {}}, {16, {50, 50}, {}, {}}});
    doc.EndAps("dot");
    doc.BeginAps("flat", "grobject");
    doc.Attribute("region", {{11, {}, {1}, {}}, {16, {150, 20, 150, 20}, {}, {}}});
    doc.EndAps("flat");
    for (const char* id : {"dot", "flat"})
        ASSERT_EQ(Aps(id)->GetRegions().GetSize(), 1) << id;
    struct Case {
        float x, y;
        const char* hit;
    } cases[] = {{0.25f, 0.5f, "dot"}, {0.75f, 0.8f, "flat"}, {0.0f, 0.0f, nullptr}, {0.3f, 0.5f, nullptr}};
    // The dot lies at (50 / 200, 1 - 50 / 100) = (0.25, 0.5) and the flat one at (0.75, 0.8). With
    // a tolerance of 0.001, (0.3, 0.5) is too far from either. The point (0, 0) would hit if
    // missing coordinates were read as zeros.
    for (const Case& c : cases) {
        CLmAps* hit = nullptr;
        for (const char* id : {"dot", "flat"})
            if (!hit)
                hit = Aps(id)->HitTest(PointF(c.x, c.y), 0.001f);
        EXPECT_EQ(hit ? hit->GetId().str() : std::string("none"), c.hit ? c.hit : "none") << c.x << "," << c.y;
    }
}

TEST_F(CallbackTest, TwoPointEllipsesHoldTheirRadiiAsLengths)
{
    doc.BeginAps("e", "grobject");
    // The second pair is a size, not a position: 20 / 200 = 0.1 to each side of 0.5 and 10 / 100 =
    // 0.1 above and below. Flipped like a point, the 10 would come out as 0.9.
    doc.Attribute("region", {{11, {}, {2}, {}}, {16, {100, 50, 20, 10}, {}, {}}});
    ASSERT_EQ(Aps("e")->GetRegions().GetSize(), 1);
    const RectF& box = Aps("e")->GetRegions()[0]->GetBoundingBox();
    EXPECT_NEAR(box.left, 0.4f, 1e-4);
    EXPECT_NEAR(box.right, 0.6f, 1e-4);
    EXPECT_NEAR(box.top, 0.4f, 1e-4);
    EXPECT_NEAR(box.bottom, 0.6f, 1e-4);
}

TEST_F(CallbackTest, ViewContextsStayInVdc)
{
    doc.BeginAps("v", "grobject");
    doc.Attribute("ViewContext", {{16, {1, 2, 3, 4}, {}, {}}});
    // Without a type item the text still begins with 1, as for a rectangle. The numbers are
    // neither scaled nor flipped, and no region shape is made.
    EXPECT_EQ(Aps("v")->GetAttributeValue("viewcontext"), "1 1.000000 2.000000 3.000000 4.000000");
    EXPECT_EQ(Aps("v")->GetRegions().GetSize(), 0);
}

TEST_F(CallbackTest, BodiesAskForPrimitivesByTypeAndPlace)
{
    // Answer 1 asks the filter for the structure's primitives. Objects and paragraphs do so in any
    // spelling of the type, a group node only inside another structure, a layer not at all. A
    // region already gives the shape, so with one the answer is 0.
    struct Case {
        const char* type;
        bool nested;
        bool withRegion;
        int32_t answer;
    } cases[] = {{"grobject", false, false, 1}, {"GrObject", false, false, 1}, {"para", false, false, 1},
                 {"subpara", false, false, 1},  {"grnode", false, false, 0},   {"grnode", true, false, 1},
                 {"grnode", true, true, 0},     {"layer", false, false, 0},    {"grobject", false, true, 0}};
    for (const Case& c : cases) {
        if (c.nested)
            doc.BeginAps("outer", "layer");
        doc.BeginAps("s", c.type);
        if (c.withRegion)
            doc.Attribute("region", {{11, {}, {1}, {}}, {16, {0, 0, 10, 10}, {}, {}}});
        // Asked while the structure is open and after its region has arrived, since the region
        // decides the answer.
        EXPECT_EQ(doc.BeginBody("s"), c.answer) << c.type << (c.nested ? " nested" : "");
        doc.EndAps("s");
        if (c.nested)
            doc.EndAps("outer");
    }
}

TEST_F(CallbackTest, TheDefaultInteractivityLeavesAChildItsOwn)
{
    doc.BeginAps("layer", "layer");
    doc.BeginAps("child", "grobject");
    // The child says off itself. The layer, which closes last, ends up with on, and that must not
    // reach down and overwrite the child.
    doc.Attribute("interactivity", {{14, {}, {}, {"off"}}});
    doc.EndAps("child");
    doc.BeginAps("plain", "grobject");
    doc.EndAps("plain");
    doc.BeginAps("upper", "GrObject");
    doc.EndAps("upper");
    doc.EndAps("layer");
    EXPECT_EQ(Aps("child")->GetAttributeValue("interactivity"), "off");
    EXPECT_FALSE(Aps("child")->IsHotspot(false));
    EXPECT_EQ(Aps("plain")->GetAttributeValue("interactivity"), "on");
    EXPECT_EQ(Aps("layer")->GetAttributeValue("interactivity"), "on");
    CLmApsAttrArray found;
    EXPECT_EQ(Aps("upper")->GetAttributesByName("interactivity", found), 0) << "the type is compared exactly";
    // Each begin had its end, so nothing is open and the layer is the only structure at the top.
    EXPECT_EQ(Picture().GetOpenAps(), nullptr);
    EXPECT_EQ(Aps("child")->GetParent(), Aps("layer"));
    EXPECT_EQ(Picture().GetTopLevelAps().GetSize(), 1);
}

TEST_F(CallbackTest, PrimitivesGoToTheStructureTheyName)
{
    doc.BeginAps("first", "grobject");
    doc.EndAps("first");
    doc.BeginAps("second", "grobject");
    const float rect[4] = {0, 0, 100, 50};
    const float circle[4] = {100, 50, 20, 20};
    const float ring[16] = {0, 0, 200, 0, 200, 100, 0, 100, 50, 25, 150, 25, 150, 75, 50, 75};
    // The flag 3 closes a ring: four points around the whole picture, then four from 50 to 150 and
    // from 25 to 75, which is 0.25 to 0.75 normalised.
    const int32_t flags[8] = {1, 1, 1, 3, 1, 1, 1, 3};
    CixShape shapes[3] = {{32, 1, 4, 1, 2, rect, nullptr, nullptr},
                          {32, 2, 0, 1, 2, circle, nullptr, nullptr},
                          {32, 6, 0, 1, 8, ring, nullptr, flags}};
    CixCounted first = Text("first"), second = Text("second"), nobody = Text("nobody");
    int32_t one = 1, three = 3;
    // The first structure is closed and the second still open, yet the shapes go by the name
    // given. A name without a structure is ignored.
    doc.Fire(15, &first, &one, &shapes[0]);
    doc.Fire(15, &second, &three, shapes);
    doc.Fire(15, &nobody, &one, &shapes[0]);
    ASSERT_EQ(Aps("first")->GetPrimitiveRegions().GetSize(), 1);
    ASSERT_EQ(Aps("second")->GetPrimitiveRegions().GetSize(), 1);
    CArrayOf<CTracker*>& group = *Aps("second")->GetPrimitiveRegions()[0];
    // The shapes of one call form one group, so three of them make one entry with three trackers.
    ASSERT_EQ(group.GetSize(), 3);
    // The 4 in the first shape becomes a margin of 4 / 200 = 0.02, measured against the width of
    // the extent.
    EXPECT_FLOAT_EQ(Aps("first")->GetPrimitiveRegions()[0]->GetAt(0)->GetLineMargin(), 0.02f);
    const RectF& circleBox = group[1]->GetBoundingBox();
    EXPECT_NEAR(circleBox.left, 0.4f, 1e-4);
    EXPECT_NEAR(circleBox.right, 0.6f, 1e-4);
    // The polygon set's inner ring is a hole.
    EXPECT_EQ(group[2]->HitTest(0.1f, 0.1f, 0), kHitInside);
    EXPECT_EQ(group[2]->HitTest(0.5f, 0.5f, 0), kHitOutside);
}

TEST_F(CallbackTest, ThePictureEscapeNamesThePicture)
{
    int32_t id = -4000, count = 3;
    // Members holds what decoding the data will yield. A whole number is taken as the picture's
    // number.
    Members() = {{6, {}, {7}, {}}};
    doc.Fire(102, &id, &count, "abc");
    EXPECT_EQ(doc.GetEscapePictureNumber(), 7);
    // A text is taken as the name, and the number goes back to -1 so that only one of the two is
    // in force.
    Members() = {{14, {}, {}, {"sheet"}}};
    doc.Fire(102, &id, &count, "abc");
    EXPECT_EQ(doc.GetEscapePictureName(), "sheet");
    EXPECT_EQ(doc.GetEscapePictureNumber(), -1);
    // Members of another kind name nothing, so the raw characters are used, as many as count says.
    Members() = {{12, {2.5f}, {}, {}}};
    doc.Fire(102, &id, &count, "raw");
    EXPECT_EQ(doc.GetEscapePictureName(), "raw");
    // Another escape id must leave the name as it was.
    int32_t other = 5;
    doc.Fire(102, &other, &count, "xyz");
    EXPECT_EQ(doc.GetEscapePictureName(), "raw");
}

TEST_F(CallbackTest, HostPageLinksAndTipsComeWithEveryStructure)
{
    // Page mode and the callout have to be there before the structures begin, as tip and link are
    // looked up by the structure's id. Callouts count from 1.
    ctrl.SetHostPage(true);
    PageCallout& callout = ctrl.PageList().Callout(1);
    callout.name = "pump";
    callout.text = "The pump";
    callout.AddLink("http://x/p.html", "Pump page");
    ctrl.PageList().count = 1;
    doc.BeginAps("pump", "grobject");
    doc.BeginAps("valve", "grobject");
    EXPECT_EQ(Aps("pump")->GetScreenTip(), "The pump");
    EXPECT_EQ(Aps("pump")->GetLinkCount(), 1);
    EXPECT_EQ(Aps("pump")->GetLinkUri(0), "'http://x/p.html' 'Pump page' '_top'");
    CLmApsAttrArray tips;
    // A structure the page does not know still gets a tip attribute, an empty one.
    EXPECT_EQ(Aps("valve")->GetAttributesByName("screentip", tips), 1);
    EXPECT_EQ(Aps("valve")->GetScreenTip(), "");
}

// Stands in for the text-to-hotspot library and hands back the text and the target it was given,
// so that the test can see both.
unsigned char __cdecl RecordingSpotgen(void*, const wchar_t* text, const wchar_t* target, Text2HotspotResult* out)
{
    // The result only points to its strings, so they must live on after the return. The next call
    // overwrites them.
    static std::wstring name, link;
    name = L"tip:" + std::wstring(text);
    link = target;
    *out = Text2HotspotResult{1, 3, 0, nullptr, L"9", name.c_str(), link.c_str(), L"_self"};
    return 1;
}

TEST_F(CallbackTest, TextsBecomeHotspotsFromTheirSixteenBitText)
{
    ctrl.SetDocumentUrl("http://host/d.cgm#id(x)");
    doc.UseSpotgen(&RecordingSpotgen);
    const char utf16[] = {'P', 0, '-', 0, '1', 0, 0, 0};  // counted in bytes, with its terminator
    // The 6 counts three characters of two bytes each; the terminator lies behind them.
    CixCounted text{6, utf16};
    const float box[8] = {20, 10, 60, 10, 60, 30, 20, 30};
    EXPECT_EQ(doc.Fire(101, &text, box), 0);
    // Switched off, the same text is accepted with 0 but makes no hotspot, so one structure
    // remains.
    ctrl.SetSpotgen(false);
    EXPECT_EQ(doc.Fire(101, &text, box), 0);
    ASSERT_EQ(Picture().GetAllAps().GetSize(), 1);
    CLmAps& hotspot = *Picture().GetAllAps().GetAt(0);
    // The id is numbered by the document; the "9" in the library's answer does not show up in it.
    EXPECT_EQ(hotspot.GetId(), "Spotgen_1");
    EXPECT_EQ(hotspot.GetType(), "grobject");
    // The hotspot is in the list of all structures but cannot be found by its id.
    EXPECT_EQ(Picture().FindApsById("Spotgen_1"), nullptr);
    EXPECT_EQ(hotspot.GetScreenTip(), "tip:P-1");
    // The target passed on is the drawing's address without its fragment #id(x), joined by the new
    // id.
    EXPECT_EQ(hotspot.GetLinkUri(0), "'http://host/d.cgm' 'Spotgen_1' '_self'");
    EXPECT_EQ(hotspot.GetAttributeValue("region"),
              "3 20.000000 10.000000 60.000000 10.000000 60.000000 30.000000 20.000000 30.000000");
    ASSERT_EQ(hotspot.GetRegions().GetSize(), 1);
    // The point is VDC (40, 20), since 1 - 20 / 100 = 0.8, inside the box from 20 to 60 and 10 to
    // 30.
    EXPECT_EQ(hotspot.GetRegions()[0]->HitTest(0.2f, 0.8f, 0), kHitInside);
}

}  // namespace

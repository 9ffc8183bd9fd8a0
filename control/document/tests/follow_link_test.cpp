// Fragments, hit tests and link following, on a corpus drawing through the
// staged filter and on structures the callbacks build.
#include "document/link_policy.h"
#include "install_path.h"
#include "model_dump_ctrl.h"
#include "test_document.h"
#include "view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

const std::string kS1000d = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const std::string kTwoPictures = std::string(CGM_GENERATED_DIR) + "/plotutils-multipage-binary.cgm";

// Makes null visible as text, so that a part which is absent compares as different from one that
// is present but empty.
std::string Text(const char* part)
{
    return part ? part : "<null>";
}

TEST(Fragment, PartsAndFlags)
{
    // Each flag tells that a part was given: 1 for pictseqno, 2 for pictid, 4 for the picture's
    // argument, 8 for an object id, 16 for an object name and 32 for behaviours. The first row has
    // a picture id, an object id and behaviours: 2 + 8 + 32 = 42. A keyword without a usable value
    // still sets its flag: a bare pictid gives an empty id, and pictseqno(x) gives the number 0.
    struct Case {
        const char* text;
        int32_t flags;
        const char *pictureId, *argument, *objectId, *objectName, *behaviours;
        int seqNo;
    } cases[] = {
        {"pictid(p2).id(pump,view_context,highlight)", 1 * 0 + 2 + 8 + 32, "p2", nullptr, "pump", nullptr,
         "view_context,highlight", 0},
        {"pictseqno( 3 ,_blank)", 1 + 4, nullptr, "_blank", nullptr, nullptr, nullptr, 3},
        {"valve", 8, nullptr, nullptr, "valve", nullptr, nullptr, 0},
        {"name(Main Valve)", 16, nullptr, nullptr, nullptr, "Main Valve", nullptr, 0},
        {"pictid", 2, "", nullptr, nullptr, nullptr, nullptr, 0},
        {"", 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
        {"pictseqno(x)", 1, nullptr, nullptr, nullptr, nullptr, nullptr, 0},
        // A name that begins like a keyword is a name.
        {"identity", 8, nullptr, nullptr, "identity", nullptr, nullptr, 0},
        {"pictA.nameplate", 2 + 8, "pictA", nullptr, "nameplate", nullptr, nullptr, 0},
        {"p1.id(a, zoom)", 2 + 8 + 32, "p1", nullptr, "a", nullptr, "zoom", 0},
    };
    for (const Case& c : cases) {
        CLmFragment f(c.text);
        EXPECT_EQ(f.GetFlags(), c.flags) << c.text;
        EXPECT_EQ(Text(f.GetPictureId()), Text(c.pictureId)) << c.text;
        EXPECT_EQ(Text(f.GetPictureArgument()), Text(c.argument)) << c.text;
        EXPECT_EQ(Text(f.GetObjectId()), Text(c.objectId)) << c.text;
        EXPECT_EQ(Text(f.GetObjectName()), Text(c.objectName)) << c.text;
        EXPECT_EQ(Text(f.GetBehaviours()), Text(c.behaviours)) << c.text;
        EXPECT_EQ(f.GetPictureSeqNo(), c.seqNo) << c.text;
        EXPECT_EQ(f.GetLength(), int(std::strlen(c.text)));
    }
}

TEST(LinkPolicy, OnlyWebSchemesRelativeAndLocalFilesOfLocalDrawings)
{
    // The scheme is compared without regard to case or leading blanks. A local file is followed
    // only when the drawing is local as well. In dir/a:b.html the colon comes after a slash, so it
    // ends no scheme and the address is relative.
    struct Case {
        const char* uri;
        const char* drawing;
        bool followed;
    } cases[] = {
        {"http://x/a.html", "http://h/d.cgm", true},     {"HTTPS://x/a.html", "http://h/d.cgm", true},
        {"#id(pump)", "http://h/d.cgm", true},           {"other.cgm#pictseqno(2)", "http://h/d.cgm", true},
        {"javascript:alert(1)", "C:/d.cgm", false},      {" JavaScript:alert(1)", "http://h/d.cgm", false},
        {"vbscript:msgbox", "http://h/d.cgm", false},    {"data:text/html,x", "http://h/d.cgm", false},
        {"file:///C:/secret.txt", "http://h/d.cgm", false}, {"C:/secret.txt", "http://h/d.cgm", false},
        {"file:///C:/docs/b.cgm", "file:///C:/docs/a.cgm", true}, {"C:/docs/b.cgm", "C:/docs/a.cgm", true},
        {"dir/a:b.html", "http://h/d.cgm", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsFollowableLink(c.uri, c.drawing), c.followed) << c.uri << " from " << c.drawing;
}

// Stands in for a window and keeps what the document tells its views: every hint in order, but
// only the fragment of the last update. The fragment is borrowed from the document and is null
// when the update carried another object or none.
struct RecordingView : CView {
    void OnUpdate(CView*, LPARAM hint, CObject* object) override
    {
        hints.push_back(int(hint));
        fragment = object && object->IsKindOf(RUNTIME_CLASS(CLmFragment)) ? static_cast<CLmFragment*>(object) : nullptr;
    }
    std::vector<int> hints;
    CLmFragment* fragment = nullptr;
};

// A picture of the callbacks' making in the VDC extent (0, 0)-(100, 100),
// the picture rectangle (0, 0)-(1000, 1000).
struct ModelTest : ::testing::Test {
    void SetUp() override
    {
        // As the control's registration types drawings.
        HKEY key;
        // Writes to the registry of the machine running the test, and nothing here removes the key
        // afterwards. The size of 10 is the nine characters of the type and the terminating zero.
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ".cgm", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "Content Type", 0, REG_SZ, reinterpret_cast<const BYTE*>("image/cgm"), 10);
        RegCloseKey(key);
        // The list of callbacks is shared between tests, so what an earlier one registered is
        // dropped before this document registers its own.
        RegisteredCallbacks().clear();
        doc->UseRecordingFilter();
        doc->RegisterFilterCallbacks(1, 1, 0);
        float vdc[4] = {0, 0, 100, 100};
        float extent[6] = {0, 0, 0, 100, 100, 1};
        doc->Fire(3, vdc, extent);
        // Makes ten logical units of each VDC unit, so a hit at (150, 150) tests the VDC point
        // (15, 15).
        doc->SetPictureRect(RECT{0, 0, 1000, 1000});
        doc->BeginPicture("p1");
        doc->AddView(&view);
    }
    void TearDown() override
    {
        // The view is a member of the fixture and the document lives on the heap, so the view is
        // taken off the list before the document is released.
        doc->RemoveView(&view);
        doc->ExternalRelease();
    }
    // Leaves the structure open. The caller ends it, and whatever is begun before that becomes its
    // child.
    void Region(const char* id, const char* type, int kind, std::vector<float> points)
    {
        doc->BeginAps(id, type);
        // The first member gives the shape kind and the second its points. Kind 1 takes two
        // corners, kind 2 in this use a centre and two radii, and kind 3 the corners of a polygon.
        doc->Attribute("region", {{11, {}, {kind}, {}}, {16, points, {}, {}}});
    }
    // Not a pure query: a hit also makes the structure the hot one and moves the highlight to it,
    // so the order of calls matters to tests that look at the highlight.
    std::string Hit(float x, float y, float tolerance = 0)
    {
        return doc->HitTestHotspot(PointF(x, y), tolerance) ? doc->GetHotAps()->GetId().str() : "none";
    }

    ModelDumpCtrl ctrl;
    TestDocument* doc = new TestDocument(&ctrl);
    RecordingView view;
};

TEST_F(ModelTest, HitsFindTheNearestHotspotOfTheLastStructure)
{
    // The box is ended last, so inner and nested are its children, while over is a later sibling
    // that overlaps it between 30 and 40 in both directions.
    Region("box", "grobject", 1, {10, 10, 40, 40});
    Region("inner", "grnode", 1, {20, 20, 30, 30});  // a group node is no hotspot: its parent wins
    doc->EndAps("inner");
    Region("nested", "grobject", 2, {25, 35, 3, 3});
    doc->EndAps("nested");
    doc->EndAps("box");
    Region("over", "grobject", 3, {30, 30, 60, 30, 60, 60, 30, 60});
    doc->EndAps("over");
    struct Case {
        float x, y, tolerance;
        // Coordinates are logical, ten to a VDC unit. The left edge of the box lies at 100, so x =
        // 95 misses it without a tolerance and hits with 10; the corner (100, 100) itself counts
        // as inside. The polygon ends at 600, and even a tolerance of 20 does not bring in 610.
        const char* hit;
    } cases[] = {
        {150, 150, 0, "box"},    {250, 250, 0, "box"},    {350, 350, 0, "over"},  // the later structure wins
        {450, 450, 0, "over"},   {590, 590, 0, "over"},   {610, 450, 0, "none"},
        // The tolerance widens a rectangle, not a polygon's edges.
        {610, 450, 20, "none"},  {95, 150, 0, "none"},    {95, 150, 10, "box"},   {100, 100, 0, "box"},
        {700, 700, 0, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hit(c.x, c.y, c.tolerance), c.hit) << c.x << "," << c.y;
    // Inside the nested ellipse and its parent: the nested one is nearer.
    EXPECT_EQ(Hit(250, 350), "nested");
    // The ellipse is centred on VDC (25, 35) with radius 3. This point is 3.5 below the centre,
    // outside the ellipse but still in the box.
    EXPECT_EQ(Hit(250, 385), "box");
    EXPECT_TRUE(doc->GetHotAps()->IsHighlighted());
    EXPECT_EQ(Hit(150, 150), "box");
    EXPECT_FALSE(doc->GetCurrentPicture()->FindApsById("nested")->IsHighlighted()) << "the last hit lost its highlight";
    EXPECT_EQ(doc->GetHotDispatch(), doc->GetHotAps()->GetIDispatch(false));
}

TEST_F(ModelTest, HitsFollowAStructuresOwnTransform)
{
    // The transform maps x to 50 - 2y and y to 2x, so the square from 10 to 20 is drawn from 10 to
    // 30 in x and from 20 to 40 in y.
    Region("moved", "grobject", 1, {10, 10, 20, 20});
    doc->EndAps("moved");
    CLmAps* moved = doc->GetCurrentPicture()->FindApsById("moved");
    // A quarter turn about the origin, doubled: (15, 15) is drawn at (-30, 30).
    moved->m_transform = XFormF(0, 2, -2, 0, 50, 0);
    // VDC (15, 15) lies inside the region as stored but outside it as drawn, so a test that
    // ignored the transform would report a hit here.
    EXPECT_EQ(Hit(150, 150), "none");
    EXPECT_EQ(Hit(200, 300), "moved");  // VDC (20, 30) = (50 - 2*15, 2*15)
    EXPECT_EQ(Hit(320, 500), "none");
}

TEST_F(ModelTest, LinksStayInTheControlOrGoToTheBrowser)
{
    ctrl.SetDocumentUrl("http://host/dir/a.cgm");
    // Links to the open drawing stay in the control and show up as one view update, unless the
    // fragment's picture argument names a frame. Others are handed to the browser with a target:
    // the picture argument or the behaviour, where _blank becomes an empty target and _replace
    // becomes _self. Refused schemes cause neither a navigation nor an update.
    struct Case {
        const char* uri;
        const char* behaviour;
        bool hostPage;
        const char* navigation;  // null: none
        int hints;
    } cases[] = {
        {"#pictid(p1).id(pump,highlight)", "", false, nullptr, 1},
        {"a.cgm#id(pump)", "", false, nullptr, 1},
        {"http://host/dir/a.cgm#name(x)", "", false, nullptr, 1},
        {"other.cgm#pictseqno(2,viewer)", "", false, "other.cgm#pictseqno(2,viewer) -> viewer", 0},
        {"other.cgm", "_blank", false, "other.cgm -> ", 0},
        {"#pictseqno(1,frame2)", "", false, "#pictseqno(1,frame2) -> frame2", 0},
        {"page.html", "_replace", false, "page.html -> _self", 0},
        {"page.html", "_top", false, "page.html -> _top", 0},
        {"page.html", "_top", true, "page.html -> pagetarget", 0},
        {"javascript:alert(document.cookie)", "_self", false, nullptr, 0},
        {"file:///C:/secret.html", "_self", false, nullptr, 0},
    };
    // Set for all rows, but it shows only in the one with a host page, where it takes the place of
    // _top.
    ctrl.SetLinkTarget("pagetarget");
    for (const Case& c : cases) {
        // Both records are emptied for each row, because the same control and view serve them all.
        ctrl.navigations.clear();
        view.hints.clear();
        ctrl.SetHostPage(c.hostPage);
        CLmLinkUri link(c.uri, "t", c.behaviour);
        doc->FollowLink(&link);
        if (c.navigation)
            EXPECT_EQ(ctrl.navigations, (std::vector<std::string>{c.navigation})) << c.uri;
        else
            EXPECT_TRUE(ctrl.navigations.empty()) << c.uri << " went to " << ctrl.navigations[0];
        EXPECT_EQ(int(view.hints.size()), c.hints) << c.uri;
        if (c.hints) {
            EXPECT_EQ(view.hints[0], 1);
            // Compares pointers: the view has to be given the document's own current fragment, not
            // a copy or the one from an earlier link.
            EXPECT_EQ(view.fragment, doc->GetFragment());
        }
    }
    // An empty address means the drawing itself, and a relative one is resolved against the
    // drawing's folder. Case does not matter, in the host or in the path.
    EXPECT_EQ(doc->IsSameDocument(""), 1);
    EXPECT_EQ(doc->IsSameDocument("a.cgm"), 1);
    EXPECT_EQ(doc->IsSameDocument("HTTP://HOST/dir/A.cgm"), 1);
    EXPECT_EQ(doc->IsSameDocument("b.cgm"), 0);
}

TEST(FollowLink, AnotherPictureOfTheSameFileIsImportedInPlace)
{
    InstallPathScope install(StagingFolder());
    CommLMApp app;
    ModelDumpCtrl ctrl;
    auto* doc = new TestDocument(&ctrl);
    RecordingView view;
    doc->AddView(&view);
    ctrl.SetDocumentUrl(kTwoPictures.c_str());
    ASSERT_TRUE(doc->OnOpenDocument(kTwoPictures.c_str())) << ctrl.Log().GetText();
    ASSERT_NE(doc->GetMetafile(), nullptr);
    // A copy of the title, since following the link replaces the picture it came from.
    const CString first = doc->GetCurrentPicture()->GetTitle();
    // Opening the file may already have notified the view, so the record is emptied to leave only
    // what the link causes.
    view.hints.clear();
    CLmLinkUri link("#pictseqno(2)", "", "");
    doc->FollowLink(&link);
    EXPECT_TRUE(ctrl.navigations.empty());
    EXPECT_EQ(doc->GetRequestedPictureNumber(), 2);
    ASSERT_NE(doc->GetMetafile(), nullptr) << ctrl.Log().GetText();
    EXPECT_NE(doc->GetCurrentPicture()->GetTitle(), first);
    // Hint 0 sets this apart from a link within the loaded picture, which sends hint 1 and keeps
    // the model.
    EXPECT_EQ(view.hints, (std::vector<int>{0})) << "the reopened document's initial update";
    doc->RemoveView(&view);
    doc->ExternalRelease();
}

TEST(HitTest, TheCorpusDrawingsHotspotsAtTheirRegions)
{
    InstallPathScope install(StagingFolder());
    CommLMApp app;
    ModelDumpCtrl ctrl;
    ctrl.SetSpotgen(false);  // text hotspots would be the nearer ones
    auto* doc = new TestDocument(&ctrl);
    ctrl.SetDocumentUrl(kS1000d.c_str());
    ASSERT_TRUE(doc->OnOpenDocument(kS1000d.c_str()));
    CLmPic* picture = doc->GetCurrentPicture();
    ASSERT_NE(picture, nullptr);
    int tested = 0;
    for (int i = 0; i < picture->GetAllAps().GetSize(); ++i) {
        CLmAps* aps = picture->GetAllAps().GetAt(i);
        // Takes only structures with a single region, so that the box worked out below describes
        // the whole hotspot.
        if (aps->GetRegions().GetSize() != 1 || aps->GetId().Left(3) != "hot")
            continue;
        ++tested;
        // The region's box in VDC, from the attribute's points.
        CLmApsAttrArray found;
        ASSERT_EQ(aps->GetAttributesByName("region", found), 1);
        // Item 0 of the attribute is the shape kind and item 1 the points, stored as x and y in
        // turn.
        const std::vector<SdrValueCell>& v = found.GetAt(0)->GetItems()->GetAt(1)->GetValues();
        float left = v[0].value.real, right = left, top = v[1].value.real, bottom = top;
        for (size_t k = 0; k + 1 < v.size(); k += 2) {
            left = std::min(left, v[k].value.real);
            right = std::max(right, v[k].value.real);
            top = std::min(top, v[k + 1].value.real);
            bottom = std::max(bottom, v[k + 1].value.real);
        }
        // The probes sit one hundredth of the width to either side of the left edge, at
        // mid-height, where a rectangle and an ellipse both reach their box. A region from 100 to
        // 300 is probed at 102 and at 98, besides its centre.
        const float in = (right - left) / 100;
        PointF points[3] = {PointF((left + right) / 2, (top + bottom) / 2), PointF(left + in, (top + bottom) / 2),
                            PointF(left - in, (top + bottom) / 2)};
        // Converts in place; from here on the points are logical, as the hit test expects.
        ASSERT_EQ(doc->VdcToLogical(points, 3), 1);
        EXPECT_EQ(doc->HitTestHotspot(points[0], 0), 1) << aps->GetId();
        EXPECT_EQ(doc->GetHotAps(), aps) << aps->GetId();
        EXPECT_EQ(doc->GetHotScreenTip(), aps->GetScreenTip());
        EXPECT_TRUE(doc->HitTestHotspot(points[1], 0) && doc->GetHotAps() == aps) << "edge of " << aps->GetId();
        // The return value is not checked, because a neighbouring hotspot may well lie here. It is
        // enough that the hot structure is no longer this one.
        doc->HitTestHotspot(points[2], 0);
        EXPECT_NE(doc->GetHotAps(), aps) << "left of " << aps->GetId();
    }
    // Without a lower bound the test would also pass if the filter above skipped every structure.
    EXPECT_GE(tested, 10);
    doc->ExternalRelease();
}

}  // namespace

namespace {

// What a fragment selects in a corpus drawing: the picture it imports and
// the structures its object part names.
TEST(Fragment, SelectionsInADrawing)
{
    InstallPathScope install(StagingFolder());
    CommLMApp app;
    ModelDumpCtrl ctrl;
    ctrl.SetSpotgen(false);
    auto* doc = new TestDocument(&ctrl);
    ctrl.SetDocumentUrl(kS1000d.c_str());
    // The last two rows ask for a picture the file does not have. The import logs that and falls
    // back to the first picture, where the object part is still looked up, so hot007 is found
    // after pictseqno(2).
    struct Case {
        const char* fragment;
        bool pictureFound;
        const char* selected;  // ids of the selected structures, "" for none
        const char* behaviours;
    } cases[] = {
        {"pictid(Picture 1).id(hot007,view_context)", true, "hot007", "view_context"},
        {"pictseqno(1).id(hot002,highlight)", true, "hot002", "highlight"},
        {"id(hot008,zoom)", true, "hot008", "zoom"},
        {"name(9,select)", true, "hot009", "select"},
        {"id(hot010,view_context,highlight,zoom)", true, "hot010", "view_context,highlight,zoom"},
        {"hot011", true, "hot011", "<null>"},
        {"id(nothere,highlight)", true, "", "highlight"},
        {"name(no such name)", true, "", "<null>"},
        {"pictseqno(2).id(hot007)", false, "hot007", "<null>"},
        {"pictid(sheet 9)", false, "", "<null>"},
    };
    for (const Case& c : cases) {
        // The log gathers messages over all rows, so it is cleared to keep one row's missing
        // picture out of the next.
        ctrl.Log().Clear();
        ctrl.SetUriFragment(c.fragment);
        ASSERT_TRUE(doc->OnOpenDocument(kS1000d.c_str())) << c.fragment;
        ASSERT_NE(doc->GetCurrentPicture(), nullptr) << c.fragment;
        EXPECT_EQ(doc->GetCurrentPicture()->GetTitle(), "Picture 1") << c.fragment;
        EXPECT_EQ(ctrl.Log().GetText().Find("Specified picture not found") < 0, c.pictureFound)
            << c.fragment << ": " << ctrl.Log().GetText();
        CLmFragment* f = doc->GetFragment();
        std::string selected;
        // An id names at most one structure, while a name may match several, whose ids are joined
        // with blanks in the order found. A fragment without an object part leaves the string
        // empty.
        if (f->GetObjectId()) {
            if (CLmAps* aps = doc->GetCurrentPicture()->FindApsById(f->GetObjectId()))
                selected = aps->GetId().str();
        } else if (f->GetObjectName()) {
            CLmApsArray named = doc->GetCurrentPicture()->GetApsByName(f->GetObjectName());
            for (int i = 0; i < named.GetSize(); ++i)
                selected += (i ? " " : "") + named.GetAt(i)->GetId().str();
        }
        EXPECT_EQ(selected, c.selected) << c.fragment;
        EXPECT_EQ(Text(f->GetBehaviours()), c.behaviours) << c.fragment;
        // Holds for the fallback as well: after pictseqno(2) the request is back at 1, the picture
        // that was really loaded.
        EXPECT_EQ(doc->GetRequestedPictureNumber(), 1) << c.fragment;
    }
    doc->ExternalRelease();
}

}  // namespace

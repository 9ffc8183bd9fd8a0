// Event listeners, the redraw switch and the document object's members,
// from JScript on a corpus drawing.
#include "document/aps.h"
#include "document/pic.h"
#include "webcgm_page.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <cmath>

namespace {

// Runs JScript against a control that has a corpus drawing open and checks which listeners a fired
// event reaches, how many redraws the view counts and what the document object answers. The
// fixture opens the drawing, notes two structure ids and defines script globals. The tests
// register listeners on d, fire through ctl and read results back as text. The script variable
// calls carries the trace from the listeners to the assertion. Live objects are counted before the
// control is made and after it is released, so a leaked reference fails the test.
const std::string kDrawing = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";

class Events : public ::testing::Test {
protected:
    // The install path scope is built before SetUp and destroyed after TearDown, so it covers the
    // control's whole life.
    Events() : install(StagingFolder()) {}
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Taken before the control exists, so the control itself has to be gone as well when
        // TearDown compares.
        baseline = CCmdTarget::LiveObjects();
        page = new PageControl;
        ASSERT_TRUE(page->Open(kDrawing));
        CLmApsArray& all = page->Document()->GetCurrentPicture()->GetAllAps();
        // Guards the reads of elements 0 and 1 below.
        ASSERT_GE(all.GetSize(), 2);
        first = all.GetAt(0)->GetId().str();
        second = all.GetAt(1)->GetId().str();
        // Made after the drawing is open, because the first script reads firstPicture at once and
        // keeps it in p.
        scripts = new WebCGMScripts(page);
        // A, B and C each append their letter to calls. fire() empties calls first, so what it
        // returns belongs to one delivery. The numbers 0, 1, 0, 0 are button, press count, x and
        // y.
        ASSERT_TRUE(scripts->Run("var d = ctl.getWebCGMDocument(); var p = d.firstPicture; var calls = '';"
                                 "function A(e) { calls += 'A' } function B(e) { calls += 'B' }"
                                 "function C(e) { calls += 'C' }"
                                 "function fire(type, id) { calls = ''; ctl.fire(type, id, 0, 1, 0, 0); return calls }"))
            << scripts->LastError();
    }
    void TearDown() override
    {
        // The engine goes before the page, so that script variables such as d and p no longer hold
        // objects when the live count is compared.
        delete scripts;
        // The control is reference counted: this gives up the reference that came with new, in
        // place of a delete.
        page->ExternalRelease();
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline) << "every script object is gone with the page";
        CoUninitialize();
    }
    // Pastes both arguments between single quotes in script text, so neither may contain a quote
    // or a backslash.
    std::string Fire(const std::string& type, const std::string& id)
    {
        return scripts->Eval("fire('" + type + "', '" + id + "')");
    }
    // A failed assertion leaves only this helper: the failure is recorded, but the calling test
    // carries on with its next line.
    void Run(const std::string& code) { ASSERT_TRUE(scripts->Run(code)) << code << ": " << scripts->LastError(); }

    InstallPathScope install;
    long baseline = 0;
    PageControl* page = nullptr;
    WebCGMScripts* scripts = nullptr;
    // Ids of the first two structures in GetAllAps order, used as event targets and for lookups
    // from script.
    std::string first, second;
};

TEST_F(Events, ListenersAreCalledInOrderOncePerType)
{
    // Registration order is call order, so the three letters come back as ABC.
    Run("d.addEventListener('mousedown', A); d.addEventListener('mousedown', B); d.addEventListener('mousedown', C)");
    EXPECT_EQ(Fire("mousedown", first), "ABC");
    // Removing B leaves A, C; adding it again puts it at the end, not back in its old place, hence
    // ACB.
    Run("d.removeEventListener('mousedown', B); d.addEventListener('mousedown', B)");
    EXPECT_EQ(Fire("mousedown", first), "ACB");
    // The second add of A for click is ignored: one letter comes back, not AA. The mouseup
    // registration is separate and must survive the removal for click further down.
    Run("d.addEventListener('click', A); d.addEventListener('click', A); d.addEventListener('mouseup', A)");
    EXPECT_EQ(Fire("click", first), "A");
    EXPECT_EQ(Fire("mouseup", first), "A");
    EXPECT_EQ(Fire("mouseover", first), "");
    Run("d.addEventListener('Click', C); d.addEventListener('wheel', C)");
    EXPECT_EQ(Fire("click", first), "A") << "types are compared exactly";
    // One removal is enough after the double add. A null listener must be accepted by both calls
    // without a script error, since Run fails on one.
    Run("d.removeEventListener('click', A); d.addEventListener('click', null); d.removeEventListener('click', null)");
    EXPECT_EQ(Fire("click", first), "");
    EXPECT_EQ(Fire("mouseup", first), "A") << "removed for one type only";
}

TEST_F(Events, ChangesDuringADelivery)
{
    // The click list is Remover, B, Adder. In the first delivery Remover takes B out before its
    // turn, and Adder appends C too late to be called.
    Run("function Remover(e) { calls += 'R'; d.removeEventListener('click', B) }"
        "function Adder(e) { calls += 'D'; d.addEventListener('click', C) }"
        "d.addEventListener('click', Remover); d.addEventListener('click', B); d.addEventListener('click', Adder)");
    EXPECT_EQ(Fire("click", first), "RD") << "the removed listener is skipped, the added one waits";
    // Adder adds C a second time here, but C is already listed, so it is called once. A duplicate
    // entry would not show until a later delivery.
    EXPECT_EQ(Fire("click", first), "RDC");
}

TEST_F(Events, NoStructureNoListener)
{
    // The second listener would cancel the default, so a result of false from ctl.fire proves that
    // it did not run for an empty id.
    Run("d.addEventListener('click', A); d.addEventListener('click', function (e) { ctl.preventDefaultBehavior = true })");
    EXPECT_EQ(Fire("click", ""), "");
    EXPECT_EQ(scripts->Eval("ctl.fire('click', '', 0, 1, 0, 0)"), "false");
}

TEST_F(Events, PreventingTheDefaultLastsOneEvent)
{
    Run("d.addEventListener('mousedown', function (e) { ctl.preventDefaultBehavior = true })");
    // ctl.fire answers whether a listener prevented the default action.
    EXPECT_EQ(scripts->Eval("ctl.fire('mousedown', '" + first + "', 0, 1, 0, 0)"), "true");
    // No listener is registered for click, so nothing in this event could clear the flag; it has
    // to be reset for each event.
    EXPECT_EQ(scripts->Eval("ctl.fire('click', '" + first + "', 0, 1, 0, 0)"), "false")
        << "a cancel does not carry over to the next event";
    EXPECT_EQ(scripts->Eval("ctl.fire('mousedown', '" + first + "', 0, 1, 0, 0)"), "true");
    // The flag set by the event before must also be reset when there is no structure and no
    // listener runs.
    EXPECT_EQ(scripts->Eval("ctl.fire('mousedown', '', 0, 1, 0, 0)"), "false");
}

TEST_F(Events, AThrowingListenerStopsNoOne)
{
    // One listener throws an Error object and the other causes a runtime error by reading a member
    // of null. Both log their letter first, so the trace shows that they ran.
    Run("d.addEventListener('click', A);"
        "d.addEventListener('click', function (e) { calls += 'T'; throw new Error('listener fails') });"
        "d.addEventListener('click', function (e) { calls += 'N'; null.member });"
        "d.addEventListener('click', B)");
    // The catch turns an exception that leaves the delivery into readable text, so a failure here
    // shows its number instead of a failed evaluation.
    EXPECT_EQ(scripts->Eval("(function () { try { return fire('click', '" + first +
                            "') } catch (e) { return 'escaped ' + e.number } })()"),
              "ATNB");
}

TEST_F(Events, TheControlGoesDuringADelivery)
{
    // The object lives on until its delivery ends: shutting frees nothing at once.
    Run("var freed = -1; d.addEventListener('click', function (e) { calls += 'S'; var n = host.liveObjects();"
        "ctl.shut(); freed = n - host.liveObjects() }); d.addEventListener('click', B);"
        "d = null; p = null; CollectGarbage()");
    // Does not use fire(), because both the trace and the returned flag are needed. B is
    // registered after the closing listener and must be missing from the trace.
    EXPECT_EQ(scripts->Eval("(function () { calls = ''; var r = ctl.fire('click', '" + first +
                            "', 0, 1, 0, 0); return calls + ' ' + r })()"),
              "S false")
        << "the listeners went with the control";
    // The variable starts at -1, so 0 shows both that the listener got past shut() and that no
    // object was released while it ran.
    EXPECT_EQ(scripts->Eval("freed"), "0");
    EXPECT_EQ(Fire("click", first), "") << "a new document object starts without listeners";
}

TEST_F(Events, TheEventCarriesTargetAndMouse)
{
    // The last four arguments are button, press count, x and y: 2, 3, 12.5, -4 come back as
    // clientX 12.5, clientY -4, button 2 and numPressed 3. The event is stored in kept so that it
    // can be used after the delivery.
    Run("var kept = null; d.addEventListener('mouseup', function (e) { kept = e;"
        "calls = [e.type, e.target.apsId, e.clientX, e.clientY, e.button, e.numPressed, e.ctrlKey, e.shiftKey,"
        "e.altKey, e.metaKey].join(' ') });"
        "ctl.fire('mouseup', '" +
        second + "', 2, 3, 12.5, -4)");
    EXPECT_EQ(scripts->Eval("calls"), "mouseup " + second + " 12.5 -4 2 3 false false false false");
    // Compares identity: the event hands out the same script object as a lookup by id, not a
    // second wrapper for the structure.
    EXPECT_EQ(scripts->Eval("kept.target === p.getAppStructureById('" + second + "')"), "true");
    // Event members stay writable after the delivery. The null target joins as empty text, which
    // leaves the trailing comma in the expected string.
    Run("kept.type = 'x'; kept.clientX = '7'; kept.button = 9; kept.target = null");
    EXPECT_EQ(scripts->Eval("[kept.type, kept.clientX, kept.button, kept.target].join(',')"),
              "x,7,9,");
    // Identifiers: positions 1 to 10.
    EXPECT_EQ(scripts->Eval("typeof kept.numPressed + typeof kept.ctrlKey"), "numberboolean");
}

TEST_F(Events, AClickAtAHotspotReachesItsListener)
{
    CLmDocCgm* doc = page->Document();
    CLmApsArray& all = doc->GetCurrentPicture()->GetAllAps();
    std::string id;
    PointF centre;
    // Looks for the first structure that is hit at the centre of its own box; a non-empty id ends
    // the loop.
    for (int i = 0; i < all.GetSize() && id.empty(); ++i) {
        RectF box;
        if (!all.GetAt(i)->GetBoundingBox(box))
            continue;
        PointF point((box.left + box.right) / 2, (box.top + box.bottom) / 2);
        // The conversion works in place, so a copy is converted and point stays normalized for the
        // later conversion to VDC.
        PointF logical = point;
        // The order matters: convert, hit test, then ask which object was hit. Another structure
        // may lie over the centre, so the hit object is compared with this structure's own
        // dispatch.
        if (doc->NormalizedToLogical(&logical, 1) && doc->HitTestHotspot(logical, 0) &&
            doc->GetHotDispatch() == all.GetAt(i)->GetIDispatch(false)) {
            id = all.GetAt(i)->GetId().str();
            centre = point;
            doc->NormalizedToVdc(&centre, 1);
        }
    }
    ASSERT_FALSE(id.empty()) << "the drawing has a hotspot hit at its centre";
    // Coordinates pass through decimal text on the way to the script, so both sides are rounded to
    // whole numbers before they are compared.
    Run("d.addEventListener('click', function (e) { calls = e.target.apsId + ' ' + Math.round(e.clientX) + ' ' +"
        "Math.round(e.clientY) })");
    Run("calls = ''; ctl.fireAt('click', " + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ")");
    EXPECT_EQ(scripts->Eval("calls"), id + " " + std::to_string(int(std::lround(centre.x))) + " " +
                                          std::to_string(int(std::lround(centre.y))));
}

TEST_F(Events, ALoadFromAListenerWaitsForTheDeliveryToEnd)
{
    // The first listener asks for a load and at once records the load count; the second reads its
    // target. target is looked up beforehand to see what a kept structure answers after the load.
    Run("var seen = [];"
        "d.addEventListener('click', function (e) { d.src = ctl.src; seen.push(ctl.loads()) });"
        "d.addEventListener('click', function (e) { seen.push(e.target.apsId) });"
        "var target = p.getAppStructureById('" +
        first + "');");
    Run("ctl.fire('click', '" + first + "', 0, 1, 0, 0)");
    // A count of 0 means that the assignment to src had not loaded anything by the time the
    // listener went on.
    EXPECT_EQ(scripts->Eval("seen.join(' ')"), "0 " + first) << "the second listener still saw the drawing";
    EXPECT_EQ(scripts->Eval("ctl.loads()"), "1");
    EXPECT_EQ(scripts->Eval("'[' + target.apsId + ']' + (d.firstPicture === p)"), "[]false")
        << "after the delivery the drawing was loaded again";
    // d stays usable across the load: it leads to the new picture, where the same id is found
    // again.
    EXPECT_EQ(scripts->Eval("d.firstPicture.getAppStructureById('" + first + "').apsId"), first);
}

TEST_F(Events, TheRedrawSwitch)
{
    // Three changes that each ask for a redraw. The script also defines s, which a later step
    // uses.
    const std::string move = "var s = p.getAppStructureById('" + first + "'); s.translate(1, 0, 'combine');"
                             "s.rotate(5, 0, 0, 'combine'); s.setStyleProperty('fill-color', '#ff0000');";
    Run("d.setRedraw('disableAll');" + move);
    EXPECT_EQ(page->View().redraws, 0);
    Run("d.setRedraw('EnableAll')");
    EXPECT_EQ(page->View().redraws, 0) << "mode texts are exact";
    Run("d.setRedraw('enableAll')");
    // The three changes made while redraw was off are covered by a single redraw when it is
    // switched on.
    EXPECT_EQ(page->View().redraws, 1);
    Run(move);
    // With redraw on, each of the three changes counts: 1 + 3 = 4.
    EXPECT_EQ(page->View().redraws, 4);
    Run("s.setAppStructureAttr('screentip', 'x'); s.setAttributeNS('u', 'a:b', 'v'); s.scale(2, 2, 0, 0, 'nothing')");
    EXPECT_EQ(page->View().redraws, 5) << "attributes do not redraw; transforms do whatever the mode";
}

TEST_F(Events, DocumentMembers)
{
    CLmDocCgm* doc = page->Document();
    EXPECT_EQ(scripts->Eval("d.metafileDescription"), doc->GetDescription().str());
    EXPECT_EQ(scripts->Eval("d.metafileID"), doc->GetDocTitle().str());
    // Makes sure that the title comparison above did not just match two empty texts.
    EXPECT_FALSE(doc->GetDocTitle().IsEmpty());
    EXPECT_EQ(scripts->Eval("d.metafileVersion"), std::to_string(doc->GetMetafileVersion()));
    // Assigning to these members must neither raise a script error nor change what they return.
    Run("d.metafileVersion = 1; d.metafileID = 'x'; d.firstPicture = null");
    EXPECT_EQ(scripts->Eval("[d.metafileVersion, d.metafileID, d.firstPicture === p].join(' ')"),
              std::to_string(doc->GetMetafileVersion()) + " " + doc->GetDocTitle().str() + " true");
    EXPECT_EQ(scripts->Eval("d.src"), kDrawing);
    EXPECT_EQ(scripts->Eval("d === ctl.getWebCGMDocument()"), "true");
    // Listed in the order of the expected dispatch ids, 1 for metafileDescription up to 8 for
    // setRedraw, so entries must not be reordered. The upper-case entry checks that name lookup
    // ignores case.
    const wchar_t* names[] = {L"metafileDescription", L"firstPicture", L"metafileID", L"METAFILEVERSION",
                              L"src", L"addEventListener", L"removeEventListener", L"setRedraw"};
    // Passing false asks for the pointer without an added reference, so there is no Release.
    IDispatch* dispatch = page->Metafile()->GetIDispatch(false);
    for (int i = 0; i < 8; ++i) {
        LPOLESTR name = const_cast<LPOLESTR>(names[i]);
        DISPID id = 0;
        EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, i + 1);
    }
}

// Does without the fixture, because it needs a control that has no drawing and is shut midway.
TEST(EventsWithoutDrawing, EmptyDocumentAndAClosedControl)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    const long baseline = CCmdTarget::LiveObjects();
    PageControl* page = new PageControl;
    {
        WebCGMScripts scripts(page);
        ASSERT_TRUE(scripts.Run("var d = ctl.getWebCGMDocument()")) << scripts.LastError();
        // join() writes null as empty text, so the leading space stands for a null firstPicture;
        // the brackets show that both texts are empty.
        EXPECT_EQ(scripts.Eval("[d.firstPicture, d.metafileVersion, '[' + d.metafileID + d.metafileDescription + ']']"
                               ".join(' ')"),
                  " 0 []");
        ASSERT_TRUE(scripts.Run("var n = 0; d.addEventListener('click', function (e) { n++ })"));
        page->Shut();
        // d outlives the shut control. Adding a listener and setting src must pass without a
        // script error, and the load count below must stay 0.
        ASSERT_TRUE(scripts.Run("d.addEventListener('click', function () {}); d.src = 'x.cgm'"));
        EXPECT_EQ(scripts.Eval("[d.firstPicture, d.metafileVersion, '[' + d.src + ']'].join(' ')"),
                  " 0 []")
            << "a metafile object kept after its control went answers neutral values";
        EXPECT_EQ(page->Loads(), 0);
    }
    // The inner block has already destroyed the script engine, so its references are gone before
    // the control is released and the objects are counted.
    page->ExternalRelease();
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline);
    CoUninitialize();
}

}  // namespace

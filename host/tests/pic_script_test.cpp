// Pictures through JScript and directly: lookups, members, the background
// through the style block, and structures kept by a script after a reset.
#include "document/pic.h"
#include "host_object.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <vector>

namespace {

// Checks CLmPic and its arrays directly, through IDispatch and from JScript. Most tests start from
// the tree that Fill builds, so the indexes and counts they expect depend on the order of its
// calls. RecordingDocument takes the place of the real document and logs the notifications that a
// change to the picture sends. The fixture compares the number of live objects before and after a
// test, so a test has to give up the pictures, hosts and dispatch references it took.
class RecordingDocument : public ModelDocument {
public:
    void SetModifiedFlag(bool modified) override { calls.push_back(modified ? "modified" : "unmodified"); }
    void UpdateAllViews() override { calls.push_back("update"); }
    // The script table reads these back through vdcextent: 0 as left and -50 as bottom.
    RectF GetVdcExtent() const override { return RectF(0, 100, 400, -50); }
    std::vector<std::string> calls;
};

// Opens a structure inside whichever one is still open, so the caller must match it with EndAps. A
// null name leaves the attribute unset, and the lookup tests then find the structure under the
// empty name.
CLmAps* Begin(CLmPic& pic, const char* id, const char* name)
{
    CLmAps* aps = new CLmAps;
    aps->SetId(id);
    aps->SetType("grobject");
    if (name)
        aps->SetAttribute("name", name);
    pic.BeginAps(aps);
    return aps;
}

// layer1 { valve-a (name valve) { inner (name valve) } } pump (no name) dup dup
void Fill(CLmPic& pic)
{
    // Indexes follow the start order: 0 layer1, 1 valve-a, 2 inner, 3 pump, 4 and 5 the two dups.
    pic.SetTitle("p1");
    pic.SetBackgroundColor(RGB(200, 100, 50));
    Begin(pic, "layer1", nullptr);
    Begin(pic, "valve-a", "valve");
    Begin(pic, "inner", "valve");
    // These three calls close inner, valve-a and layer1 in that order, which is why inner comes
    // first in a lookup by name.
    pic.EndAps();
    pic.EndAps();
    pic.EndAps();
    Begin(pic, "pump", nullptr);
    pic.EndAps();
    Begin(pic, "dup", "first");
    pic.EndAps();
    Begin(pic, "dup", "second");
    pic.EndAps();
}

class Pictures : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // A baseline instead of zero keeps objects that were alive before the test out of the
        // comparison.
        baseline = CCmdTarget::LiveObjects();
    }
    void TearDown() override
    {
        // Runs after the test body has returned, so its local arrays and script hosts are already
        // destroyed when the count is taken.
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline) << "a leak or a double release";
        CoUninitialize();
    }
    long baseline = 0;
};

TEST_F(Pictures, TreeAndLookups)
{
    RecordingDocument document;
    CLmPic* pic = new CLmPic(&document);
    Fill(*pic);
    EXPECT_EQ(pic->GetAllAps().GetSize(), 6);
    EXPECT_EQ(pic->GetTopLevelAps().GetSize(), 4);
    // Null means that each structure begun in Fill was also ended.
    EXPECT_EQ(pic->GetOpenAps(), nullptr);
    EXPECT_EQ(pic->FindApsById("dup")->GetName(), "second") << "the later structure";
    EXPECT_EQ(pic->FindApsById("DUP"), nullptr) << "identifiers are case-sensitive";
    EXPECT_EQ(pic->FindApsById("inner")->GetParent(), pic->FindApsById("valve-a"));
    CLmApsArray valves = pic->GetApsByName("valve");
    ASSERT_EQ(valves.GetSize(), 2);
    EXPECT_EQ(valves.GetAt(0)->GetId(), "inner") << "in the order the structures ended";
    EXPECT_EQ(pic->GetApsByName("").GetSize(), 2) << "layer1 and pump have no name";
    EXPECT_EQ(pic->GetApsByName("none").GetSize(), 0);

    pic->HighlightByName("valve");
    EXPECT_TRUE(pic->FindApsById("inner")->IsHighlighted());
    EXPECT_FALSE(pic->FindApsById("pump")->IsHighlighted());

    EXPECT_EQ(pic->GetBackgroundColor(), RGB(200, 100, 50));
    pic->SetStyleText("background-color", "50%");
    // The percentage scales the colour in force: 200, 100, 50 become 100, 50, 25.
    EXPECT_EQ(pic->GetBackgroundColor(), RGB(100, 50, 25));
    pic->SetStyleText("background-color", "inherit");
    EXPECT_EQ(pic->GetBackgroundColor(), RGB(100, 50, 25)) << "the inherit flag is not consulted";
    pic->ExternalRelease();
}

TEST_F(Pictures, TheDocumentsPictureArray)
{
    RecordingDocument document;
    CLmPicArray pictures;
    for (const char* title : {"first", "second", "third"}) {
        CLmPic* pic = new CLmPic(&document);
        Fill(*pic);
        pic->SetTitle(title);
        pictures.Add(pic);
    }
    // A null entry is a real slot: index 3 holds it, while index 4 is past the end, and both read
    // as null.
    pictures.Add(nullptr);
    EXPECT_EQ(pictures.GetAt(-1), nullptr);
    EXPECT_EQ(pictures.GetAt(4), nullptr);
    EXPECT_EQ(pictures.GetAt(3), nullptr);
    EXPECT_EQ(pictures.GetAt(2)->GetTitle(), "third");
    {
        CLmPicArray shared(pictures);  // shares, never deletes
        EXPECT_EQ(shared.GetAt(0), pictures.GetAt(0));
    }
    // Reading the title after the copy's scope has ended shows that its destructor left the
    // pictures alone.
    EXPECT_EQ(pictures.GetAt(0)->GetTitle(), "first");

    // A picture a script still holds lives on when the document lets it go.
    CLmPic* kept = pictures.GetAt(1);
    // Passing true adds a reference, which the Release at the end gives back. It stands for the
    // one a script would hold.
    IDispatch* held = kept->GetIDispatch(true);
    CLmPicArray gone;
    gone.Add(pictures.GetAt(0));
    gone.Add(kept);
    pictures.RemoveAndDeleteFrom(gone);
    EXPECT_EQ(gone.GetSize(), 0);
    // Of four slots the first two are gone, leaving the third picture and the null entry.
    ASSERT_EQ(pictures.GetSize(), 2);
    EXPECT_EQ(pictures.GetAt(0)->GetTitle(), "third");
    EXPECT_EQ(kept->GetTitle(), "second");
    EXPECT_EQ(kept->GetAllAps().GetSize(), 6);
    pictures.RemoveAndDeleteAll();
    EXPECT_EQ(pictures.GetSize(), 0);
    // This was the last hold on the second picture; without it the fixture would count a leak.
    held->Release();
}

TEST_F(Pictures, ScriptMembers)
{
    // Setup runs as statements, then the expression is evaluated and compared as text. The start
    // colour 200, 100, 50 reads as C8, 64, 32 in hex. A three-digit colour is not expanded but
    // gives black, and of eight digits the first six count.
    struct Row {
        const char* setup;
        const char* expression;
        const char* expected;
    } rows[] = {
        {"", "pic", "p1"},
        {"pic.pictid = 'renamed'", "pic.title", "renamed"},
        {"pic.title = 't2'", "pic.pictid", "t2"},
        {"", "pic.bgColor", "#C86432"},
        {"pic.bgColor = '#ff8000'", "pic.bgColor", "#FF8000"},
        {"pic.bgColor = '#fff'", "pic.bgColor", "#000000"},
        {"pic.bgColor = '#1a2b3c4d'", "pic.bgColor", "#1A2B3C"},
        {"", "pic.apscount", "6"},
        {"pic.apscount = 1", "pic.apscount", "6"},
        {"", "pic.aps(0).id + ' ' + pic.aps(2).id + ' ' + pic.aps(5).name", "layer1 inner second"},
        {"", "pic.aps(-1) + ' ' + pic.aps(6)", "null null"},
        {"", "pic.vdcextent('Bottom') + ' ' + pic.vdcextent('LEFT') + ' ' + pic.vdcextent('width')", "-50 0 -1"},
        {"pic.highlight('valve')", "pic.aps(1).id", "valve-a"},
        {"var a = pic.aps(3); var b = pic.aps(3)", "host.same(a, b)", "true"},
        {"", "pic.aps('4').id", "dup"},
        {"pic.aps(0) = pic.aps(1)", "pic.aps(0).id", "layer1"},                // read-only, ignored
        {"pic.vdcextent('left') = 7", "pic.vdcextent('left')", "0"},           // read-only, ignored
        {"var r; try { pic.aps() } catch (e) { r = e.number }", "r", "-2147352562"},      // DISP_E_BADPARAMCOUNT
        {"var r; try { pic.aps('one') } catch (e) { r = e.number }", "r", "-2147352571"},  // DISP_E_TYPEMISMATCH
        {"var r; try { pic.highlight() } catch (e) { r = e.number }", "r", "-2147352562"},
    };
    for (const Row& row : rows) {
        // A new picture for each row keeps one row's changes from reaching the next.
        RecordingDocument document;
        CLmPic* pic = new CLmPic(&document);
        Fill(*pic);
        HostObject* host = new HostObject;
        {
            // The inner block ends the script engine before the picture and the host object are
            // released below.
            ScriptHost script;
            ASSERT_TRUE(script.Start()) << script.LastError();
            ASSERT_TRUE(script.AddObject(L"pic", pic->GetIDispatch(false)));
            ASSERT_TRUE(script.AddObject(L"host", host->GetIDispatch(false)));
            ASSERT_TRUE(script.Run(row.setup)) << row.setup << ": " << script.LastError();
            std::string text;
            ASSERT_TRUE(script.EvaluateText(row.expression, text)) << row.expression << ": " << script.LastError();
            EXPECT_EQ(text, row.expected) << row.setup << " / " << row.expression;
        }
        if (std::string(row.setup) == "pic.bgColor = '#ff8000'") {
            // The order matters here: the document is marked as modified before the views are
            // refreshed, and each happens once.
            EXPECT_EQ(document.calls, (std::vector<std::string>{"modified", "update"}));
        }
        pic->ExternalRelease();
        host->ExternalRelease();
    }
}

TEST_F(Pictures, IdentifiersArePositionsAndTheTitleIsTheValue)
{
    CLmPic* pic = new CLmPic;
    pic->SetTitle("p1");
    IDispatch* d = pic->GetIDispatch(false);
    const wchar_t* names[] = {L"title", L"BGCOLOR", L"apsCount", L"pictid", L"highlight", L"aps", L"VdcExtent"};
    // Identifiers run from 1 in this order, and the mixed spellings show that the name lookup
    // ignores case.
    for (int i = 0; i < 7; ++i) {
        LPOLESTR name = const_cast<LPOLESTR>(names[i]);
        DISPID id = 0;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK) << i;
        EXPECT_EQ(id, i + 1) << i;
    }
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(d->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_STREQ(result.bstrVal, L"p1");
    VariantClear(&result);

    // A write through the default member replaces the title.
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(L"p2");
    // COM requires the new value of a property put to be a named argument with this identifier,
    // hence one argument and one name in the parameters.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS one = {&value, &put, 1, 1};
    EXPECT_EQ(d->Invoke(DISPID_VALUE, IID_NULL, 0, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr), S_OK);
    VariantClear(&value);
    EXPECT_EQ(pic->GetTitle(), "p2");
    pic->ExternalRelease();
}

TEST_F(Pictures, AStructureKeptByAScriptSurvivesTheReset)
{
    RecordingDocument document;
    CLmPic* pic = new CLmPic(&document);
    Fill(*pic);
    ScriptHost script;
    ASSERT_TRUE(script.Start()) << script.LastError();
    ASSERT_TRUE(script.AddObject(L"pic", pic->GetIDispatch(false)));
    // Indexes 1 and 2 are valve-a and the structure nested in it, so both a parent and its child
    // are held through the reset.
    ASSERT_TRUE(script.Run("var kept = pic.aps(1); var deep = pic.aps(2);")) << script.LastError();
    pic->Reset();
    std::string text;
    ASSERT_TRUE(script.EvaluateText("'[' + kept.id + '][' + deep.type + '][' + kept.linkurinum + '] ' + pic.apscount",
                                    text))
        << script.LastError();
    EXPECT_EQ(text, "[][][0] 0") << "neutral values, no crash";
    // The engine is closed while the picture still exists, since the script's variables refer to
    // it.
    script.Close();
    pic->ExternalRelease();
}

}  // namespace

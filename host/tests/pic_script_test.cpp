// Pictures through JScript and directly: lookups, members, the background
// through the style block, and structures kept by a script after a reset.
#include "document/pic.h"
#include "host_object.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <vector>

namespace {

class RecordingDocument : public ModelDocument {
public:
    void SetModifiedFlag(bool modified) override { calls.push_back(modified ? "modified" : "unmodified"); }
    void UpdateAllViews() override { calls.push_back("update"); }
    RectF GetVdcExtent() const override { return RectF(0, 100, 400, -50); }
    std::vector<std::string> calls;
};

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
    pic.SetTitle("p1");
    pic.SetBackgroundColor(RGB(200, 100, 50));
    Begin(pic, "layer1", nullptr);
    Begin(pic, "valve-a", "valve");
    Begin(pic, "inner", "valve");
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
        baseline = CCmdTarget::LiveObjects();
    }
    void TearDown() override
    {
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
    EXPECT_EQ(pic->GetBackgroundColor(), RGB(100, 50, 25));
    pic->SetStyleText("background-color", "inherit");
    EXPECT_EQ(pic->GetBackgroundColor(), RGB(100, 50, 25)) << "the inherit flag is not consulted";
    pic->ExternalRelease();
}

TEST_F(Pictures, ScriptMembers)
{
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
    };
    for (const Row& row : rows) {
        RecordingDocument document;
        CLmPic* pic = new CLmPic(&document);
        Fill(*pic);
        HostObject* host = new HostObject;
        {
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
            EXPECT_EQ(document.calls, (std::vector<std::string>{"modified", "update"}));
        }
        pic->ExternalRelease();
        host->ExternalRelease();
    }
}

TEST_F(Pictures, AStructureKeptByAScriptSurvivesTheReset)
{
    RecordingDocument document;
    CLmPic* pic = new CLmPic(&document);
    Fill(*pic);
    ScriptHost script;
    ASSERT_TRUE(script.Start()) << script.LastError();
    ASSERT_TRUE(script.AddObject(L"pic", pic->GetIDispatch(false)));
    ASSERT_TRUE(script.Run("var kept = pic.aps(1); var deep = pic.aps(2);")) << script.LastError();
    pic->Reset();
    std::string text;
    ASSERT_TRUE(script.EvaluateText("'[' + kept.id + '][' + deep.type + '][' + kept.linkurinum + '] ' + pic.apscount",
                                    text))
        << script.LastError();
    EXPECT_EQ(text, "[][][0] 0") << "neutral values, no crash";
    script.Close();
    pic->ExternalRelease();
}

}  // namespace

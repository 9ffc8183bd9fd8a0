// Application structures as page scripts see them.
#include "document/aps.h"
#include "host_object.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

// Surrounds each test with COM, which ScriptHost needs to create the engine, and with a count of
// live objects. A test has to give up everything it created by its end, or TearDown fails it.
class ApsScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        baseline = CCmdTarget::LiveObjects();
    }
    void TearDown() override
    {
        // The test body's locals, a ScriptHost among them, are already destroyed here, so a
        // difference means a reference was left over.
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline);
        CoUninitialize();
    }
    long baseline = 0;
};

// Each row runs `setup` as statements, then compares `expression` as text. A property that ignores
// assignment is tested by assigning it and expecting the old value; failing calls are caught in
// the script, which yields the error number.
TEST_F(ApsScripts, Members)
{
    struct Row {
        const char* setup;
        const char* expression;
        const char* expected;
    } rows[] = {
        {"", "aps.id + ' ' + aps.type", "valve-1 grobject"},
        {"aps.id = 'renamed'", "aps.id", "renamed"},
        {"aps.type = 'para'", "aps.type", "para"},
        {"", "aps.name", "Main valve"},
        {"aps.name = 'other'", "aps.name", "Main valve"},  // read-only, ignored
        {"aps.screentip = 'Open me'", "aps.screentip", "Open me"},
        {"", "aps.linkurinum", "2"},
        {"aps.linkurinum = 9", "aps.linkurinum", "2"},
        {"", "aps.viewcontext('LEFT') + ',' + aps.viewcontext('bottom')", "10,40"},
        {"", "aps.viewcontext('middle')", "-1"},
        {"aps.highlight()", "host.log('x')", "undefined"},
        {"", "aps.linkuri(0)", "'a.cgm#x' 'A' 'zoom'"},
        {"", "aps.linkuri('1')", "'b.htm' 'B' ''"},
        {"", "'[' + aps.linkuri(2) + '][' + aps.linkuri(-1) + ']'", "[][]"},
        {"", "aps.linktitle(0) + ',' + aps.linktitle(1)", "A,B"},
        {"", "aps.linktitle(2) + '/' + aps.linktitle(-1)", "Wrong link uri number/Wrong link uri number"},
        {"aps.linkuri(1) = 'c.cgm#id(pump)'", "aps.linkurinum + ' ' + aps.linkuri(0)", "1 'c.cgm#id(pump)' '' ''"},
        {"aps.linktitle(0) = 'T'", "aps.linktitle(0)", "A"},  // read-only, ignored
        {"var r; try { aps.linkuri() } catch (e) { r = e.number }", "r", "-2147352562"},  // DISP_E_BADPARAMCOUNT
        {"var r; try { aps.linkuri('x') } catch (e) { r = e.number }", "r", "-2147352571"},  // DISP_E_TYPEMISMATCH
        {"var r; try { aps.linkuri(70000) } catch (e) { r = e.number }", "r", "-2147352571"},  // no 16-bit index
    };
    // Objects and engine are new for each row, so no assignment carries over into the next.
    for (const Row& row : rows) {
        CLmAps* aps = new CLmAps;
        aps->SetId("valve-1");
        aps->SetType("grobject");
        aps->SetAttribute("name", "Main valve");
        aps->AddLink("a.cgm#x", "A", "zoom");
        aps->AddLink("b.htm", "B", "");
        // The four numbers are all different, so the expected "10,40" shows that 'LEFT' reads the
        // first and 'bottom' the fourth.
        float corners[] = {10, 20, 30, 40};
        aps->SetAttribute("ViewContext", "")->GetItems()->GetAt(0)->SetData(16, 4, corners, 0);
        HostObject* host = new HostObject;
        {
            ScriptHost script;
            ASSERT_TRUE(script.Start()) << script.LastError();
            // AddObject takes a reference of its own, which goes with `script` at the end of the
            // inner block. The test's reference is given up by ExternalRelease after it.
            ASSERT_TRUE(script.AddObject(L"aps", aps->GetIDispatch(false)));
            ASSERT_TRUE(script.AddObject(L"host", host->GetIDispatch(false)));
            ASSERT_TRUE(script.Run(row.setup)) << row.setup << ": " << script.LastError();
            std::string text;
            ASSERT_TRUE(script.EvaluateText(row.expression, text)) << row.expression << ": " << script.LastError();
            EXPECT_EQ(text, row.expected) << row.setup << " / " << row.expression;
        }
        // Highlighting leaves nothing for the expression to show, so it is checked on the object
        // itself.
        if (std::string(row.setup) == "aps.highlight()") {
            EXPECT_TRUE(aps->IsHighlighted());
        }
        aps->ExternalRelease();
        host->ExternalRelease();
    }
}

// The least a document needs here: notifications do nothing and the extent is fixed.
class Extent : public ModelDocument {
public:
    void SetModifiedFlag(bool) override {}
    void UpdateAllViews() override {}
    // The sides differ from those of the region set in the test, so a value taken from the extent
    // by mistake would show.
    RectF GetVdcExtent() const override { return RectF(100, 0, 300, 50); }
};

TEST_F(ApsScripts, RegionSidesInVdc)
{
    Extent document;
    CLmAps* aps = new CLmAps;
    aps->SetDocument(&document);
    ScriptHost script;
    ASSERT_TRUE(script.Start()) << script.LastError();
    ASSERT_TRUE(script.AddObject(L"aps", aps->GetIDispatch(false)));
    std::string text;
    ASSERT_TRUE(script.EvaluateText("aps.region('left')", text)) << script.LastError();
    EXPECT_EQ(text, "0") << "no regions";
    CStringArray regions;
    regions.Add("1 150 10 250 40");
    aps->SetRegions(regions);
    ASSERT_TRUE(script.EvaluateText("[aps.region('Left'), aps.region('TOP'), aps.region('right'), "
                                    "aps.region('bottom'), aps.region('width')].join(' ')",
                                    text))
        << script.LastError();
    // After the leading 1, the numbers of "1 150 10 250 40" come back as left, top, right and
    // bottom, whatever the case of the name. 'width' is no side and gives 0.
    EXPECT_EQ(text, "150 10 250 40 0");
    // Closed first, so that the script's references are gone before the test gives up its own.
    script.Close();
    aps->ExternalRelease();
}

// The names stand in the order of their identifiers: "id" at index 0 has 1, "linkTitle" at index
// 10 has 11. A member inserted between them would shift those that follow. The mixed case shows
// that lookup ignores it.
TEST_F(ApsScripts, IdentifiersArePositions)
{
    CLmAps* aps = new CLmAps;
    IDispatch* d = aps->GetIDispatch(false);
    const wchar_t* names[] = {L"id",        L"type",         L"screentip",   L"name",   L"linkurinum", L"highlight",
                              L"highlightoff", L"ViewContext", L"region", L"LINKURI", L"linkTitle"};
    for (int i = 0; i < 11; ++i) {
        LPOLESTR name = const_cast<LPOLESTR>(names[i]);
        DISPID id = 0;
        EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK) << i;
        EXPECT_EQ(id, i + 1) << i;
    }
    LPOLESTR unknown = const_cast<LPOLESTR>(L"links");
    // Starts at 0, so that DISPID_UNKNOWN afterwards proves the failed lookup wrote it.
    DISPID id = 0;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    aps->ExternalRelease();
}

TEST_F(ApsScripts, AChildKeptByAScriptOutlivesItsParent)
{
    CLmAps* parent = new CLmAps;
    CLmAps* child = new CLmAps;
    child->SetId("kid");
    // The tree is linked in both directions, so the parent's release has a child to let go of.
    parent->GetChildren().Add(child);
    child->SetParent(parent);
    ScriptHost script;
    ASSERT_TRUE(script.Start()) << script.LastError();
    ASSERT_TRUE(script.AddObject(L"kid", child->GetIDispatch(false)));
    parent->ExternalRelease();  // resets the tree: the script still holds the child
    std::string text;
    ASSERT_TRUE(script.EvaluateText("kid.id + ':' + kid.linkurinum", text)) << script.LastError();
    // The child still answers with its own id, and with 0 as it was given no links.
    EXPECT_EQ(text, "kid:0");
    // With the parent gone, the script held the child. TearDown's count shows whether closing the
    // script freed it.
    script.Close();
}

}  // namespace

// Page scripts through Wine's JScript: reads, writes, parameterised and
// default members, errors with their numbers, identity and lifetime.
#include "dispatch_objects.h"
#include "host_object.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

// Runs script text against a Circle named "c" and a HostObject named "host" and compares the
// results as text. SetUp enters COM and notes how many objects are alive; a test then makes its
// own engine, fills it through Start, and uses Run for statements and EvaluateText for values.
// TearDown expects the noted count again, so an engine has to let go of its objects before the
// test body ends.
class Scripts : public ::testing::Test {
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
    // A fresh engine with "c" (a Circle) and "host".
    bool Start(ScriptHost& script)
    {
        if (!script.Start())
            return false;
        Circle* circle = new Circle;
        HostObject* host = new HostObject;
        bool ok = script.AddObject(L"c", circle->GetIDispatch(false)) &&
                  script.AddObject(L"host", host->GetIDispatch(false));
        // Both releases run even when the first AddObject failed and the second was skipped, so a
        // failed Start gives up its creating references too.
        circle->ExternalRelease();  // the engine holds them now
        host->ExternalRelease();
        return ok;
    }
    long baseline = 0;
};

TEST_F(Scripts, MemberTable)
{
    struct Row {
        const char* setup;
        const char* expression;
        // Null marks a result known only at run time, the live-object count less the five children
        // in the list.
        const char* expected;
    } rows[] = {
        {"", "c.radius", "2"},
        {"c.radius = 5", "c.radius", "5"},
        {"", "c", "shape"},  // the default member
        {"c.name = 'wheel'", "c + '!'", "wheel!"},
        {"", "c.NAME", "shape"},
        {"", "c.describe()", "shape r=2"},
        {"c.width = '2.5'", "c.width", "2.5"},
        {"c.width = 4", "c.scale(0.5)", "2"},
        {"", "c.area", "10"},
        {"c.area = 99", "c.area", "10"},  // read-only, ignored
        {"", "c.corner(1)", "0"},
        {"", "c.join('a', 3.7, true, null)", "a|4|1|1"},
        {"", "c.join(12, '7', 0, 'x')", "12|7|0|8"},
        {"", "c.isNull(null)", "true"},
        {"", "c.isNull(c)", "false"},
        {"var r; try { c.kind = 'x' } catch (e) { r = e.number }", "r", "-2146827905"},  // CTL_E_SETNOTSUPPORTED
        {"var r; try { c.corner(9) } catch (e) { r = e.number + ':' + e.description }", "r",
         "-2147352565:no such corner"},
        {"var r; try { c.fail(-2147024809) } catch (e) { r = e.number }", "r", "-2147024809"},
        {"var k = c.makeChild()", "k.name", "shape.child"},
        {"var k = c.makeChild(); var a = c", "host.same(a, c) + ' ' + host.same(k, c)", "true false"},
        {"var list = []; for (var i = 0; i < 5; i++) list.push(c.makeChild())", "host.liveObjects() - list.length",
         nullptr},
    };
    // A new engine and a new circle per row keep assignments apart: c.radius = 5 in one row must
    // not change the radius of 2 that another expects.
    for (const Row& row : rows) {
        ScriptHost script;
        ASSERT_TRUE(Start(script)) << script.LastError();
        ASSERT_TRUE(script.Run(row.setup)) << row.setup << ": " << script.LastError();
        std::string text;
        ASSERT_TRUE(script.EvaluateText(row.expression, text)) << row.expression << ": " << script.LastError();
        if (row.expected)
            EXPECT_EQ(text, row.expected) << row.setup << " / " << row.expression;
        else
            EXPECT_EQ(text, std::to_string(baseline + 2)) << "circle and host besides the list";
        script.Close();
    }
}

TEST_F(Scripts, ErrorsReportLineAndText)
{
    ScriptHost script;
    ASSERT_TRUE(Start(script)) << script.LastError();
    EXPECT_FALSE(script.Run("var x = 1;\nc.noSuchMember();"));
    EXPECT_EQ(script.LastError().rfind("line 2: ", 0), 0u) << script.LastError();
    EXPECT_FALSE(script.Run("c.fail(-2147024809)"));
    EXPECT_NE(script.LastError().find("it failed"), std::string::npos) << script.LastError();
}

TEST_F(Scripts, ObjectsKeptByTheScriptAreFreedWithTheEngine)
{
    ScriptHost script;
    ASSERT_TRUE(Start(script)) << script.LastError();
    ASSERT_TRUE(script.Run("var kept = c.makeChild(); var again = kept.makeChild();")) << script.LastError();
    // The four are the circle, the host object, kept and again. The two children have no owner but
    // script variables, so they live until Close.
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline + 4);
    std::string text;
    ASSERT_TRUE(script.EvaluateText("again.name", text));
    EXPECT_EQ(text, "shape.child.child");
    script.Close();
    // TearDown checks the count is back at its baseline.
}

}  // namespace

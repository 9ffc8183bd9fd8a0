// Rectangles and matrices of the script object model, from JScript.
#include "document/webcgm/matrix.h"
#include "document/webcgm/rect.h"
#include "host_object.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <objbase.h>

namespace {

// Makes the value objects the rows start from.
class Values : public CCmdTarget {
    DECLARE_DISPATCH_MAP()
public:
    Values() { EnableAutomation(); }

private:
    IDispatch* Rect(float xll, float yll, float xur, float yur)
    {
        // The new object starts with one reference, and GetIDispatch(false) passes that one to the
        // engine, so the object goes away when the script lets go of it.
        return (new WebCGMRect(xll, yll, xur, yur))->GetIDispatch(false);
    }
    IDispatch* Matrix(float a, float b, float c, float d, float e, float f)
    {
        return WebCGMMatrix::Make(XFormF(a, b, c, d, e, f));
    }
    IDispatch* Identity() { return (new WebCGMMatrix)->GetIDispatch(false); }
};

BEGIN_DISPATCH_MAP(Values)
DISP_FUNCTION("rect", &Values::Rect)
DISP_FUNCTION("matrix", &Values::Matrix)
DISP_FUNCTION("identity", &Values::Identity)
END_DISPATCH_MAP(Values, CCmdTarget)

// A matrix as "a b c d e f", each rounded to 4 decimals.
const char* kHelpers =
    "function r4(x) { var v = Math.round(x * 10000) / 10000; return v == 0 ? 0 : v; }"
    "function m6(m) { return [r4(m.a), r4(m.b), r4(m.c), r4(m.d), r4(m.e), r4(m.f)].join(' '); }"
    "function at(m, x, y) { return r4(m.a * x + m.c * y + m.e) + ',' + r4(m.b * x + m.d * y + m.f); }"
    "function r(q) { return [q.xll, q.yll, q.xur, q.yur].join(' '); }"
    "function code(f) { try { f(); return 'none'; } catch (e) { return e.number; } }";

// One table line: setup runs as statements, then expression is evaluated in the same engine and
// its text must equal expected exactly.
struct Row {
    const char* setup;
    const char* expression;
    const char* expected;
};

class ValueScripts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // S_FALSE, meaning COM was already initialised on this thread, also counts as success and
        // still needs the matching CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        baseline = CCmdTarget::LiveObjects();
    }
    void TearDown() override
    {
        // Compared before COM shuts down: a script object that kept a reference after its engine
        // closed shows up as a higher count.
        EXPECT_EQ(CCmdTarget::LiveObjects(), baseline);
        CoUninitialize();
    }
    void RunRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            // Created outside the inner block so that it outlives the engine using it. Each row
            // gets its own engine, so variables such as m cannot carry over to the next row.
            Values* values = new Values;
            {
                ScriptHost script;
                ASSERT_TRUE(script.Start()) << script.LastError();
                ASSERT_TRUE(script.AddObject(L"v", values->GetIDispatch(false)));
                ASSERT_TRUE(script.Run(kHelpers)) << script.LastError();
                ASSERT_TRUE(script.Run(row.setup)) << row.setup << ": " << script.LastError();
                std::string text;
                ASSERT_TRUE(script.EvaluateText(row.expression, text)) << row.expression << ": " << script.LastError();
                EXPECT_EQ(text, row.expected) << row.setup << " / " << row.expression;
            }
            values->ExternalRelease();
        }
    }
    long baseline = 0;
};

// Points map as x' = a*x + c*y + e and y' = b*x + d*y + f. In M.multiply(R) the argument acts
// first: (1,0) rotates to (0,1) and then shifts to (10,1), while R.multiply(M) shifts to (11,0)
// and then rotates to (0,11). Rotation and scaling take a centre that stays put, so doubling about
// (1,1) sends (2,1) to (3,1). Operations return new matrices and leave the source unchanged, and
// multiplying by a rectangle or null gives null.
TEST_F(ValueScripts, Matrices)
{
    RunRows({
        {"var i = v.identity()", "m6(i)", "1 0 0 1 0 0"},
        {"var i = v.identity(); var t = i.translate(3, 4)", "m6(t) + ' / ' + m6(i)", "1 0 0 1 3 4 / 1 0 0 1 0 0"},
        {"var m = v.identity(); m.a = 2; m.f = '7'", "m6(m)", "2 0 0 1 0 7"},
        {"var q = v.identity().rotate(90, 0, 0)", "m6(q) + ' ' + at(q, 1, 0)", "0 1 -1 0 0 0 0,1"},
        {"var q = v.identity().rotate(90, 1, 1)", "at(q, 1, 1)", "1,1"},
        {"var s = v.identity().scale(2, 3, 0, 0)", "m6(s)", "2 0 0 3 0 0"},
        {"var s = v.identity().scale(2, 2, 1, 1)", "at(s, 1, 1) + ' ' + at(s, 2, 1)", "1,1 3,1"},
        {"var M = v.identity().translate(10, 0); var R = v.identity().rotate(90, 0, 0)",
         "at(M.multiply(R), 1, 0) + ' ' + at(R.multiply(M), 1, 0)", "10,1 0,11"},
        {"var m = v.identity()", "m.multiply(v.rect(0, 0, 1, 1))", "null"},
        {"var m = v.identity()", "m.multiply(null)", "null"},
        {"var n = v.matrix(2, 0, 0, 4, 6, 8).inverse()", "m6(n)", "0.5 0 0 0.25 -3 -2"},
        {"var m = v.matrix(2, 1, 1, 3, 5, -2)", "m6(m.multiply(m.inverse()))", "1 0 0 1 0 0"},
        {"var m = v.matrix(1, 2, 3, 4, 5, 6); var n = m.translate(1, 1).scale(2, 2, 0, 0)", "m6(m)",
         "1 2 3 4 5 6"},
        {"", "code(function () { v.identity().translate('2', 'x') })", "-2147352571"},  // DISP_E_TYPEMISMATCH
    });
}

// The first row has determinant 1*4 - 2*2 = 0, and the second loses its x axis to a zero scale.
// The third has a nonzero determinant on paper, 1e-60, but that is far below what a float can
// hold, and it must be refused too. The last row shows that the failure is thrown before the
// assignment, so n keeps its old value.
TEST_F(ValueScripts, ASingularMatrixHasNoInverse)
{
    // WebCGM's INVALID_ACCESS_ERR (7) as a control error: 0x800A0007.
    RunRows({
        {"var s = v.matrix(1, 2, 2, 4, 0, 0)", "code(function () { s.inverse() })", "-2146828281"},
        {"var s = v.identity().scale(0, 1, 5, 5)", "code(function () { s.inverse() })", "-2146828281"},
        {"var s = v.matrix(1e-30, 0, 0, 1e-30, 0, 0)", "code(function () { s.inverse() })", "-2146828281"},
        {"var s = v.matrix(1, 2, 2, 4, 0, 0); var n = 'kept'; try { n = s.inverse() } catch (e) {}", "n", "kept"},
    });
}

// A union takes the smaller lower-left and the larger upper-right on each axis, so (5,5,6,6) with
// (1,7,2,8) gives 1 5 6 8, and the source rectangle is unchanged. Setting a corner does not
// reorder the others: xll may end up above xur. A value that cannot become a number raises a type
// mismatch and leaves the field as it was.
TEST_F(ValueScripts, Rectangles)
{
    RunRows({
        {"var a = v.rect(0, 0, 1, 1); var u = a.unionRect(v.rect(2, -1, 3, 0.5))", "r(u) + ' / ' + r(a)",
         "0 -1 3 1 / 0 0 1 1"},
        {"var a = v.rect(5, 5, 6, 6)", "r(a.unionRect(v.rect(1, 7, 2, 8)))", "1 5 6 8"},
        {"var a = v.rect(0, 0, 1, 1)", "a.unionRect(v.identity())", "null"},
        {"var a = v.rect(0, 0, 1, 1); a.xll = 2; a.yur = -3", "r(a)", "2 0 1 -3"},
        {"var a = v.rect(0, 0, 0, 0)", "code(function () { a.xur = 'x' }) + ' ' + r(a)", "-2147352571 0 0 0 0"},
    });
}

// Dispatch ids must follow member order starting at 1, so yur is 4 and rotate is 11; inserting or
// reordering members shifts them. The odd spellings YUR, unionrect and Rotate check that lookup
// ignores case.
TEST(ValueIds, MembersArePositions)
{
    WebCGMRect* rect = new WebCGMRect;
    WebCGMMatrix* matrix = new WebCGMMatrix;
    struct {
        CCmdTarget* object;
        std::vector<const wchar_t*> names;
    } cases[] = {
        {rect, {L"xll", L"yll", L"xur", L"YUR", L"unionrect"}},
        {matrix, {L"a", L"b", L"c", L"d", L"e", L"f", L"multiply", L"inverse", L"translate", L"scale", L"Rotate"}},
    };
    for (auto& c : cases)
        for (size_t i = 0; i < c.names.size(); ++i) {
            // GetIDsOfNames takes a non-const string pointer, hence the cast.
            LPOLESTR name = const_cast<LPOLESTR>(c.names[i]);
            DISPID id = 0;
            EXPECT_EQ(c.object->GetIDispatch(false)->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
            EXPECT_EQ(id, DISPID(i + 1));
        }
    // No engine took over these references, so the test releases them itself.
    rect->ExternalRelease();
    matrix->ExternalRelease();
}

}  // namespace

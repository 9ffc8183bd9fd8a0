// What the WebCGM script objects do to the pixels of the picture window:
// the control active in place in a shown window on a WebCGM drawing
// served over http (http_serve.sh), a JScript engine that sees it as "c".
// Each script changes the window only inside the rectangle the structure's
// own extent gives (mapped through the view onto the window), changes it
// where it must, and its undoing brings back every pixel.
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "hosted_control.h"
#include "script_host.h"
#include "view/lm_view_cgm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hosted::Image;

// A page large enough for a structure to move clear of itself.
constexpr SIZE kPage = {800, 600};
// Pen widths and rounding of the mapping: how far outside a rectangle a
// change still counts as inside it.
constexpr int kMargin = 4;

COLORREF ColourAt(const Image& image, int x, int y)
{
    const DWORD p = image.pixels[y * image.width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Where two images differ, and how many pixels in `inside` do.
struct Difference {
    RECT bounds = {0, 0, 0, 0};
    int count = 0;
};

Difference Compare(const Image& a, const Image& b)
{
    Difference d;
    RECT box = {a.width, a.height, -1, -1};
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.pixels[y * a.width + x] != b.pixels[y * a.width + x]) {
                ++d.count;
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    if (d.count)
        d.bounds = box;
    return d;
}

int ChangedWithin(const Image& a, const Image& b, const RECT& r)
{
    int count = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, a.height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, a.width); ++x)
            count += a.pixels[y * a.width + x] != b.pixels[y * a.width + x];
    return count;
}

int PixelsOf(const Image& image, COLORREF color, const RECT& r)
{
    int count = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, image.height); ++y)
        for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, image.width); ++x)
            count += ColourAt(image, x, y) == color;
    return count;
}

RECT Inflated(RECT r, int by)
{
    InflateRect(&r, by, by);
    return r;
}

bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Text(const RECT& r)
{
    std::ostringstream out;
    out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return out.str();
}

// The structure, the shifts and the identity as the rows use them.
const char kSetup[] =
    "L = p.getAppStructureById(id); e = L.getObjectExtent(); w = e.xur - e.xll; h = e.yur - e.yll;"
    "cx = (e.xll + e.xur) / 2; cy = (e.yll + e.yur) / 2; I = L.getTransform();"
    "dx = (cx < pcx ? 1.25 : -1.25) * w; dy = (cy < pcy ? 1.25 : -1.25) * h";

class Hosted : public hosted::HostedControl {
public:
    explicit Hosted(HWND page)
        : HostedControl(page, hosted::PageUrl(), {{"src", "plain.cgm"}}, nullptr, kPage)
    {
    }
    CLmDocCgm* Document() const { return control->GetDocument(); }
    // What the picture window shows now, painted afresh.
    Image Shown() const
    {
        hosted::Pump(30);
        Redraw();
        return hosted::CaptureWindow(PictureWindow());
    }
    // Script units (VDC times the metric factor) to VDC.
    float ScriptFactor() const
    {
        CLmDocCgm* document = Document();
        return document->IsMetricSizeMissing() || document->GetMetricScale() == 0 ? 1 : document->GetMetricScale();
    }
    // A rectangle in script units as the window shows it now.
    RECT OnWindow(float xll, float yll, float xur, float yur) const
    {
        const float f = ScriptFactor();
        PointF corners[2] = {PointF(xll / f, yll / f), PointF(xur / f, yur / f)};
        Document()->VdcToLogical(corners, 2);
        POINT points[2] = {{static_cast<LONG>(std::floor(corners[0].x)), static_cast<LONG>(std::floor(corners[0].y))},
                           {static_cast<LONG>(std::ceil(corners[1].x)), static_cast<LONG>(std::ceil(corners[1].y))}};
        CLmViewCgm* view = View();
        CDC dc;
        dc.Attach(GetDC(view->m_hWnd));
        const int saved = dc.SaveDC();
        view->OnPrepareDC(&dc);
        dc.LPtoDP(points, 2);
        dc.RestoreDC(saved);
        ReleaseDC(view->m_hWnd, dc.Detach());
        return {std::min(points[0].x, points[1].x), std::min(points[0].y, points[1].y),
                std::max(points[0].x, points[1].x) + 1, std::max(points[0].y, points[1].y) + 1};
    }

};

class WebCGMPixels : public hosted::ControlPageTest {
protected:
    WebCGMPixels() : ControlPageTest(true, kPage) {}
    void SetUp() override
    {
        ControlPageTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        hosted = std::make_unique<Hosted>(Page());
        ASSERT_TRUE(hosted->Show());
        ASSERT_TRUE(script.Start());
        ASSERT_TRUE(script.AddObject(L"c", hosted->control->GetIDispatch(false)));
        ASSERT_TRUE(script.Run("var d = c.getWebCGMDocument(), p = d.firstPicture;"
                               "function rect(xll, yll, xur, yur) { var r = p.createWebCGMRect();"
                               " r.xll = xll; r.yll = yll; r.xur = xur; r.yur = yur; return r; }"
                               "function shifted(r, x, y) { return rect(r.xll + x, r.yll + y, r.xur + x, r.yur + y); }"
                               "function both(a, b) { return a.unionRect(b); }"))
            << script.LastError();
    }
    void TearDown() override
    {
        script.Close();
        hosted.reset();
        ControlPageTest::TearDown();
    }
    bool Run(const std::string& code)
    {
        const bool ran = script.Run(code);
        EXPECT_TRUE(ran) << code << ": " << script.LastError();
        return ran;
    }
    double Number(const std::string& expression)
    {
        std::string text;
        EXPECT_TRUE(script.EvaluateText(expression, text)) << expression << ": " << script.LastError();
        return std::atof(text.c_str());
    }
    // The window rectangle of a script expression that gives a WebCGMRect.
    RECT Region(const std::string& expression)
    {
        Run("var shownRect = " + expression);
        auto value = [this](const char* side) { return static_cast<float>(Number(std::string("shownRect.") + side)); };
        return hosted->OnWindow(value("xll"), value("yll"), value("xur"), value("yur"));
    }
    int StructureCount() { return hosted->Document()->GetCurrentPicture()->GetAllAps().GetSize(); }
    std::string StructureId(int index)
    {
        return hosted->Document()->GetCurrentPicture()->GetAllAps().GetAt(index)->GetId().str();
    }

    // The first structure with an extent a little part of the window that
    // shows the style, with room to move by its size towards the picture's
    // middle. Sets pcx and pcy, that middle.
    std::string Chosen(const std::string& style)
    {
        auto known = m_chosen.find(style);
        if (known != m_chosen.end())
            return known->second;
        return m_chosen[style] = Find(style);
    }
    std::string Find(const std::string& style)
    {
        const float f = hosted->ScriptFactor();
        const RectF v = hosted->Document()->GetVdcExtent();
        std::ostringstream middle;
        middle << "pcx = " << (v.left + v.right) / 2 * f << "; pcy = " << (v.top + v.bottom) / 2 * f;
        Run(middle.str());
        const Image shown = hosted->Shown();
        const RECT client = {0, 0, shown.width, shown.height};
        const long area = long(shown.width) * shown.height;
        for (int i = 0; i < StructureCount(); ++i) {
            const std::string id = StructureId(i);
            if (!Run("id = '" + id + "'; L = p.getAppStructureById(id); e = L.getObjectExtent()") ||
                Number("e ? 1 : 0") == 0)
                continue;
            Run(kSetup);
            const RECT r = Region("e");
            const long size = long(r.right - r.left) * (r.bottom - r.top);
            if (r.right - r.left < 7 || r.bottom - r.top < 7 || size * 2000 < area || size * 15 > area)
                continue;
            if (!Contains(client, Inflated(Region("shifted(e, dx, dy)"), kMargin)) ||
                !Contains(client, Inflated(Region("rect(e.xll, e.yll, e.xll + 2 * w, e.yll + 2 * h)"), kMargin)))
                continue;
            Run("L.setStyleProperty('" + style + "', '#0000FF')");
            const Image styled = hosted->Shown();
            Run("L.setStyleProperty('" + style + "', 'inherit')");
            if (Compare(shown, styled).count > 20)
                return id;
        }
        return std::string();
    }

    std::map<std::string, std::string> m_chosen;
    std::unique_ptr<Hosted> hosted;
    ScriptHost script;
};

// A script, what undoes it, where it may change the window and where it
// must (script expressions giving rectangles in script units, of the
// structure L with the extent e, its width w and height h, and the shifts
// dx and dy that move it clear of itself towards the picture's middle).
struct EffectRow {
    const char* name;
    const char* needs;  // the style L must show: its texts' or its fills' colour
    const char* effect;
    const char* undo;
    const char* allowed;
    const char* changed;
    COLORREF shows;  // a colour the changed pixels show, or kAnyColour
};
constexpr COLORREF kAnyColour = 0xFFFFFFFF;

const EffectRow kEffects[] = {
    {"text colour", "text-color", "L.setStyleProperty('text-color', '#0000FF')",
     "L.setStyleProperty('text-color', 'inherit')", "e", "e", RGB(0, 0, 255)},
    {"fill colour", "fill-color", "L.setStyleProperty('fill-color', '#00FF00')",
     "L.setStyleProperty('fill-color', 'inherit')", "e", "e", RGB(0, 255, 0)},
    {"hidden", "text-color", "L.setAppStructureAttr('visibility', 'off')", "L.setAppStructureAttr('visibility', 'on')",
     "e", "e", RGB(255, 255, 255)},
    {"highlighted", "text-color", "p.highlight(L.toNodeList(), 'newHighlight')", "p.clearHighlight()", "e", "e",
     CLmViewCgm::kHighlightColor},
    {"translated", "text-color", "L.translate(dx, dy, 'combine')", "L.setTransform(I, 'replace')",
     "both(e, shifted(e, dx, dy))", "shifted(e, dx, dy)", kAnyColour},
    // Two steps combine; a replacing one drops what was there.
    {"translated twice", "text-color", "L.translate(dx / 2, 0, 'combine'); L.translate(dx / 2, 0, 'combine')",
     "L.setTransform(I, 'replace')", "both(e, shifted(e, dx, 0))", "shifted(e, dx, 0)", kAnyColour},
    {"translation replaced", "text-color", "L.translate(dx, 0, 'combine'); L.translate(0, dy, 'replace')",
     "L.setTransform(I, 'replace')", "both(e, shifted(e, 0, dy))", "shifted(e, 0, dy)", kAnyColour},
    // A quarter turn about the middle: the box turned on its centre.
    {"rotated", "fill-color", "L.rotate(90, cx, cy, 'combine')", "L.setTransform(I, 'replace')",
     "both(e, rect(cx - h / 2, cy - w / 2, cx + h / 2, cy + w / 2))", "e", kAnyColour},
    // Twice the size about the lower left corner: the box grows up and right.
    {"scaled", "text-color", "L.scale(2, 2, e.xll, e.yll, 'combine')", "L.setTransform(I, 'replace')",
     "rect(e.xll, e.yll, e.xll + 2 * w, e.yll + 2 * h)", "rect(e.xur, e.yll, e.xll + 2 * w, e.yll + 2 * h)",
     kAnyColour},
    {"matrix set", "text-color", "L.setTransform(I.translate(dx, dy), 'replace')", "L.setTransform(I, 'replace')",
     "both(e, shifted(e, dx, dy))", "shifted(e, dx, dy)", kAnyColour},
    // A structure's own moves apply before its transform, a matrix after it:
    // under a half turn about its middle the one shift goes the other way.
    {"move under a half turn", "fill-color", "L.rotate(180, cx, cy, 'replace'); L.translate(-dx, 0, 'combine')",
     "L.setTransform(I, 'replace')", "both(e, shifted(e, dx, 0))", "shifted(e, dx, 0)", kAnyColour},
    {"matrix over a half turn", "fill-color",
     "L.rotate(180, cx, cy, 'replace'); L.setTransform(I.translate(dx, 0), 'combine')", "L.setTransform(I, 'replace')", "both(e, shifted(e, dx, 0))", "shifted(e, dx, 0)", kAnyColour},
};

TEST_F(WebCGMPixels, EachScriptChangesItsStructureOnlyAndItsUndoingRestores)
{
    const Image before = hosted->Shown();
    for (const EffectRow& row : kEffects) {
        SCOPED_TRACE(row.name);
        const std::string id = Chosen(row.needs);
        ASSERT_FALSE(id.empty()) << "no structure of the drawing shows " << row.needs;
        SCOPED_TRACE(id);
        ASSERT_TRUE(Run("id = '" + id + "'; " + kSetup));
        ASSERT_TRUE(Run(row.effect));
        const Image after = hosted->Shown();
        const RECT allowed = Inflated(Region(row.allowed), kMargin);
        const RECT changed = Region(row.changed);
        const Difference difference = Compare(before, after);
        EXPECT_GT(difference.count, 0);
        EXPECT_TRUE(Contains(allowed, difference.bounds))
            << "changed " << Text(difference.bounds) << ", allowed " << Text(allowed);
        EXPECT_GT(ChangedWithin(before, after, changed), 0) << "nothing changed in " << Text(changed);
        if (row.shows != kAnyColour) {
            EXPECT_GT(PixelsOf(after, row.shows, allowed), PixelsOf(before, row.shows, allowed));
        }
        ASSERT_TRUE(Run(row.undo));
        EXPECT_EQ(0, Compare(before, hosted->Shown()).count) << "undone by " << row.undo;
    }
}

TEST_F(WebCGMPixels, SetViewBringsTheRectangleToTheWindow)
{
    const std::string id = Chosen("text-color");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Run("id = '" + id + "'; " + kSetup));
    const Image before = hosted->Shown();
    // What is no rectangle, and a rectangle of zeros, leave the view.
    for (const char* call : {"p.setView(L)", "p.setView(I)", "p.setView(rect(0, 0, 0, 0))"}) {
        ASSERT_TRUE(Run(call));
        EXPECT_EQ(0, Compare(before, hosted->Shown()).count) << call;
    }
    const RECT small = Region("e");
    ASSERT_TRUE(Run("p.setView(e)"));
    const Image zoomed = hosted->Shown();
    EXPECT_GT(Compare(before, zoomed).count, 0);
    // The extent now fills the window along one side, centred in it.
    const RECT shown = Region("e");
    const RECT client = {0, 0, zoomed.width, zoomed.height};
    EXPECT_TRUE(Contains(Inflated(client, kMargin), shown)) << Text(shown);
    const LONG sw = shown.right - shown.left, sh = shown.bottom - shown.top;
    EXPECT_TRUE(sw >= client.right - 2 * kMargin || sh >= client.bottom - 2 * kMargin) << Text(shown);
    EXPECT_GT(sw, 2 * (small.right - small.left));
    EXPECT_NEAR((shown.left + shown.right) / 2.0, client.right / 2.0, kMargin);
    EXPECT_NEAR((shown.top + shown.bottom) / 2.0, client.bottom / 2.0, kMargin);
    // The window's own fit brings the first view back.
    hosted->View()->OnHome();
    const Image reset = hosted->Shown();
    EXPECT_EQ(0, Compare(before, reset).count) << Text(Compare(before, reset).bounds);
}

// Changes behind a disabled redraw stay off the window, even when it
// repaints, until the redraw is enabled again.
TEST_F(WebCGMPixels, TheRedrawSwitchHoldsChangesBack)
{
    const std::string id = Chosen("text-color");
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(Run("id = '" + id + "'; " + kSetup));
    const Image before = hosted->Shown();
    ASSERT_TRUE(Run("d.setRedraw('disableAll'); L.setStyleProperty('text-color', '#0000FF');"
                    "L.translate(dx, 0, 'combine')"));
    EXPECT_EQ(0, Compare(before, hosted->Shown()).count);
    ASSERT_TRUE(Run("d.setRedraw('EnableAll')"));
    EXPECT_EQ(0, Compare(before, hosted->Shown()).count);
    ASSERT_TRUE(Run("d.setRedraw('enableAll')"));
    const Image after = hosted->Shown();
    const RECT moved = Inflated(Region("shifted(e, dx, 0)"), kMargin);
    EXPECT_TRUE(Contains(Inflated(Region("both(e, shifted(e, dx, 0))"), kMargin), Compare(before, after).bounds));
    EXPECT_GT(PixelsOf(after, RGB(0, 0, 255), moved), 0);
    ASSERT_TRUE(Run("L.setStyleProperty('text-color', 'inherit'); L.setTransform(I, 'replace')"));
    EXPECT_EQ(0, Compare(before, hosted->Shown()).count);
}

}  // namespace

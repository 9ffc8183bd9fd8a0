// The highlight visitor on a structure of its own: nothing for a structure
// that is not highlighted, the view-context frame in blue with dash and gap
// of (cx + cy) / 200 one unit outside the context when the import option
// asks for it, then the region outlines in the pen the view selected.
#include "document/highlight_visitor.h"

#include "playback_support.h"

#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "model_dump_ctrl.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

const int kSize = 400;
const COLORREF kBlue = CLmHighlightVisitor::kFrameColor;
const COLORREF kBlack = RGB(0, 0, 0);

class OptionCtrl : public ModelDumpCtrl {
public:
    CString GetImportOption(const CString& name) override
    {
        return name == "HighlightViewcontext" ? value : CString();
    }
    CString value;
};

struct UnitDoc : CLmDocCgm {
    explicit UnitDoc(CommLMCtrl* ctrl) : CLmDocCgm(ctrl) { m_vdcExtent = RectF(0, 0, 1000, 1000); }
};

// Runs of the colour along a row: their lengths.
std::vector<int> Runs(const DibCanvas& canvas, int y, int from, int to, COLORREF color)
{
    std::vector<int> runs;
    bool in = false;
    for (int x = from; x < to; ++x) {
        const bool is = canvas.At(x, y) == color;
        if (is && !in)
            runs.push_back(0);
        if (is)
            ++runs.back();
        in = is;
    }
    return runs;
}

struct Fixture {
    OptionCtrl ctrl;
    UnitDoc* doc = new UnitDoc(&ctrl);
    CLmAps* aps = new CLmAps;
    Fixture()
    {
        aps->SetDocument(doc);
        CLmApsAttr* attribute = aps->SetAttribute("ViewContext", "");
        float corners[] = {100, 100, 900, 900};
        attribute->GetItems()->GetAt(0)->SetData(16, 4, corners, 0);
        CStringArray regions;
        regions.Add("1 200 200 800 800");
        aps->SetRegions(regions);
    }
    ~Fixture()
    {
        aps->ExternalRelease();
        doc->ExternalRelease();
    }
    // The visit into a white canvas with a one-pixel black pen and a hollow
    // brush selected, as the view selects them.
    void Visit(DibCanvas& canvas, bool frame)
    {
        const HGDIOBJ pen = SelectObject(canvas.dc(), GetStockObject(BLACK_PEN));
        const HGDIOBJ brush = SelectObject(canvas.dc(), GetStockObject(NULL_BRUSH));
        CLmHighlightVisitor visitor(canvas.dc(), doc);
        aps->Accept(visitor, {kSize, kSize}, frame);
        SelectObject(canvas.dc(), brush);
        SelectObject(canvas.dc(), pen);
        GdiFlush();
    }
};

TEST(HighlightVisitor, NotHighlightedDrawsNothing)
{
    Fixture f;
    f.ctrl.value = "yes";
    DibCanvas canvas(kSize, kSize, 0xFF);
    f.Visit(canvas, true);
    const RECT all = {0, 0, kSize, kSize};
    EXPECT_EQ(canvas.Count(all, RGB(255, 255, 255)), kSize * kSize);
}

TEST(HighlightVisitor, FrameByTheOptionThenTheOutline)
{
    struct Case {
        const char* option;
        bool frameAsked;
        bool framed;
    } cases[] = {{"Yes", true, true},  {"TRUE", true, true}, {"on", true, true}, {"false", true, false},
                 {"", true, false},    {"yes", false, false}};
    for (const Case& c : cases) {
        Fixture f;
        f.ctrl.value = c.option;
        f.aps->SetHighlight(true, false);
        DibCanvas canvas(kSize, kSize, 0xFF);
        f.Visit(canvas, c.frameAsked);
        // The region (0.2 .. 0.8 of 400, 0.2 x 400 rounding down to 79)
        // outlined in the selected pen.
        EXPECT_EQ(canvas.At(200, 79), kBlack) << c.option;
        EXPECT_EQ(canvas.At(79, 200), kBlack) << c.option;
        EXPECT_EQ(canvas.At(200, 320), kBlack) << c.option;
        // The context (0.1 .. 0.9) grown by one: the frame's top row is 39.
        const std::vector<int> top = Runs(canvas, 39, 39, 362, kBlue);
        if (!c.framed) {
            EXPECT_TRUE(top.empty()) << c.option;
            continue;
        }
        // Dash and gap of (400 + 400) / 200 = 4 along the whole edge.
        ASSERT_GT(top.size(), 30u) << c.option;
        for (size_t i = 1; i + 1 < top.size(); ++i)
            EXPECT_NEAR(top[i], 4, 1) << c.option << " dash " << i;
        EXPECT_TRUE(Runs(canvas, 38, 39, 362, kBlue).empty()) << "nothing outside the frame";
        EXPECT_EQ(canvas.At(39, 200) == kBlue || canvas.At(39, 201) == kBlue || canvas.At(39, 202) == kBlue ||
                      canvas.At(39, 203) == kBlue,
                  true)
            << "the left side is framed too";
    }
}

}  // namespace

// Playback with structure overrides: metafiles recorded here with the
// structure comments the filter writes, played into DIB sections and
// compared pixel for pixel with plain playback of what should remain.
#include "view/aps_player.h"

#include "playback_support.h"

#include "document/aps.h"
#include "document/pic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kWidth = 200;
const int kHeight = 120;
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);
const COLORREF kBlue = RGB(0, 0, 255);
const COLORREF kBlack = RGB(0, 0, 0);

struct Canvas : DibCanvas {
    Canvas() : DibCanvas(kWidth, kHeight, 0x80) {}
};

const RECT kBounds = {0, 0, kWidth, kHeight};

// Records a metafile whose first drawing covers kBounds, so playback onto
// kBounds is close to one to one.
class Recorder {
public:
    // With the null pen Rectangle fills one pixel less on the right and bottom, so corners at 201
    // and 121 are needed to fill pixels 0 to 199 and 0 to 119. No frame is given at creation, so
    // GDI takes it from what is drawn: this area must cover the whole picture, and must come first
    // or it would paint over the scene. It also gives the white expected where a structure is
    // hidden.
    Recorder()
    {
        m_dc = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
        HGDIOBJ pen = SelectObject(m_dc, GetStockObject(NULL_PEN));
        HGDIOBJ brush = SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
        Rectangle(m_dc, 0, 0, kWidth + 1, kHeight + 1);
        SelectObject(m_dc, brush);
        SelectObject(m_dc, pen);
    }
    HDC dc() const { return m_dc; }
    void Comment(const std::string& text)
    {
        GdiComment(m_dc, static_cast<UINT>(text.size()), reinterpret_cast<const BYTE*>(text.data()));
    }
    // The filter's bracket of a structure: begin, body, drawing, end.
    void Structure(const std::string& id, const std::function<void()>& body)
    {
        Comment("BegAps_" + id);
        Comment("BegApsBody_" + id);
        body();
        Comment("EndAps_" + id);
    }
    // Closes the device context too, so it is called once and last, after the recorded objects are
    // deselected. The caller owns the handle and gives it to a Metafile.
    HENHMETAFILE Finish() { return CloseEnhMetaFile(m_dc); }

private:
    HDC m_dc;
};

class Metafile {
public:
    explicit Metafile(HENHMETAFILE handle) : m_handle(handle) {}
    ~Metafile() { DeleteEnhMetaFile(m_handle); }
    HENHMETAFILE get() const { return m_handle; }

private:
    HENHMETAFILE m_handle;
};

HFONT MakeFont(int height)
{
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfWeight = FW_BOLD;
    wcscpy(font.lfFaceName, L"Arial");
    return CreateFontIndirectW(&font);
}

// No advances are passed, but GDI works them out and stores them in the text record. Playback then
// places the glyphs by those recorded distances, which matters as soon as a font is scaled.
void Text(HDC dc, int x, int y, const wchar_t* text)
{
    ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(wcslen(text)), nullptr);
}

// A picture with structures of those identifiers, in order, each at the top.
class Picture {
public:
    // Each structure ends before the next begins, so they are siblings here even where the
    // metafile nests them. That s2 lies in s1, or b in a, is known from the recorded comments
    // alone.
    explicit Picture(std::initializer_list<const char*> ids)
    {
        for (const char* id : ids) {
            CLmAps* aps = new CLmAps;
            aps->SetId(id);
            aps->SetType("grobject");
            picture.BeginAps(aps);
            picture.EndAps();
        }
    }
    // The result of the search is dereferenced at once, so the identifier must be one of those
    // given to the constructor.
    CLmAps& operator[](const char* id) { return *picture.FindApsById(id); }

    CLmPic picture;
};

// The structure s1 hides a rectangle and text, but makes the edge pen and the
// font that the drawing after it uses; s2 inside it is visible on its own.
void HiddenScene(HDC dc, bool withHiddenDrawing, Recorder* recorder)
{
    // GDI writes an object's creation record when the object is first selected into the metafile's
    // device context. Pen and font are created here but selected in the body, so their creation
    // falls inside s1, and a player that dropped every record of a hidden structure would lose
    // them for the drawing after it.
    HPEN pen = CreatePen(PS_SOLID, 5, kGreen);
    HFONT font = MakeFont(30);
    HGDIOBJ oldPen = nullptr, oldFont = nullptr;
    auto body = [&] {
        oldPen = SelectObject(dc, pen);
        oldFont = SelectObject(dc, font);
        HBRUSH red = CreateSolidBrush(kRed);
        HGDIOBJ oldBrush = SelectObject(dc, red);
        // Just the drawing depends on the flag; the objects are made and selected either way. A
        // recording without it reaches the drawing after s1 in the same state, which makes it the
        // reference for a hidden s1.
        if (withHiddenDrawing) {
            Rectangle(dc, 10, 10, 60, 60);
            Text(dc, 10, 70, L"Hid");
        }
        auto inner = [&] {
            if (withHiddenDrawing)
                Rectangle(dc, 20, 20, 30, 30);
        };
        if (recorder)
            recorder->Structure("s2", inner);
        else
            inner();
        SelectObject(dc, oldBrush);
        DeleteObject(red);
    };
    if (recorder)
        recorder->Structure("s1", body);
    else
        body();
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ oldBrush = SelectObject(dc, blue);
    Rectangle(dc, 80, 10, 140, 60);
    Text(dc, 100, 70, L"Aft");
    SelectObject(dc, oldBrush);
    DeleteObject(blue);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldPen);
    DeleteObject(font);
    DeleteObject(pen);
}

HENHMETAFILE RecordHiddenScene(bool structures, bool withHiddenDrawing)
{
    Recorder recorder;
    HiddenScene(recorder.dc(), withHiddenDrawing, structures ? &recorder : nullptr);
    return recorder.Finish();
}

TEST(ApsPlayer, HiddenStructureDisappearsAndTheRestIsUnchanged)
{
    Metafile scene(RecordHiddenScene(true, true));
    Metafile expected(RecordHiddenScene(false, false));
    Picture picture({"s1", "s2"});
    picture["s1"].SetAttribute("visibility", "on");

    Canvas visible, hidden, reference;
    // One player serves both playbacks. The attribute changes between them, so Play has to go by
    // the picture's present values and not by those at construction.
    ApsPlayer player(picture.picture);
    ASSERT_TRUE(player.Play(visible.dc(), scene.get(), kBounds));
    EXPECT_EQ(visible.At(35, 40), kRed) << "visible, s1 draws";
    EXPECT_EQ(visible.At(25, 25), kRed) << "s2 inside s1";

    // Upper case has to hide as well, unlike edge-visibility, where a test below expects the edge
    // to stay for a value that is not all lower case.
    picture["s1"].SetAttribute("visibility", "OFF");
    ASSERT_TRUE(player.Play(hidden.dc(), scene.get(), kBounds));
    EXPECT_EQ(player.HiddenDepth(), 0);
    ASSERT_TRUE(PlayEnhMetaFile(reference.dc(), expected.get(), &kBounds));
    EXPECT_EQ(hidden.Difference(reference), "") << "first differing pixel";
    EXPECT_EQ(hidden.At(35, 40), kWhite);
    EXPECT_EQ(hidden.At(25, 25), kWhite) << "a visible structure inside a hidden one";
    EXPECT_EQ(hidden.At(110, 35), kBlue);
    EXPECT_GT(hidden.Count({78, 8, 142, 62}, kGreen), 100) << "the edge pen made inside s1";
    EXPECT_GT(hidden.Count({100, 66, 190, 110}, kBlack), 50) << "text in the font made inside s1";
    EXPECT_EQ(hidden.Count({0, 66, 80, 110}, kBlack), 0) << "hidden text";
}

HENHMETAFILE RecordRestyledScene();

TEST(ApsPlayer, NoObjectOutlives100Redraws)
{
    Metafile scene(RecordHiddenScene(true, true));
    Metafile restyled(RecordRestyledScene());
    Picture picture({"s1", "s2", "s3"});
    picture["s1"].SetAttribute("visibility", "off");
    picture["s2"].SetStyleText("fill-color", "#00FF00");
    picture["s3"].SetStyleText("fill-color", "#0000FF");
    picture["s3"].SetStyleText("edge-visibility", "off");
    picture["s3"].SetStyleText("text-size", "150%");
    Canvas canvas;
    ApsPlayer player(picture.picture);
    Watched watched{&player, {}};
    for (int i = 0; i < 100; ++i)
        for (HENHMETAFILE metafile : {scene.get(), restyled.get()}) {
            // Play is not used here: the test enumerates the records itself, with WatchRecord as
            // the callback, and calls Start before each metafile.
            player.Start(canvas.dc());
            ASSERT_TRUE(EnumEnhMetaFile(canvas.dc(), metafile, WatchRecord, &watched, &kBounds));
        }
    // Guards the next check: with no objects noted, zero live ones would prove nothing.
    ASSERT_GT(watched.objects.size(), 3u);
    EXPECT_EQ(LiveObjects(watched), 0) << "of " << watched.objects.size() << " objects played";
}

TEST(ApsPlayer, EndWithoutBodyLeavesTheDepth)
{
    Recorder recorder;
    HDC dc = recorder.dc();
    HBRUSH blue = CreateSolidBrush(kBlue);
    HGDIOBJ old = SelectObject(dc, blue);
    // Were this end to take the depth from 0 to -1, the hidden body further on would only bring it
    // back to 0 and its rectangle would show.
    recorder.Comment("EndAps_h");
    Rectangle(dc, 10, 10, 50, 50);
    // A begin with no body comment, then a complete structure of the same identifier. The
    // lower-case end after it has no body left to close; whichever way it is read, the last
    // rectangle must show.
    recorder.Comment("BegAps_h");
    recorder.Structure("h", [&] { Rectangle(dc, 60, 10, 100, 50); });
    recorder.Comment("endaps_h");
    Rectangle(dc, 110, 10, 150, 50);
    SelectObject(dc, old);
    DeleteObject(blue);
    Metafile metafile(recorder.Finish());

    Picture picture({"h"});
    picture["h"].SetAttribute("visibility", "off");
    Canvas canvas;
    ApsPlayer player(picture.picture);
    ASSERT_TRUE(player.Play(canvas.dc(), metafile.get(), kBounds));
    EXPECT_EQ(player.HiddenDepth(), 0);
    EXPECT_EQ(canvas.At(30, 30), kBlue) << "after a stray end";
    EXPECT_EQ(canvas.At(80, 30), kWhite) << "the hidden body";
    EXPECT_EQ(canvas.At(130, 30), kBlue) << "after a second stray end";
}

TEST(ApsPlayer, PatternBrushMadeWhileHiddenServesLater)
{
    // A packed 1-bit DIB of 8 x 8 pixels, all of colour 1 (magenta).
    struct {
        // A packed DIB has its header, colour table and pixels directly after one another, so the
        // order of these members matters. Rows are padded to four bytes, hence one DWORD for eight
        // 1-bit pixels.
        BITMAPINFOHEADER header;
        RGBQUAD colours[2];
        DWORD rows[8];
    } pattern = {};
    pattern.header = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 1, BI_RGB, 0, 0, 0, 0, 0};
    // RGBQUAD holds blue, green, red and a reserved byte, so this is RGB(255, 0, 255). In the
    // rows, 0xFF sets the first byte, which is all eight pixels.
    pattern.colours[1] = {255, 0, 255, 0};
    for (DWORD& row : pattern.rows)
        row = 0xFF;
    auto scene = [&](bool structures) {
        Recorder recorder;
        HDC dc = recorder.dc();
        HBRUSH brush = nullptr;
        HGDIOBJ old = nullptr;
        auto body = [&] {
            brush = CreateDIBPatternBrushPt(&pattern, DIB_RGB_COLORS);
            old = SelectObject(dc, brush);
        };
        if (structures)
            recorder.Structure("p", body);
        else
            body();
        Rectangle(dc, 10, 10, 60, 60);
        SelectObject(dc, old);
        DeleteObject(brush);
        return recorder.Finish();
    };
    Metafile played(scene(true));
    Metafile expected(scene(false));
    Picture picture({"p"});
    picture["p"].SetAttribute("visibility", "off");
    Canvas canvas, reference;
    ApsPlayer player(picture.picture);
    ASSERT_TRUE(player.Play(canvas.dc(), played.get(), kBounds));
    ASSERT_TRUE(PlayEnhMetaFile(reference.dc(), expected.get(), &kBounds));
    // Shows that the pattern reaches the plain playback; two pictures that both lacked it would
    // compare equal.
    EXPECT_EQ(reference.At(35, 35), RGB(255, 0, 255));
    EXPECT_EQ(canvas.Difference(reference), "") << "first differing pixel";
}

// In s3 a red brush, an edge pen after it and a red text colour are
// restyled; all three are used again after s3 ends.
HENHMETAFILE RecordRestyledScene()
{
    Recorder recorder;
    HDC dc = recorder.dc();
    HBRUSH red = CreateSolidBrush(kRed);
    HPEN edge = nullptr;
    HFONT font = MakeFont(30);
    HGDIOBJ oldFont = SelectObject(dc, font);
    HGDIOBJ oldBrush = nullptr, oldPen = nullptr;
    SetBkMode(dc, TRANSPARENT);
    recorder.Structure("s3", [&] {
        // The order counts: the pen follows the brush with no drawing between them, which makes it
        // the edge that edge-visibility acts on. EdgePenAfterTheBrushOnly checks the other order.
        oldBrush = SelectObject(dc, red);
        edge = CreatePen(PS_SOLID, 7, kBlack);
        oldPen = SelectObject(dc, edge);
        SetTextColor(dc, kRed);
        Rectangle(dc, 10, 10, 60, 60);
        Text(dc, 10, 70, L"In");
    });
    // Uses the brush, pen and text colour without selecting them again, so the player itself has
    // to bring back the recorded ones when s3 ends.
    Rectangle(dc, 110, 10, 160, 60);
    Text(dc, 110, 70, L"Out");
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldFont);
    DeleteObject(edge);
    DeleteObject(red);
    DeleteObject(font);
    return recorder.Finish();
}

TEST(ApsPlayer, RestyledObjectsEndWithTheirStructure)
{
    Metafile scene(RecordRestyledScene());
    Picture picture({"s3"});
    picture["s3"].SetStyleText("fill-color", "#0000FF");
    picture["s3"].SetStyleText("edge-visibility", "off");
    picture["s3"].SetStyleText("text-color", "#00FF00");
    Canvas canvas;
    ApsPlayer player(picture.picture);
    ASSERT_TRUE(player.Play(canvas.dc(), scene.get(), kBounds));
    EXPECT_EQ(canvas.At(35, 35), kBlue) << "fill inside s3";
    // The pen is 7 wide and centred on the side at 10, so it covers about 7 to 13. Pixel 11 is
    // black with the edge and shows the fill without it; 111 is the same spot on the second
    // rectangle.
    EXPECT_EQ(canvas.At(11, 35), kBlue) << "no edge inside s3";
    EXPECT_GT(canvas.Count({0, 66, 100, 110}, kGreen), 30) << "text colour inside s3";
    EXPECT_EQ(canvas.Count({0, 66, 100, 110}, kRed), 0);
    EXPECT_EQ(canvas.At(135, 35), kRed) << "the brush as recorded after s3";
    EXPECT_EQ(canvas.At(111, 35), kBlack) << "the edge as recorded after s3";
    EXPECT_GT(canvas.Count({100, 66, 200, 110}, kRed), 30) << "the text colour as recorded after s3";
    EXPECT_EQ(canvas.Count({100, 66, 200, 110}, kGreen), 0);

    // Played twice, the second time is the same.
    Canvas again;
    ASSERT_TRUE(player.Play(again.dc(), scene.get(), kBounds));
    EXPECT_EQ(again.Difference(canvas), "");
}

TEST(ApsPlayer, FillColourInsideOutsideAndInherited)
{
    Recorder recorder;
    HDC dc = recorder.dc();
    // Each square makes its own brush, so the creation lies in the structure around the call. The
    // samples at 30, 80, 130 and 180 are the centres, left + 20.
    auto square = [&](int left) {
        HBRUSH red = CreateSolidBrush(kRed);
        HGDIOBJ old = SelectObject(dc, red);
        Rectangle(dc, left, 10, left + 40, 50);
        SelectObject(dc, old);
        DeleteObject(red);
    };
    recorder.Structure("a", [&] {
        square(10);
        recorder.Structure("b", [&] { square(60); });
        recorder.Structure("unknown", [&] { square(110); });
    });
    square(160);
    Metafile metafile(recorder.Finish());

    struct Case {
        const char* name;
        const char* picture;
        const char* a;
        const char* b;
        COLORREF inA, inB, inUnknown, outside;
    };
    // The innermost structure with a value decides, then those around it, then the picture. With
    // green for the picture and blue for a, the square in b is blue and the one outside green. An
    // identifier the picture lacks is passed over, so its square follows a. An intensity of 50
    // makes 127.5 of 255, expected as 127.
    const Case cases[] = {
        {"no styles", "inherit", "inherit", "inherit", kRed, kRed, kRed, kRed},
        {"picture only", "#00FF00", "inherit", "inherit", kGreen, kGreen, kGreen, kGreen},
        {"structure wins inside", "#00FF00", "#0000FF", "inherit", kBlue, kBlue, kBlue, kGreen},
        {"innermost wins", "inherit", "#0000FF", "#00FF00", kBlue, kGreen, kBlue, kRed},
        {"intensity halves", "inherit", "50", "inherit", RGB(127, 0, 0), RGB(127, 0, 0), RGB(127, 0, 0), kRed},
    };
    for (const Case& c : cases) {
        Picture picture({"a", "b"});
        picture.picture.SetStyleText("fill-color", c.picture);
        picture["a"].SetStyleText("fill-color", c.a);
        picture["b"].SetStyleText("fill-color", c.b);
        Canvas canvas;
        ApsPlayer player(picture.picture);
        ASSERT_TRUE(player.Play(canvas.dc(), metafile.get(), kBounds));
        EXPECT_EQ(canvas.At(30, 30), c.inA) << c.name;
        EXPECT_EQ(canvas.At(80, 30), c.inB) << c.name;
        EXPECT_EQ(canvas.At(130, 30), c.inUnknown) << c.name << ": a structure not in the picture";
        EXPECT_EQ(canvas.At(180, 30), c.outside) << c.name;
    }
}

TEST(ApsPlayer, EdgePenAfterTheBrushOnly)
{
    Recorder recorder;
    HDC dc = recorder.dc();
    recorder.Structure("e", [&] {
        // A brush, its selection and an old brush's deletion, then the pen.
        HBRUSH red = CreateSolidBrush(kRed);
        HBRUSH spare = CreateSolidBrush(kGreen);
        DeleteObject(spare);
        HGDIOBJ oldBrush = SelectObject(dc, red);
        HPEN edge = CreatePen(PS_SOLID, 7, kBlack);
        HGDIOBJ oldPen = SelectObject(dc, edge);
        Rectangle(dc, 10, 10, 60, 60);
        // A brush, a drawing, then a pen: that pen stays.
        HBRUSH blue = CreateSolidBrush(kBlue);
        // The small rectangle below is drawn before the next pen is made, and that breaks the tie
        // between this brush and that pen.
        SelectObject(dc, blue);
        Rectangle(dc, 140, 80, 150, 90);
        HPEN line = CreatePen(PS_SOLID, 7, kBlack);
        SelectObject(dc, line);
        Rectangle(dc, 110, 10, 160, 60);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(line);
        DeleteObject(edge);
        DeleteObject(blue);
        DeleteObject(red);
    });
    Metafile metafile(recorder.Finish());

    // With "Off" the edge stays, so pixel 11 is black instead of showing the red fill: this value
    // is matched by its exact case.
    const char* values[] = {"off", "Off"};
    for (const char* value : values) {
        Picture picture({"e"});
        picture["e"].SetStyleText("edge-visibility", value);
        Canvas canvas;
        ApsPlayer player(picture.picture);
        ASSERT_TRUE(player.Play(canvas.dc(), metafile.get(), kBounds));
        const bool off = std::string(value) == "off";
        EXPECT_EQ(canvas.At(11, 35), off ? kRed : kBlack) << value;
        EXPECT_EQ(canvas.At(111, 35), kBlack) << value << ": a pen after a drawing keeps its edge";
    }
}

TEST(ApsPlayer, TextSizeScalesFontAndAdvances)
{
    Recorder recorder;
    HDC dc = recorder.dc();
    HFONT font = MakeFont(12);
    recorder.Structure("t", [&] {
        // The font is first selected inside t, so its creation belongs to the structure, yet the
        // same font draws the second text, which must keep its recorded size.
        HGDIOBJ old = SelectObject(dc, font);
        Text(dc, 5, 5, L"IIII");
        SelectObject(dc, old);
    });
    HGDIOBJ old = SelectObject(dc, font);
    Text(dc, 5, 80, L"IIII");
    SelectObject(dc, old);
    DeleteObject(font);
    Metafile metafile(recorder.Finish());

    // The width of the black columns of a band.
    auto span = [](const Canvas& canvas, int top, int bottom) {
        // Goes through columns one pixel wide and counts both ends: first 6 and last 25 give 20. A
        // band without black gives 0.
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            if (canvas.Count({x, top, x + 1, bottom}, kBlack) > 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return first < 0 ? 0 : last - first + 1;
    };
    Picture plain({"t"});
    Canvas normal;
    ApsPlayer plainPlayer(plain.picture);
    ASSERT_TRUE(plainPlayer.Play(normal.dc(), metafile.get(), kBounds));
    Picture doubled({"t"});
    doubled["t"].SetStyleText("text-size", "200%");
    Canvas big;
    ApsPlayer player(doubled.picture);
    ASSERT_TRUE(player.Play(big.dc(), metafile.get(), kBounds));
    const int before = span(normal, 0, 60), after = span(big, 0, 60);
    ASSERT_GT(before, 4);
    // For a span of 20 this accepts 35 to 45. Larger glyphs at the recorded advances would fall
    // short of that, because the three advances within the span would not have grown.
    EXPECT_NEAR(after, 2.0 * before, 0.25 * before) << before << " -> " << after;
    EXPECT_EQ(span(big, 70, 120), span(normal, 70, 120)) << "the same font after the structure is as recorded";
}

}  // namespace

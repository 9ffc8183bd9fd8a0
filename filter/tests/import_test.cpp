// ImportGR through the real exports: hand-made metafiles read back as
// records and pixels, every real file, the dialogs, and bad input.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "clear_text_writer.h"
#include "import_pictures.h"

using namespace importhost;

namespace {
const auto words = BinaryCgm::words;
constexpr uint32_t White = 0xFFFFFF;
constexpr uint32_t Black = 0x000000;

// Returns the text of the comment that directly follows the header, or an empty string when
// another record comes first. The data starts with a four-byte length; the text is cut by that
// length because the record itself may be padded.
std::string firstComment(const std::vector<Record>& list)
{
    for (const Record& r : list) {
        if (r.type == EMR_HEADER)
            continue;
        if (r.type != EMR_GDICOMMENT)
            return "";
        uint32_t size;
        std::memcpy(&size, r.data.data(), 4);
        return std::string(reinterpret_cast<const char*>(r.data.data()) + 4, size);
    }
    return "";
}
}

TEST(Import, ExportsByNameAndOrdinal)
{
    REQUIRE_IMPORT();
    // The host looks up ordinal 2 separately from the name, so equal pointers show that both lead
    // to the same function.
    EXPECT_EQ(filter().importGR, filter().importGRByOrdinal);
}

TEST(Import, VersionCommentComesFirstAndBoxIsThePicture)
{
    REQUIRE_IMPORT();
    Import im;
    importFile(picture("diagonal", [](BinaryCgm& m) { m.polyline({0, 0, 1000, 1000}); }), &im);
    ASSERT_EQ(im.result, 0);
    ASSERT_NE(im.metafile, nullptr);
    auto list = records(im.metafile);
    // The whole string is compared, so the tab and the run of spaces count as well.
    EXPECT_EQ(firstComment(list), "KQR: gravfl\tv    5.52d2 [00000000]");
    EXPECT_GT(countOf(list, {EMR_POLYLINE, EMR_POLYLINE16}), 0u);
    EXPECT_EQ(im.box[0], 0.0f);
    EXPECT_EQ(im.box[1], 0.0f);
    // A 1000 x 1000 extent must give a square box, whatever unit the box is in.
    EXPECT_NEAR(im.width() / im.height(), 1.0f, 0.01f);
}

TEST(Import, DrawingReadBackAsPixels)
{
    REQUIRE_IMPORT();
    struct Filled {
        const char* name;
        BinaryCgm::Bytes fillColour;
        uint32_t expected;
    } filled[] = {{"red", colour(255, 0, 0), 0xFF0000}, {"blue", colour(0, 0, 255), 0x0000FF}};
    for (const Filled& f : filled) {
        Import im;
        std::string path = picture(std::string("filled-") + f.name, [&](BinaryCgm& m) {
            m.element(el::COLOUR_SELECTION_MODE, words({1}));                 // direct
            m.element(el::INTERIOR_STYLE, words({1}));                // solid
            m.element(el::FILL_COLOUR, f.fillColour);
            // The square spans 250 to 750 of 1000 VDC, which is about pixels 25 to 75 of the
            // 100-pixel bitmap. Pixel (50, 50) is therefore inside, while (5, 5) and (95, 95) are
            // outside.
            BinaryCgm::Bytes square = words({250, 250, 750, 250, 750, 750, 250, 750});
            m.element(el::POLYGON, square);
        });
        importFile(path, &im);
        ASSERT_EQ(im.result, 0) << f.name;
        Pixels px = render(im.metafile, 100, 100);
        EXPECT_EQ(px.at(50, 50), f.expected) << f.name;
        EXPECT_EQ(px.at(5, 5), White) << f.name;
        EXPECT_EQ(px.at(95, 95), White) << f.name;
    }
    {
        // VDC y grows upward: a square in the top-left quarter of the VDC
        // extent is at the top left of the picture.
        Import im;
        importFile(picture("top-left", [](BinaryCgm& m) {
                       m.element(el::COLOUR_SELECTION_MODE, words({1}));
                       m.element(el::INTERIOR_STYLE, words({1}));
                       m.element(el::FILL_COLOUR, colour(255, 0, 0));
                       // VDC y from 500 to 1000 becomes pixel rows 0 to 50. A picture drawn upside
                       // down would colour (25, 75) instead of (25, 25), and a mirrored one (75,
                       // 25).
                       m.element(el::POLYGON, words({0, 500, 500, 500, 500, 1000, 0, 1000}));
                   }),
                   &im);
        ASSERT_EQ(im.result, 0);
        Pixels px = render(im.metafile, 100, 100);
        EXPECT_EQ(px.at(25, 25), 0xFF0000u);
        EXPECT_EQ(px.at(25, 75), White);
        EXPECT_EQ(px.at(75, 25), White);
    }
    {
        Import im;
        importFile(picture("horizontal", [](BinaryCgm& m) {
                       m.element(el::LINE_WIDTH, words({30}));
                       // VDC y 500 is the middle row of the bitmap. No line colour is set, so the
                       // test asks just for something other than white there, and for white paper
                       // at rows 10 and 90.
                       m.polyline({0, 500, 1000, 500});
                   }),
                   &im);
        ASSERT_EQ(im.result, 0);
        Pixels px = render(im.metafile, 100, 100);
        EXPECT_NE(px.at(50, 50), White) << "the line crosses the middle";
        EXPECT_EQ(px.at(50, 10), White);
        EXPECT_EQ(px.at(50, 90), White);
    }
}

TEST(Import, CellArrayCellsLandWhereTheCornersSay)
{
    REQUIRE_IMPORT();
    // P top left, Q bottom right, R top right: rows run along P->R.
    Import im;
    importFile(picture("cells",
                       [](BinaryCgm& m) {
                           m.element(el::COLOUR_SELECTION_MODE, words({1}));   // direct colour
                           // The words are the corners P (0, 1000), Q (1000, 0) and R (1000,
                           // 1000), then 2 cells per row, 2 rows, 8 bits per colour component and
                           // 1 for packed cells. Each row of two RGB cells takes 6 bytes, an even
                           // number, so the second row starts on a word boundary without padding.
                           BinaryCgm::Bytes p = words({0, 1000, 1000, 0, 1000, 1000, 2, 2, 8, 1});
                           for (auto rgb : {colour(255, 0, 0), colour(0, 255, 0)})
                               p.insert(p.end(), rgb.begin(), rgb.end());
                           // This is the lower row. Its white cell looks the same as the paper, so
                           // the other three pixels are what prove the placement.
                           for (auto rgb : {colour(0, 0, 255), colour(255, 255, 255)})
                               p.insert(p.end(), rgb.begin(), rgb.end());
                           m.element(el::CELL_ARRAY, p);            // CELL ARRAY, packed
                       }),
               &im);
    ASSERT_EQ(im.result, 0);
    auto list = records(im.metafile);
    // More than one record is required, so an array drawn as a single bitmap fails here even if
    // its pixels are right.
    EXPECT_GT(countOf(list, {EMR_STRETCHDIBITS, EMR_POLYGON, EMR_POLYGON16}), 1u);
    Pixels px = render(im.metafile, 100, 100);
    EXPECT_EQ(px.at(25, 25), 0xFF0000u);
    EXPECT_EQ(px.at(75, 25), 0x00FF00u);
    EXPECT_EQ(px.at(25, 75), 0x0000FFu);
    EXPECT_EQ(px.at(75, 75), White);
}

TEST(Import, ClippingKeepsTheDrawingInsideTheClipRectangle)
{
    REQUIRE_IMPORT();
    Import im;
    importFile(picture("clipped",
                       [](BinaryCgm& m) {
                           m.element(el::CLIP_RECTANGLE, words({0, 0, 500, 1000}));   // CLIP RECTANGLE: left half
                           m.element(el::CLIP_INDICATOR, words({1}));                 // on
                           m.element(el::COLOUR_SELECTION_MODE, words({1}));
                           m.element(el::INTERIOR_STYLE, words({1}));
                           m.element(el::FILL_COLOUR, colour(0, 128, 0));
                           // The polygon alone would cover pixel columns 10 to 90. The clip
                           // rectangle ends at VDC x 500, column 50, so column 30 stays green and
                           // column 70 must remain white.
                           m.element(el::POLYGON, words({100, 100, 900, 100, 900, 900, 100, 900}));
                       }),
               &im);
    ASSERT_EQ(im.result, 0);
    Pixels px = render(im.metafile, 100, 100);
    EXPECT_EQ(px.at(30, 50), 0x008000u);
    EXPECT_EQ(px.at(70, 50), White) << "right of the clip rectangle";
}

// Checks each mode by the number of polygons and by a corner pixel. The picture itself holds just
// a polyline, so a polygon in the records can come from the background alone.
TEST(Import, BackgroundModes)
{
    REQUIRE_IMPORT();
    // The picture's own background is green; the option colour is blue.
    std::string path = picture("background", [](BinaryCgm& m) { m.polyline({0, 0, 10, 10}); });
    BinaryCgm m;
    BinaryCgm::Bytes extent = words({0, 0, 1000, 1000});
    m.beginMetafile("background").version(1);
    m.beginPicture("background").element(el::VDC_EXTENT, extent).element(el::BACKGROUND_COLOUR, colour(0, 255, 0)).beginPictureBody();
    m.polyline({0, 500, 1000, 500}).endPicture().endMetafile();
    path = windowsPath(testfiles::writeTemp("background.cgm", m.data));
    struct Case {
        int32_t mode;
        uint32_t corner;
        size_t polygons;
    } cases[] = {{1, 0x00FF00, 1}, {2, 0x0000FF, 1}, {0, White, 0}};
    for (const Case& c : cases) {
        // Settings has no field for the background colour, so the block is filled by hand here
        // instead of through importFile.
        HGLOBAL options = nullptr;
        filter().getFilterInfo(2, "VUROZEV", &options, 0);
        poke<int32_t>(options, OffDisplay, 3);
        poke<int32_t>(options, OffBackgroundMode, c.mode);
        // The components are floats: 0, 0 and 1 for red, green and blue give the expected
        // 0x0000FF.
        poke<float>(options, OffBackGroundRed, 0.0f);
        poke<float>(options, OffBackGroundRed + 4, 0.0f);
        poke<float>(options, OffBackGroundRed + 8, 1.0f);
        std::vector<uint8_t> spec(8 + MAX_PATH, 0);
        std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", path.c_str());
        uint8_t pict[24] = {};
        ASSERT_EQ(filter().importGR(nullptr, spec.data(), pict, options), 0) << c.mode;
        GlobalFree(options);
        HENHMETAFILE metafile;
        std::memcpy(&metafile, pict, sizeof metafile);
        EXPECT_EQ(countOf(records(metafile), {EMR_POLYGON, EMR_POLYGON16}), c.polygons) << c.mode;
        // Without a background polygon the corner would show just the white that render paints
        // itself, so there is nothing to compare in mode 0. Pixel (2, 2) lies well away from the
        // line, which runs through the middle row.
        if (c.polygons) {
            Pixels px = render(metafile, 50, 50);
            EXPECT_EQ(px.at(2, 2), c.corner) << c.mode;
        }
        // No Import owns this handle, so it is deleted by hand.
        DeleteEnhMetaFile(metafile);
    }
}

TEST(Import, EveryRealFileGivesAPictureOfItsExtent)
{
    REQUIRE_IMPORT();
    std::vector<std::string> files = testfiles::corpusFiles();
    for (const auto& path : testfiles::generatedFiles())
        files.push_back(path);
    // An empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        Import im;
        importFile(windowsPath(path), &im);
        ASSERT_EQ(im.result, 0) << path;
        ASSERT_NE(im.metafile, nullptr) << path;
        // The corners of an extent may run in either direction, so the sides are taken as absolute
        // values.
        float vdcWidth = std::fabs(im.extent[2] - im.extent[0]);
        float vdcHeight = std::fabs(im.extent[3] - im.extent[1]);
        ASSERT_GT(vdcWidth, 0.0f) << path;
        ASSERT_GT(vdcHeight, 0.0f) << path;
        // The tolerance is 2 percent of the expected ratio: an extent of 2000 x 1000 allows 2.0
        // plus or minus 0.04.
        EXPECT_NEAR(im.width() / im.height(), vdcWidth / vdcHeight, 0.02 * vdcWidth / vdcHeight)
            << path << ": box " << im.width() << " x " << im.height() << ", extent " << im.extent[0] << ","
            << im.extent[1] << " " << im.extent[2] << "," << im.extent[3];
        // Some drawings use a corner of a large extent: look at 600 pixels.
        int w = 600;
        // The height keeps the proportions of the box: 4 x 3 gives 600 x 450. It is at least 1,
        // and the render call caps it at 3000, so a very narrow picture does not need a huge
        // bitmap.
        int h = std::max(1, int(w * im.height() / im.width()));
        Pixels px = render(im.metafile, w, std::min(h, 3000));
        // The top-left pixel stands for the background, whatever its colour. In a blank picture
        // every pixel equals it and countNot gives 0.
        uint32_t corner = px.at(0, 0);
        EXPECT_GT(px.countNot(corner), 50u) << path << ": the picture is blank";
    }
}

// Two imports give the same records: the same primitives at the same device
// coordinates, the same objects, the same comments, except the header's own
// description of the file.
void expectSameDrawing(const std::string& clearPath, const std::string& binaryPath)
{
    Import clear, binary;
    importFile(windowsPath(clearPath), &clear);
    importFile(windowsPath(binaryPath), &binary);
    ASSERT_EQ(clear.result, 0) << clearPath;
    ASSERT_EQ(binary.result, 0) << binaryPath;
    // The boxes are compared exactly, without a tolerance: both encodings describe the same
    // picture and must lead to the same numbers.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(clear.box[k], binary.box[k]) << clearPath;
    auto a = records(clear.metafile);
    auto b = records(binary.metafile);
    // At least one line or polygon record is required, so two empty drawings do not pass as equal.
    ASSERT_GT(countOf(a, {EMR_POLYLINE, EMR_POLYLINE16, EMR_POLYGON, EMR_POLYGON16, EMR_POLYPOLYLINE,
                          EMR_POLYPOLYLINE16, EMR_POLYPOLYGON, EMR_POLYPOLYGON16}),
              0u)
        << clearPath;
    // Equal lengths are asserted before the loop because it indexes both lists with the same i.
    ASSERT_EQ(a.size(), b.size()) << clearPath;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].type, b[i].type) << clearPath << " record " << i;
        if (a[i].type == EMR_HEADER)
            continue;
        ASSERT_EQ(a[i].data.size(), b[i].data.size()) << clearPath << " record " << i << " type " << a[i].type;
        // A font record holds the object index and the LOGFONTW; the names
        // and design vector after it are not set by the filter.
        const size_t compared =
            a[i].type == EMR_EXTCREATEFONTINDIRECTW ? std::min(a[i].data.size(), 4 + sizeof(LOGFONTW)) : a[i].data.size();
        // The bytes are cast to int so that a failure prints numbers instead of characters.
        for (size_t k = 0; k < compared; ++k)
            ASSERT_EQ(int(a[i].data[k]), int(b[i].data[k]))
                << clearPath << " record " << i << " type " << a[i].type << " byte " << k;
    }
}

TEST(Import, ClearTextFilesDrawLikeTheirBinaryTwins)
{
    REQUIRE_IMPORT();
    int compared = 0;
    for (const auto& clearPath : testfiles::generatedFiles()) {
        const size_t at = clearPath.rfind("-clear.cgm");
        if (at == std::string::npos)
            continue;
        std::string binaryPath = clearPath;
        // The 10 characters of "-clear.cgm" are replaced, so "x-clear.cgm" becomes "x-binary.cgm"
        // in the same directory.
        binaryPath.replace(at, 10, "-binary.cgm");
        expectSameDrawing(clearPath, binaryPath);
        // A failed ASSERT inside expectSameDrawing returns from that function alone, so the test
        // has to ask for it and stop here.
        if (testing::Test::HasFatalFailure())
            return;
        ++compared;
    }
    // The minimum makes the test fail when the generated pairs are absent, instead of passing with
    // nothing compared.
    EXPECT_GE(compared, 8);
}

// The corpus files the clear-text writer converts draw as their originals.
TEST(Import, CorpusFilesWrittenAsClearTextDrawLikeTheOriginals)
{
    REQUIRE_IMPORT();
    const auto files = testfiles::corpusFiles();
    ASSERT_FALSE(files.empty()) << "no corpus at " << CGM_CORPUS_DIR;
    int compared = 0;
    for (const auto& path : files) {
        const std::vector<uint8_t> binary = testfiles::readAll(path);
        std::string unsupported;
        const std::string text = binaryToClearText(binary, &unsupported);
        // An empty text means that the writer did not convert this file. It is passed over, and
        // the count at the end keeps too many files from dropping out this way.
        if (text.empty())
            continue;
        // Every round writes to the same temporary name. That works because both imports are
        // finished and released when expectSameDrawing returns.
        expectSameDrawing(testfiles::writeTemp("corpus-clear.cgm", text), path);
        if (testing::Test::HasFatalFailure())
            return;
        ++compared;
    }
    EXPECT_GE(compared, 20);
}

// A segment drawn where it is defined and twice more by COPY SEGMENT: three
// polylines, each moved by its copy's translation.
TEST(Import, SegmentCopiesAreDrawn)
{
    REQUIRE_IMPORT();
    // After the segment number, COPYSEG takes a 2 x 2 matrix, here the identity, and then the
    // translation: (0, 400) for the first copy and (500, 0) for the second.
    const std::string text = "BEGMF 'segments'; MFVERSION 3; BEGPIC 'p'; VDCEXT 0 0 1000 1000; BEGPICBODY;\n"
                             "BEGSEG 1; LINEWIDTH 5; LINE (100,100) (300,100); ENDSEG;\n"
                             "COPYSEG 1 1 0 0 1 0 400 no; COPYSEG 1 1 0 0 1 500 0 no;\nENDPIC; ENDMF;\n";
    Import im;
    importFile(windowsPath(testfiles::writeTemp("segments-clear.cgm", text)), &im);
    ASSERT_EQ(im.result, 0);
    ASSERT_NE(im.metafile, nullptr);
    std::vector<std::vector<POINTL>> lines;
    for (const Record& r : records(im.metafile)) {
        if (r.type != EMR_POLYLINE16 && r.type != EMR_POLYLINE)
            continue;
        uint32_t count = 0;
        // Record data starts after the type and size, so the bounds rectangle takes bytes 0 to 15,
        // the point count 16 to 19, and the points begin at 20. They take 4 bytes each in
        // EMR_POLYLINE16 and 8 in EMR_POLYLINE; both are widened to POINTL here.
        std::memcpy(&count, r.data.data() + 16, 4);
        std::vector<POINTL> points;
        for (uint32_t k = 0; k < count; ++k) {
            POINTL p{};
            if (r.type == EMR_POLYLINE16) {
                int16_t xy[2];
                std::memcpy(xy, r.data.data() + 20 + 4 * k, 4);
                p = {xy[0], xy[1]};
            } else {
                std::memcpy(&p, r.data.data() + 20 + 8 * k, 8);
            }
            points.push_back(p);
        }
        lines.push_back(points);
    }
    // The counts are asserted before the fixed indices below are used. The lines come in drawing
    // order: the segment itself, the copy moved up, the copy moved right.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines)
        ASSERT_EQ(line.size(), 2u);
    // The copies keep the length and move by 400 up and 500 right.
    const long length = lines[0][1].x - lines[0][0].x;
    EXPECT_GT(length, 0);
    // Within the rounding to device units.
    EXPECT_NEAR(double(lines[1][1].x - lines[1][0].x), double(length), 1.0);
    EXPECT_NEAR(double(lines[2][1].x - lines[2][0].x), double(length), 1.0);
    EXPECT_NEAR(double(lines[1][0].x), double(lines[0][0].x), 1.0);
    // 500 VDC is 500 / 200 = 2.5 lengths, and the 400 VDC below are 2 lengths. The tolerance is 2
    // units because the rounding of the length is multiplied too.
    EXPECT_NEAR(double(lines[2][0].x - lines[0][0].x), 2.5 * length, 2.0);
    // The distance is taken without its sign, so the test does not depend on which way device y
    // runs.
    EXPECT_NEAR(double(std::labs(lines[1][0].y - lines[0][0].y)), 2.0 * length, 2.0);
}

TEST(Import, BadInputGivesResultCodes)
{
    REQUIRE_IMPORT();
    // A readable file that is not a metafile, as opposed to the missing file in the first case.
    std::vector<uint8_t> notCgm = {'h', 'e', 'l', 'l', 'o', '\n'};
    struct Case {
        std::string path;
        int32_t picture;
        int32_t result;
    } cases[] = {
        {windowsPath(testfiles::tempPath("no-such-file.cgm")), 1, 5813},
        {windowsPath(testfiles::writeTemp("not-cgm.txt", notCgm)), 1, 5813},
        {picture("one-picture", [](BinaryCgm& m) { m.polyline({0, 0, 10, 10}); }), 9, 5813},
    };
    for (const Case& c : cases) {
        Import im;
        Settings s;
        s.picture = c.picture;
        importFile(c.path, &im, s);
        EXPECT_EQ(im.result, c.result) << c.path;
        EXPECT_EQ(im.metafile, nullptr) << c.path;
    }
    // Cuts of a real file: a result code each, never a crash or a hang.
    std::vector<uint8_t> whole = testfiles::readAll(std::string(CGM_CORPUS_DIR) + "/AIRWRENC.CGM");
    // The cuts fall at 0, 97, 194 and so on, so the first file is empty and later ones end at
    // varied places within the elements.
    for (size_t cut = 0; cut < whole.size(); cut += 97) {
        std::string path = windowsPath(
            testfiles::writeTemp("cut-import.cgm", std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut))));
        Import im;
        importFile(path, &im);
        // A cut file may still import with result 0, and then Import releases its metafile. The
        // rule checked is that a failure leaves no handle behind.
        if (im.result != 0)
            EXPECT_EQ(im.metafile, nullptr) << "cut at " << cut;
    }
}

namespace {
// Stores the first visible dialog of this process and ends the enumeration. "#32770" is the window
// class of Windows dialogs. The process check keeps the presser away from dialogs of other
// programs, and hidden dialogs do not count as shown.
BOOL CALLBACK findOwnDialog(HWND w, LPARAM out)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    char cls[32] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (pid == GetCurrentProcessId() && IsWindowVisible(w) && std::strcmp(cls, "#32770") == 0) {
        *reinterpret_cast<HWND*>(out) = w;
        return FALSE;
    }
    return TRUE;
}

// Presses a button of the first dialog of this process that shows up.
struct DialogPresser {
    std::atomic<bool> seen{false};
    std::atomic<bool> stop{false};
    std::thread worker;
    // Starts polling at once on its own thread, because importFile blocks the test's thread while
    // a dialog is open. The presser must therefore be created before the import.
    DialogPresser(int button)
    {
        worker = std::thread([this, button] {
            // 3000 rounds of 5 ms give up after at least 15 seconds, with seen still false.
            for (int i = 0; i < 3000 && !stop; ++i) {
                HWND dialog = nullptr;
                EnumWindows(findOwnDialog, reinterpret_cast<LPARAM>(&dialog));
                if (dialog) {
                    // Set before the button is pressed, so the test finds it true when the import
                    // returns because of that press.
                    seen = true;
                    // Posting does not wait for the dialog's thread, so the worker can end while
                    // the dialog is still closing.
                    PostMessageA(dialog, WM_COMMAND, button, 0);
                    return;
                }
                Sleep(5);
            }
        });
    }
    ~DialogPresser()
    {
        // The flag ends the polling early, and the join must follow because destroying a running
        // std::thread ends the program.
        stop = true;
        worker.join();
    }
};

// Builds a metafile of at least 8 MB, so that the import lasts long enough for its progress dialog
// to be found and cancelled.
std::string largeMetafile()
{
    BinaryCgm m;
    m.beginMetafile("large").version(1).beginPicture("large").beginPictureBody();
    std::vector<int> xy;
    for (int i = 0; i < 400; ++i) {
        // The remainders stay below 30000 and so fit the signed 16-bit coordinates.
        xy.push_back((i * 37) % 30000);
        xy.push_back((i * 91) % 30000);
    }
    BinaryCgm::Bytes points;
    for (int v : xy)
        BinaryCgm::i16(points, v);
    // One polyline has 400 points of 4 bytes, 1600 bytes of data, so it takes roughly 5200 of them
    // to reach 8 MB.
    while (m.data.size() < (8u << 20))
        m.element(el::POLYLINE, points);
    m.endPicture().endMetafile();
    return windowsPath(testfiles::writeTemp("large.cgm", m.data));
}
}

TEST(Import, NoWindowWithDisplayNone)
{
    REQUIRE_IMPORT();
    // The presser is a detector here. If a dialog did appear, it would also be cancelled, so the
    // test would fail rather than wait for a user.
    DialogPresser presser(IDCANCEL);
    Import im;
    importFile(picture("quiet", [](BinaryCgm& m) { m.polyline({0, 0, 10, 10}); }), &im);
    EXPECT_EQ(im.result, 0);
    EXPECT_FALSE(presser.seen) << "Display 3 shows no window";
}

TEST(Import, CancellingTheProgressDialog)
{
    REQUIRE_IMPORT();
    std::string path = largeMetafile();
    // Created after the file is written, so the time spent building it does not use up the polling
    // rounds.
    DialogPresser presser(IDCANCEL);
    Import im;
    Settings s;
    s.display = 0;
    importFile(path, &im, s);
    EXPECT_TRUE(presser.seen) << "Display 0 shows the progress dialog";
    // Cancelling has its own result code, different from the 5813 that BadInputGivesResultCodes
    // expects for unusable input.
    EXPECT_EQ(im.result, 5355);
    EXPECT_EQ(im.metafile, nullptr);
}

TEST(Import, ErrorSummaryWhenErrorsWereCountedAndShown)
{
    REQUIRE_IMPORT();
    // A polyline with an odd number of coordinates is an error the driver counts.
    std::string path = picture("with-error", [](BinaryCgm& m) { m.element(el::POLYLINE, words({0, 0, 9})); });
    {
        // Each half of the test has its own scope, so this presser's thread has ended before the
        // next one starts looking.
        DialogPresser presser(IDOK);
        Import im;
        Settings s;
        s.display = 2;
        s.showErrors = 1;
        importFile(path, &im, s);
        EXPECT_TRUE(presser.seen) << "the error summary";
        EXPECT_NE(im.result, 0);
    }
    {
        DialogPresser presser(IDOK);
        Import im;
        // The default settings have showErrors 0 and display 3. The result must still report the
        // error although no window appears.
        importFile(path, &im);
        EXPECT_FALSE(presser.seen) << "no summary without ShowErrors";
        EXPECT_NE(im.result, 0);
    }
}

namespace {
// Gives 0 for a failed import, which cannot be mistaken for success because the caller first
// asserts that its expected count is above 0.
size_t recordCount(const std::string& path)
{
    Import im;
    importFile(path, &im);
    return im.result == 0 ? records(im.metafile).size() : 0;
}

// Unlike findOwnDialog, this accepts hidden windows too, since the import window it looks for is
// not shown. It needs no process check because the caller enumerates the windows of a single
// thread.
BOOL CALLBACK firstDialog(HWND window, LPARAM found)
{
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) != "#32770")
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}
}

// The window of unattended imports outlives one import: later imports of the
// thread, imports of other threads and an unloaded library must all work.
TEST(Import, TheImportWindowServesLaterImportsOtherThreadsAndAnUnload)
{
    REQUIRE_IMPORT();
    const std::string path = picture("kept-window", [](BinaryCgm& m) { m.polyline({0, 0, 10, 10, 20, 0}); });
    const size_t expected = recordCount(path);
    ASSERT_GT(expected, 0u);
    // The second import on the same thread must give as many records as the first, which set the
    // expected count.
    EXPECT_EQ(recordCount(path), expected);
    size_t onThread = 0;
    // The thread is joined at once, so onThread can be read safely and the thread's windows are
    // gone before the next import.
    std::thread([&] { onThread = recordCount(path); }).join();
    EXPECT_EQ(onThread, expected);
    EXPECT_EQ(recordCount(path), expected) << "after the other thread and its window ended";

    // A second copy of the library, used from a thread that lives on after
    // the copy is unloaded: messages to that thread's window must not reach
    // unloaded code.
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Named by process: parallel runs of this test must not share the copy.
    const std::string copy = std::string(temp) + "GravfiltUnloadCopy" + std::to_string(GetCurrentProcessId()) + ".dll";
    // A file with its own path is loaded as a separate module. Loading the original path again
    // would just raise its reference count, and FreeLibrary would then not unload it.
    ASSERT_TRUE(CopyFileA(dllPath().c_str(), copy.c_str(), FALSE));
    HMODULE module = LoadLibraryA(copy.c_str());
    ASSERT_NE(module, nullptr);
    auto getFilterInfo = reinterpret_cast<GetFilterInfoFn>(GetProcAddress(module, "GetFilterInfo"));
    auto importGR = reinterpret_cast<ImportGRFn>(GetProcAddress(module, "ImportGR"));
    ASSERT_TRUE(getFilterInfo && importGR);
    // Both events are manual-reset and start unset: the first tells the test that the import is
    // done, the second tells the worker to end.
    HANDLE imported = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE finish = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> threadId{0};
    int32_t result = -1;
    // The worker calls the copy through its own pointers, because importFile would use the library
    // that filter() keeps loaded.
    std::thread worker([&] {
        threadId = GetCurrentThreadId();
        HGLOBAL options = nullptr;
        getFilterInfo(2, "VUROZEV", &options, 0);
        poke<int32_t>(options, OffDisplay, 3);
        std::vector<uint8_t> spec(8 + MAX_PATH, 0);
        std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", path.c_str());
        uint8_t pict[24] = {};
        result = importGR(nullptr, spec.data(), pict, options);
        HENHMETAFILE metafile;
        std::memcpy(&metafile, pict, sizeof metafile);
        if (result == 0)
            DeleteEnhMetaFile(metafile);
        GlobalFree(options);
        SetEvent(imported);
        // Serve sent messages until told to end.
        while (MsgWaitForMultipleObjects(1, &finish, FALSE, INFINITE, QS_ALLINPUT) == WAIT_OBJECT_0 + 1) {
            // The wait returns WAIT_OBJECT_0 + 1 for messages and WAIT_OBJECT_0 for the finish
            // event, which ends the loop. The queue is emptied on each pass because the wait wakes
            // for new input, not for messages it has already reported.
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
        }
    });
    // The library may be freed only after the worker has left its code, and result is valid from
    // this point on.
    WaitForSingleObject(imported, INFINITE);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(FreeLibrary(module));
    // A null handle proves that the code is really gone; otherwise the checks below would say
    // nothing about an unload.
    ASSERT_EQ(GetModuleHandleA(copy.c_str()), nullptr) << "the copy is unloaded";
    HWND window = nullptr;
    EnumThreadWindows(threadId, firstDialog, reinterpret_cast<LPARAM>(&window));
    ASSERT_NE(window, nullptr) << "the worker's import window lives on";
    // With no dialog procedure set, the system's own dialog handling answers messages to this
    // window.
    EXPECT_EQ(GetWindowLongPtrA(window, DWLP_DLGPROC), 0) << "no dialog procedure left in unloaded code";
    DWORD_PTR answer = 0;
    // The call gives 0 if the window does not answer within 5 seconds. The worker's message loop
    // is what serves it, so the worker must still be running here.
    EXPECT_NE(SendMessageTimeoutA(window, WM_COMMAND, IDCANCEL, 0, SMTO_BLOCK, 5000, &answer), 0);
    // The worker must be told to end and be joined before the handles are closed, because it waits
    // on one of them.
    SetEvent(finish);
    worker.join();
    CloseHandle(imported);
    CloseHandle(finish);
    // The file can be deleted now because the copy is no longer loaded.
    DeleteFileA(copy.c_str());
}

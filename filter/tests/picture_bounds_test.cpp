// The metafile's header holds the picture's box: its bounds are the mapped
// VDC extent in device units and its frame that box in 0.01 mm, whatever
// the recorder counted for text near an edge; a host playing the metafile
// into its frame draws the picture at its full height.
#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>
#include <string>

#include "import_pictures.h"

using namespace importhost;

namespace {
const auto words = BinaryCgm::words;
constexpr uint32_t White = 0xFFFFFF;
constexpr LONG DeviceMax = 16383;
constexpr size_t OffRotation = 2202;

ENHMETAHEADER headerOf(HENHMETAFILE metafile)
{
    ENHMETAHEADER h{};
    EXPECT_NE(GetEnhMetaFileHeader(metafile, sizeof h, &h), 0u);
    return h;
}

struct InkRows {
    int top = -1;
    int bottom = -1;
};

// The first and last rows holding ink, played into the frame as a host
// does: the bitmap's height follows the picture box's aspect.
InkRows inkRows(const Import& im, int width)
{
    const int height = int(width * (im.height() / im.width()) + 0.5f);
    const Pixels px = render(im.metafile, width, height);
    InkRows rows;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (px.at(x, y) != White) {
                if (rows.top < 0)
                    rows.top = y;
                rows.bottom = y;
                break;
            }
    return rows;
}

// The frame's side in device units of the header's reference device.
double frameInDevice(LONG hundredths, LONG millimetres, LONG device)
{
    return double(hundredths) * device / (millimetres * 100.0);
}

// A frame line along the picture's edges, and the text a case adds with
// its vertical alignment (TEXT ALIGNMENT's second value, 0 normal).
std::string framedPicture(const std::string& name, int textY, int vertical, const std::string& text)
{
    return picture(name, [&](BinaryCgm& m) {
        m.polyline({0, 0, 1000, 0, 1000, 1000, 0, 1000, 0, 0});
        if (text.empty())
            return;
        m.element(el::CHARACTER_HEIGHT, words({40}));
        m.element(el::TEXT_ALIGNMENT, words({0, vertical, 0, 0, 0, 0}));   // continuous values 0.0 as 16.16 reals
        BinaryCgm::Bytes p = words({400, textY, 1});
        BinaryCgm::str(p, text);
        m.element(el::TEXT, p);
    });
}
// ImportGR with options the shared host does not set: the import mode with
// its output file, and the rotation.
HENHMETAFILE importWith(const std::string& cgm, int32_t mode, const std::string& outputFile, int16_t rotation)
{
    HGLOBAL options = nullptr;
    filter().getFilterInfo(2, "VUROZEV", &options, 0);
    poke<int32_t>(options, OffImportMode, mode);
    pokeText(options, OffOutputFile, outputFile, MAX_PATH);
    poke<int16_t>(options, OffRotation, rotation);
    poke<int32_t>(options, OffDisplay, 3);
    poke<int32_t>(options, OffPicture, 1);
    std::vector<uint8_t> spec(8 + MAX_PATH, 0);
    std::snprintf(reinterpret_cast<char*>(spec.data()) + 8, MAX_PATH, "%s", cgm.c_str());
    uint8_t pict[24] = {};
    const int32_t result = filter().importGR(nullptr, spec.data(), pict, options);
    GlobalFree(options);
    EXPECT_EQ(result, 0) << cgm;
    HENHMETAFILE metafile = nullptr;
    std::memcpy(&metafile, pict, sizeof metafile);
    return metafile;
}
}  // namespace

TEST(PictureBounds, TextNearAnEdgeLeavesTheHeaderAndTheDrawingAsWithoutIt)
{
    REQUIRE_IMPORT();
    Import plain;
    importFile(framedPicture("bounds-plain", 0, 0, ""), &plain);
    ASSERT_EQ(plain.result, 0);
    const ENHMETAHEADER p = headerOf(plain.metafile);
    EXPECT_EQ(p.rclBounds.left, 0);
    EXPECT_EQ(p.rclBounds.top, 0);
    // The mapped extent, truncated to device units.
    EXPECT_NEAR(p.rclBounds.right, DeviceMax, 1);
    EXPECT_NEAR(p.rclBounds.bottom, DeviceMax, 1);
    const InkRows plainRows = inkRows(plain, 400);
    EXPECT_EQ(plainRows.top, 0);
    EXPECT_EQ(plainRows.bottom, 399);

    struct Case {
        const char* name;
        int y;          // the text position in VDC, y up
        int vertical;   // 1 top, 4 base
    } cases[] = {{"bounds-text-bottom", 12, 4}, {"bounds-text-top", 992, 1}};
    for (const Case& c : cases) {
        Import im;
        importFile(framedPicture(c.name, c.y, c.vertical, "Ag"), &im);
        ASSERT_EQ(im.result, 0) << c.name;
        const ENHMETAHEADER h = headerOf(im.metafile);
        EXPECT_EQ(h.rclBounds.left, p.rclBounds.left) << c.name;
        EXPECT_EQ(h.rclBounds.top, p.rclBounds.top) << c.name;
        EXPECT_EQ(h.rclBounds.right, p.rclBounds.right) << c.name;
        EXPECT_EQ(h.rclBounds.bottom, p.rclBounds.bottom) << c.name;
        EXPECT_EQ(h.rclFrame.left, p.rclFrame.left) << c.name;
        EXPECT_EQ(h.rclFrame.top, p.rclFrame.top) << c.name;
        EXPECT_EQ(h.rclFrame.right, p.rclFrame.right) << c.name;
        EXPECT_EQ(h.rclFrame.bottom, p.rclFrame.bottom) << c.name;
        const InkRows rows = inkRows(im, 400);
        EXPECT_EQ(rows.top, plainRows.top) << c.name;
        EXPECT_EQ(rows.bottom, plainRows.bottom) << c.name;
    }
}

TEST(PictureBounds, EveryCorpusFileHasThePictureBoxAsBoundsAndFrame)
{
    REQUIRE_IMPORT();
    const auto files = testfiles::corpusFiles();
    ASSERT_FALSE(files.empty()) << "no corpus at " << CGM_CORPUS_DIR;
    for (const std::string& path : files) {
        const std::string name = testfiles::baseName(path);
        Import im;
        importFile(windowsPath(path), &im);
        ASSERT_EQ(im.result, 0) << name;
        ASSERT_GT(im.width(), 0.0f) << name;
        ASSERT_GT(im.height(), 0.0f) << name;
        // The longer side spans the device's range, the shorter one keeps
        // the picture's aspect.
        const bool wide = im.width() >= im.height();
        const double shorter = DeviceMax * double(wide ? im.height() / im.width() : im.width() / im.height());
        const double boxWidth = wide ? DeviceMax : shorter;
        const double boxHeight = wide ? shorter : DeviceMax;
        const ENHMETAHEADER h = headerOf(im.metafile);
        EXPECT_EQ(h.rclBounds.left, 0) << name;
        EXPECT_EQ(h.rclBounds.top, 0) << name;
        EXPECT_NEAR(h.rclBounds.right, boxWidth, 1.0) << name;
        EXPECT_NEAR(h.rclBounds.bottom, boxHeight, 1.0) << name;
        const SIZEL mm = h.szlMillimeters, device = h.szlDevice;
        EXPECT_EQ(h.rclFrame.left, 0) << name;
        EXPECT_EQ(h.rclFrame.top, 0) << name;
        EXPECT_NEAR(frameInDevice(h.rclFrame.right, mm.cx, device.cx), h.rclBounds.right, 0.5) << name;
        EXPECT_NEAR(frameInDevice(h.rclFrame.bottom, mm.cy, device.cy), h.rclBounds.bottom, 0.5) << name;
    }
}

// In file mode the file the metafile was recorded into is what the hosts
// open again: it holds the same header and bytes as the handle returned.
TEST(PictureBounds, TheRecordedFileHoldsTheFittedHeader)
{
    REQUIRE_IMPORT();
    const std::string cgm = framedPicture("bounds-file-mode", 12, 4, "Ag");
    const std::string emf = windowsPath(testfiles::tempPath("bounds-file-mode.emf"));
    DeleteFileA(emf.c_str());
    HENHMETAFILE returned = importWith(cgm, 1, emf, 0);
    ASSERT_NE(returned, nullptr);

    HENHMETAFILE reopened = GetEnhMetaFileA(emf.c_str());
    ASSERT_NE(reopened, nullptr) << emf;
    const ENHMETAHEADER h = headerOf(reopened);
    EXPECT_EQ(h.rclBounds.top, 0);
    EXPECT_NEAR(h.rclBounds.bottom, DeviceMax, 1);
    EXPECT_NEAR(frameInDevice(h.rclFrame.bottom, h.szlMillimeters.cy, h.szlDevice.cy), h.rclBounds.bottom, 0.5);
    auto bitsOf = [](HENHMETAFILE m) {
        std::vector<uint8_t> bits(GetEnhMetaFileBits(m, 0, nullptr));
        GetEnhMetaFileBits(m, UINT(bits.size()), bits.data());
        return bits;
    };
    const std::vector<uint8_t> inFile = bitsOf(reopened), handed = bitsOf(returned);
    EXPECT_EQ(inFile.size(), handed.size());
    EXPECT_TRUE(inFile == handed) << "the file's bytes differ from the metafile handed back";
    DeleteEnhMetaFile(reopened);
    DeleteEnhMetaFile(returned);
    DeleteFileA(emf.c_str());
}

// A quarter turn turns the picture about the device rectangle's centre: the
// box of a 2:1 picture stands on its short side there.
TEST(PictureBounds, AQuarterTurnSwapsTheBoxAboutItsCentre)
{
    REQUIRE_IMPORT();
    BinaryCgm m;
    m.beginMetafile("bounds-turned").version(1);
    m.beginPicture("bounds-turned").element(el::VDC_EXTENT, words({0, 0, 1000, 500})).beginPictureBody();
    m.polyline({0, 0, 1000, 0, 1000, 500, 0, 500, 0, 0});
    m.element(el::CHARACTER_HEIGHT, words({30}));
    BinaryCgm::Bytes text = words({400, 8, 1});
    BinaryCgm::str(text, "Ag");
    m.element(el::TEXT, text);
    m.endPicture().endMetafile();
    const std::string cgm = windowsPath(testfiles::writeTemp("bounds-turned.cgm", m.data));
    for (int16_t rotation : {1, 3}) {
        HENHMETAFILE metafile = importWith(cgm, 0, "", rotation);
        ASSERT_NE(metafile, nullptr) << rotation;
        const RECTL b = headerOf(metafile).rclBounds;
        DeleteEnhMetaFile(metafile);
        EXPECT_NEAR(b.right - b.left, DeviceMax / 2, 1) << rotation;
        EXPECT_NEAR(b.bottom - b.top, DeviceMax, 1) << rotation;
        EXPECT_NEAR((b.left + b.right) / 2.0, DeviceMax / 2.0, 1) << rotation;
        EXPECT_NEAR((b.top + b.bottom) / 2.0, DeviceMax / 4.0, 1) << rotation;
    }
}

// A picture that draws nothing keeps the recorder's empty bounds, which
// tell a host there is nothing to place (the print utility's empty picture).
TEST(PictureBounds, NothingDrawnKeepsEmptyBounds)
{
    REQUIRE_IMPORT();
    Import im;
    Settings nothing;
    nothing.backgroundMode = 0;
    importFile(picture("bounds-nothing", [](BinaryCgm&) {}), &im, nothing);
    ASSERT_EQ(im.result, 0);
    const RECTL b = headerOf(im.metafile).rclBounds;
    EXPECT_TRUE(b.right < b.left || b.bottom < b.top) << b.left << " " << b.top << " " << b.right << " " << b.bottom;
}

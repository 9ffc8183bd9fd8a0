// The picture's extents, the coordinate conversions, the companion file's
// path and the options block fields of an import.
#include "app_state.h"
#include "document/companion_path.h"
#include "model_dump_ctrl.h"
#include "test_document.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {

struct ExtentTest : ::testing::Test {
    // Declared before the document, which is given its address, so it is built first and destroyed
    // last.
    ModelDumpCtrl ctrl;
    TestDocument doc{&ctrl};
};

TEST_F(ExtentTest, TheLongerSideBecomes16383AndTheScaleFollows)
{
    struct Case {
        RectF box;
        RECT picture;
        // The expected scale is 1000 * 16383 divided by the longer side: 16383000 / 400 = 40957.5,
        // rounded to 40958. The shorter side follows in proportion, 100 * 16383 / 400 = 4095.75,
        // rounded to 4096. The tiny box needs 64 bits for its scale.
        int64_t unitsPerInch;
    } cases[] = {
        {RectF(0, 0, 400, 100), {0, 0, 16383, 4096}, 40958},
        {RectF(400, 100, 0, 0), {0, 0, 16383, 4096}, 40958},
        {RectF(0, 0, 100, 400), {0, 0, 4096, 16383}, 40958},
        {RectF(10, 10, 10, 10), {0, 0, 4000, 4000}, 1000},  // no size: the default extent
        {RectF(0, 0, 0.001f, 0.001f), {0, 0, 16383, 16383}, 16383000000},  // beyond 16 and 32 bits
    };
    for (const Case& c : cases) {
        // One document serves all rows, so each starts from a reset picture and cannot pass on the
        // extent of the row before.
        doc.ResetPicture();
        doc.SetPictureBox(c.box);
        doc.SetupPictureExtent();
        const RECT r = doc.GetPictureRect();
        EXPECT_EQ(r.left, c.picture.left);
        EXPECT_EQ(r.top, c.picture.top);
        EXPECT_EQ(r.right, c.picture.right) << c.box.right;
        EXPECT_EQ(r.bottom, c.picture.bottom) << c.box.bottom;
        // The tolerance is relative because 0.001f is not exactly 0.001. For 40958 it is about
        // 0.04, which still demands the exact integer.
        EXPECT_NEAR(double(doc.GetUnitsPerInch()), double(c.unitsPerInch), double(c.unitsPerInch) * 1e-6);
        // Holds for the swapped corners and for the box at (10, 10) too: after the setup the box
        // starts at zero whatever was put in.
        EXPECT_EQ(doc.GetPictureBox().left, 0);
    }
}

TEST_F(ExtentTest, AViewportInPercentGivesTheInitialView)
{
    const float viewport[4] = {10, 10, 90, 90};
    // A 1 for each side marks its viewport value as a percentage of the VDC extent.
    const int32_t percent[4] = {1, 1, 1, 1};
    ctrl.SetViewport(viewport, percent);
    doc.ResetPicture();
    doc.SetVdcExtent(RectF(0, 0, 1000, 250));
    doc.SetPictureBox(RectF(0, 0, 1000, 250));
    doc.SetupPictureExtent();
    ASSERT_EQ(doc.IsInitialViewSet(), 1);
    const RECT v = doc.GetInitialView();
    // VDC (100, 25, 900, 225) in the picture rectangle (0, 0, 16383, 4096).
    EXPECT_EQ(doc.GetPictureRect().bottom, 4096);
    // The view is cut to whole units, where the picture extent is rounded: 0.1 * 16383 = 1638.3,
    // 0.1 * 4096 = 409.6 gives 409, 0.9 * 16383 = 14744.7 gives 14744, and 0.9 * 4096 = 3686.4
    // gives 3686.
    EXPECT_EQ(v.left, 1638);
    EXPECT_EQ(v.top, 409);
    EXPECT_EQ(v.right, 14744);
    EXPECT_EQ(v.bottom, 3686);

    // An all-zero viewport empties the view rectangle, so the flag alone does not tell whether
    // there is a view to use.
    const float none[4] = {0, 0, 0, 0};
    ctrl.SetViewport(none, percent);
    doc.SetupPictureExtent();
    EXPECT_EQ(doc.GetInitialView().right, 0);
    EXPECT_EQ(doc.IsInitialViewSet(), 1) << "the flag keeps its value";
}

TEST_F(ExtentTest, ConversionsRefuseAZeroDivisor)
{
    // The extent is 200 by 400 with its origin off zero, and the picture 1000 by 2000. Point
    // conversions therefore have to take the origin into account and size conversions must not: x
    // = 200 gives (200 - 100) / 200 = 0.5, while a width of 50 gives 50 / 200 = 0.25.
    doc.SetVdcExtent(RectF(100, 200, 300, 600));
    doc.SetPictureRect(RECT{0, 0, 1000, 2000});
    using Conversion = int (CLmDocCgm::*)(PointF*, int) const;
    struct Case {
        Conversion conversion;
        PointF in, out;
    } cases[] = {
        {&CLmDocCgm::VdcToNormalized, {200, 400}, {0.5f, 0.5f}},
        {&CLmDocCgm::VdcSizeToNormalized, {50, 100}, {0.25f, 0.25f}},
        {&CLmDocCgm::NormalizedToVdc, {0.5f, 0.25f}, {200, 300}},
        {&CLmDocCgm::NormalizedToLogical, {0.5f, 0.25f}, {500, 500}},
        {&CLmDocCgm::LogicalToNormalized, {250, 1000}, {0.25f, 0.5f}},
        {&CLmDocCgm::LogicalSizeToNormalized, {100, 100}, {0.1f, 0.05f}},
        {&CLmDocCgm::VdcToLogical, {300, 600}, {1000, 2000}},
        {&CLmDocCgm::LogicalToVdc, {0, 0}, {100, 200}},
    };
    for (const Case& c : cases) {
        PointF p = c.in;
        EXPECT_EQ((doc.*c.conversion)(&p, 1), 1);
        EXPECT_FLOAT_EQ(p.x, c.out.x);
        EXPECT_FLOAT_EQ(p.y, c.out.y);
    }
    // One side of zero is enough: this extent has no width but a height of 4. Both rectangles are
    // degenerate, so every conversion in the table meets one, whichever it uses.
    doc.SetVdcExtent(RectF(5, 5, 5, 9));
    doc.SetPictureRect(RECT{0, 0, 0, 0});
    for (const Case& c : cases) {
        PointF p = c.in;
        // A refusal returns 0 and leaves the point as it was, which is why the coordinates are
        // compared exactly.
        EXPECT_EQ((doc.*c.conversion)(&p, 1), 0);
        EXPECT_EQ(p.x, c.in.x);
        EXPECT_EQ(p.y, c.in.y);
    }
    RectF empty(0, 0, 0, 0);
    EXPECT_EQ(doc.VdcRectToLogical(&empty), 0);
    EXPECT_EQ(doc.VdcRectToLogical(nullptr), 0);
}

TEST(CompanionPath, NamedAfterTheDrawingInsideItsFolder)
{
    // The expected paths keep what follows the first colon of the address, with backslashes, under
    // the directory; for http this leaves a double separator before the host. Only the last
    // extension is replaced, so pump.v2.cgm becomes pump.v2.aci, and a name without one gets .aci
    // added. Parent steps with either slash, a further colon and an empty address give an empty
    // path.
    struct Case {
        const char* directory;
        const char* url;
        const char* path;
    } cases[] = {
        {"D:\\aci", "C:/docs/pump.cgm", "D:\\aci\\docs\\pump.aci"},
        {"D:/aci/", "C:/docs/pump.cgm", "D:\\aci\\docs\\pump.aci"},
        {"D:\\aci", "http://www.plant.com/a/pump.v2.cgm", "D:\\aci\\\\www.plant.com\\a\\pump.v2.aci"},
        {"D:\\aci", "http://www.plant.com/a/valve.cgm", "D:\\aci\\\\www.plant.com\\a\\valve.aci"},
        {"D:\\aci", "http://host/noext", "D:\\aci\\\\host\\noext.aci"},
        {"D:\\aci", "C:/docs/../../windows/win.cgm", ""},
        {"D:\\aci", "http://host/..\\..\\x.cgm", ""},
        {"D:\\aci", "file:///C:/other/x.cgm", ""},
        {"D:\\aci", "C:/a/b.cgm:stream", ""},
        {"D:\\aci", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompanionFilePath(c.directory, c.url), c.path) << c.url;
}

// Reads up to the first zero byte, so the field has to be terminated inside the block.
std::string Field(const unsigned char* block, size_t offset)
{
    return std::string(reinterpret_cast<const char*>(block + offset));
}

int32_t Int(const unsigned char* block, size_t offset)
{
    int32_t v;
    // Copied bytewise, so the offset need not be aligned for an int32_t.
    std::memcpy(&v, block + offset, 4);
    return v;
}

TEST_F(ExtentTest, TheImportWritesItsOptionsAndRefusesWhatDoesNotFit)
{
    using namespace options_block;
    const std::string folder = testfiles::tempPath("aci");
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA((folder + "\\docs").c_str(), nullptr);
    // The stream is a temporary and closes at the end of this statement, so the companion is
    // complete on disk before the options are written.
    std::ofstream(folder + "\\docs\\pump.aci") << "companion";
    SetEnvironmentVariableA("WebCGM_ACI_File", folder.c_str());
    ctrl.SetDocumentUrl("C:/docs/pump.cgm");
    doc.SetRequest(0, "sheet2");
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSize);
    ASSERT_TRUE(doc.WriteOptionsInto(block));
    // The block is movable: a pointer into it is good only until the unlock, so the block is
    // locked anew after each write.
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    EXPECT_EQ(Int(bytes, kImportMode), 1);
    EXPECT_EQ(Field(bytes, kOutputFile), doc.GetLocalCopyPath().str());
    EXPECT_EQ(Field(bytes, kAciFile), folder + "\\docs\\pump.aci");
    EXPECT_EQ(Int(bytes, kDisplay), 3);
    EXPECT_EQ(Int(bytes, kBackgroundMode), 0);
    EXPECT_EQ(Int(bytes, kPicture), 0);
    const char* name;
    // The field holds a four-byte pointer and not the text itself, so this copy fills the variable
    // only where pointers are 32 bits wide.
    std::memcpy(&name, bytes + kPictureName, 4);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "sheet2");
    GlobalUnlock(block);

    // No such companion file; a folder name beyond the environment buffer.
    for (const std::string& directory : {folder + "\\none", std::string(3000, 'x')}) {
        SetEnvironmentVariableA("WebCGM_ACI_File", directory.c_str());
        // The same block is written again, so the earlier companion path and name pointer must be
        // actively cleared; an empty name is stored as a null pointer.
        doc.SetRequest(2, "");
        ASSERT_TRUE(doc.WriteOptionsInto(block));
        bytes = static_cast<unsigned char*>(GlobalLock(block));
        EXPECT_EQ(Field(bytes, kAciFile), "");
        EXPECT_EQ(Int(bytes, kPicture), 2);
        std::memcpy(&name, bytes + kPictureName, 4);
        EXPECT_EQ(name, nullptr);
        GlobalUnlock(block);
    }
    // A null value removes the variable from the process, so later tests do not see this folder.
    SetEnvironmentVariableA("WebCGM_ACI_File", nullptr);

    // A local copy path longer than its field is refused, not cut.
    const std::string longPath = "C:\\" + std::string(300, 'p');
    doc.SetLocalCopy(longPath.c_str());
    EXPECT_FALSE(doc.WriteOptionsInto(block));
    bytes = static_cast<unsigned char*>(GlobalLock(block));
    // Checks the field as well as the return value, so a path cut to 256 characters would be
    // noticed even if the call reported failure.
    EXPECT_NE(Field(bytes, kOutputFile), longPath.substr(0, 256));
    GlobalUnlock(block);
    GlobalFree(block);
}

}  // namespace

namespace {

TEST(DocumentLife, TheLocalCopyAndTheModuleLock)
{
    // Counted relative to the start, since other objects of the process may hold locks of their
    // own.
    const long locks = AfxOleLockCount();
    ModelDumpCtrl ctrl;
    auto* doc = new TestDocument(&ctrl);
    EXPECT_EQ(AfxOleLockCount(), locks + 1);
    // Kept as a separate string because the document, and its path with it, is gone by the time
    // the file's deletion is checked.
    const std::string copy = doc->GetLocalCopyPath().str();
    EXPECT_NE(copy.find("lm4"), std::string::npos) << copy;
    EXPECT_NE(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(doc->GetPictureRect().right, 200);
    EXPECT_EQ(doc->GetUnitsPerInch(), 4000);
    doc->ExternalRelease();
    EXPECT_EQ(AfxOleLockCount(), locks);
    EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << "deleted with the document";

    // No temporary folder: the failure is logged and the path stays empty.
    char tmp[MAX_PATH] = {}, temp[MAX_PATH] = {};
    GetEnvironmentVariableA("TMP", tmp, MAX_PATH);
    GetEnvironmentVariableA("TEMP", temp, MAX_PATH);
    // Windows looks at TMP first and then at TEMP for its temporary folder, so both have to point
    // nowhere.
    SetEnvironmentVariableA("TMP", "C:\\no\\such\\folder");
    SetEnvironmentVariableA("TEMP", "C:\\no\\such\\folder");
    doc = new TestDocument(&ctrl);
    // Put back before any expectation runs; the document chose its path while it was being
    // constructed and does not need them wrong any longer.
    SetEnvironmentVariableA("TMP", tmp);
    SetEnvironmentVariableA("TEMP", temp);
    EXPECT_EQ(doc->GetLocalCopyPath(), "");
    EXPECT_NE(ctrl.Log().GetText().Find("Unable to create the specified file."), -1) << ctrl.Log().GetText();
    doc->ExternalRelease();
}

}  // namespace

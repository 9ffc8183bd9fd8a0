// Opening drawings through the staged filter as the control does: the
// picture it chooses, the model rebuilt on each load, the guards that keep
// imports apart, and the failures each reported in the log with an empty
// picture.
#include "document/import_busy.h"
#include "frame_wnd.h"
#include "install_path.h"
#include "model_dump_ctrl.h"
#include "test_document.h"
#include "test_files.h"
#include "view.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace {

// Runs whole loads through a TestDocument attached to a ModelDumpCtrl and judges them by the
// document's state and by the text in the control's log. The fixture's Open hands the control the
// fragment and the URL before it starts the load, and drops the load's result, so a failure has to
// show in those two places. The ImportErrors tests do without the fixture because they need
// install folders of their own. The busy count sits outside the documents, so a test that raises
// it must bring it down before the next load.
const std::string kS1000d = std::string(CGM_CORPUS_DIR) + "/ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1.CGM";
const std::string kClipArt = std::string(CGM_CORPUS_DIR) + "/AXE.CGM";
const std::string kTwoPictures = std::string(CGM_GENERATED_DIR) + "/plotutils-multipage-binary.cgm";

std::string LogOf(ModelDumpCtrl& ctrl)
{
    return ctrl.Log().GetText().str();
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct ImportTest : ::testing::Test {
    ImportTest() : install(StagingFolder()) {}
    void Open(const std::string& path, const char* fragment = "")
    {
        ctrl.SetUriFragment(fragment);
        ctrl.SetDocumentUrl(path.c_str());
        doc->OnOpenDocument(path.c_str());
    }
    // Runs before the fixture's members are destroyed, so the document is released while the
    // control it was built on still exists.
    void TearDown() override { doc->ExternalRelease(); }

    // Members are built in this order: the install path is in place first, and ctrl exists before
    // its address goes to the document.
    InstallPathScope install;
    CommLMApp app;
    ModelDumpCtrl ctrl;
    TestDocument* doc = new TestDocument(&ctrl);
};

TEST_F(ImportTest, ADrawingBecomesTheCurrentPictureAtItsScale)
{
    Open(kS1000d);
    ASSERT_NE(doc->GetMetafile(), nullptr) << LogOf(ctrl);
    EXPECT_EQ(ctrl.Log().GetErrorCount(), 0) << LogOf(ctrl);
    EXPECT_TRUE(Contains(LogOf(ctrl), "Loading DLLs...\r\nLoaded '" + StagingFolder() + "\\gravfilt.dll'.\r\n"))
        << LogOf(ctrl);
    const RECT r = doc->GetPictureRect();
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    // With left and top at zero, right and bottom are the extents. The longer one must be exactly
    // 16383; the shorter depends on the drawing's shape and need only be positive.
    EXPECT_EQ(std::max(r.right, r.bottom), 16383);
    EXPECT_GT(std::min(r.right, r.bottom), 0);
    EXPECT_EQ(doc->GetMetafileVersion(), 4);
    // The values -1 and -2 bracket the load; what is reported between them is not checked.
    EXPECT_EQ(ctrl.progress.front(), -1);
    EXPECT_EQ(ctrl.progress.back(), -2);
    EXPECT_EQ(doc->GetPictures().GetSize(), 1);
    EXPECT_FALSE(doc->IsModified());
    // The metafile lives in the local copy the filter recorded it into.
    std::ifstream copy(doc->GetLocalCopyPath().str(), std::ios::binary | std::ios::ate);
    // The stream was opened at its end, so tellg gives the file size. A copy that cannot be opened
    // gives -1 and fails here too.
    EXPECT_GT(int(copy.tellg()), 100);
}

TEST_F(ImportTest, AMissingPictureFallsBackToTheFirst)
{
    // One fragment asks by number and one by id. The log is cleared in each round so that the
    // single error counted below belongs to this load.
    for (const char* fragment : {"pictseqno(3)", "pictid(nowhere)"}) {
        ctrl.Log().Clear();
        Open(kTwoPictures, fragment);
        EXPECT_TRUE(Contains(LogOf(ctrl), "Specified picture not found - import first picture instead.")) << fragment;
        EXPECT_EQ(ctrl.Log().GetErrorCount(), 1) << LogOf(ctrl);
        EXPECT_NE(doc->GetMetafile(), nullptr) << fragment;
        // The request itself is rewritten to the picture that was loaded, so 1 is reported and not
        // the 3 that was asked for.
        EXPECT_EQ(doc->GetRequestedPictureNumber(), 1) << fragment;
        EXPECT_EQ(doc->GetPictures().GetSize(), 1) << "the failed attempt's pictures are gone";
    }
    ctrl.Log().Clear();
    Open(kTwoPictures, "pictseqno(2)");
    EXPECT_EQ(ctrl.Log().GetErrorCount(), 0) << LogOf(ctrl);
    EXPECT_EQ(doc->GetRequestedPictureNumber(), 2);
    ASSERT_NE(doc->GetCurrentPicture(), nullptr);
    // Asking by number also fills in the requested id, taken from the title of the picture found.
    EXPECT_EQ(doc->GetRequestedPictureId(), doc->GetCurrentPicture()->GetTitle());
    // Without a fragment the same picture again.
    Open(kTwoPictures);
    // The document keeps the requested number between loads, so the 2 from the load before still
    // decides.
    EXPECT_EQ(doc->GetRequestedPictureNumber(), 2);
}

TEST_F(ImportTest, NothingOfThePreviousDrawingSurvivesAReload)
{
    Open(kS1000d);
    // The first drawing must have structures and a description, or finding none after the reload
    // would prove nothing.
    ASSERT_GT(doc->GetCurrentPicture()->GetAllAps().GetSize(), 10);
    ASSERT_FALSE(doc->GetDescription().IsEmpty());
    const RectF box = doc->GetPictureBox();
    // Gives the document a chance to hold a hot structure of the first drawing, which would be a
    // stale pointer after the reload.
    doc->HitTestHotspot(PointF(0, 0), 1);
    Open(kClipArt);
    ASSERT_NE(doc->GetMetafile(), nullptr) << LogOf(ctrl);
    EXPECT_EQ(doc->GetPictures().GetSize(), 1);
    EXPECT_EQ(doc->GetCurrentPicture()->GetAllAps().GetSize(), 0);
    EXPECT_EQ(doc->GetHotAps(), nullptr);
    EXPECT_EQ(doc->GetHotLinks().GetSize(), 0);
    EXPECT_EQ(doc->GetDescription(), "") << "the clip art has no description of its own";
    EXPECT_NE(doc->GetDocTitle(), "ICN-S1000DBIKE-AAA-D000000-0-U8025-00537-A-04-1");
    // One side may happen to match the earlier box; both matching would mean the old box was kept.
    EXPECT_FALSE(doc->GetPictureBox().Width() == box.Width() && doc->GetPictureBox().Height() == box.Height());
}

TEST_F(ImportTest, FailuresAreLoggedAndLeaveAnEmptyPicture)
{
    const std::vector<uint8_t> drawing = testfiles::readAll(kS1000d);
    const std::string notCgm = testfiles::writeTemp("not.cgm", std::string("<html>this is no drawing</html>\n"));
    // The first 40 bytes of a real drawing, so the import starts on genuine data and then runs
    // out, unlike the other file, which is wrong from its first byte.
    const std::string truncated =
        testfiles::writeTemp("truncated.cgm", std::vector<uint8_t>(drawing.begin(), drawing.begin() + 40));
    for (const std::string& path : {notCgm, truncated}) {
        ctrl.Log().Clear();
        Open(path);
        EXPECT_TRUE(Contains(LogOf(ctrl), path + " : Error ")) << LogOf(ctrl);
        EXPECT_TRUE(Contains(LogOf(ctrl), "Import failed.")) << LogOf(ctrl);
        EXPECT_EQ(doc->GetMetafile(), nullptr) << path;
        // Having no current picture and having one without structures both pass.
        EXPECT_EQ(doc->GetCurrentPicture() ? doc->GetCurrentPicture()->GetAllAps().GetSize() : 0, 0) << path;
    }
}

TEST_F(ImportTest, AnImportWaitsForAnotherOnlyUntilItsLimit)
{
    // Takes the busy count without waiting, standing in for another import during the load below.
    ASSERT_TRUE(RaiseImportBusy(0));
    doc->SetImportWaitLimit(400);
    const DWORD start = GetTickCount();
    Open(kS1000d);
    const DWORD waited = GetTickCount() - start;
    LowerImportBusy();
    // The limit is 400 ms. The lower bound of 350 leaves room for the coarse steps of
    // GetTickCount, and the upper one only shows that the wait ended.
    EXPECT_GE(waited, 350u);
    EXPECT_LT(waited, 5000u);
    EXPECT_TRUE(Contains(LogOf(ctrl), "Error 5355: Import failed.")) << LogOf(ctrl);
    EXPECT_EQ(doc->GetMetafile(), nullptr);
    Open(kS1000d);
    EXPECT_NE(doc->GetMetafile(), nullptr);
    // The load that gave up must not lower a count it never raised, and the one that succeeded
    // must lower its own.
    EXPECT_EQ(ImportBusyCount(), 0);
}

TEST(ImportBusy, TestingAndRaisingIsOneStep)
{
    // Each round the threads leave a barrier together and race for the count.
    constexpr int kThreads = 4, kRounds = 10;
    std::atomic<int> inside{0}, overlaps{0}, entered{0}, arrived{0}, round{0};
    auto work = [&] {
        for (int r = 0; r < kRounds; ++r) {
            // The arrival count is never reset, so round r is full at kThreads * (r + 1): the 4th
            // arrival opens the first round, the 8th the second. No thread can arrive for the next
            // round before this one opens, which keeps the sum exact.
            if (++arrived == kThreads * (r + 1))
                round = r + 1;
            while (round.load() <= r)
                ;
            // A thread that times out skips the round, which leaves entered below 40 and fails the
            // test at the end.
            if (!RaiseImportBusy(20000))
                continue;
            if (++inside > 1)
                ++overlaps;
            // Holds the count for a moment so that a second thread let in by mistake would be seen
            // inside.
            Sleep(1);
            // Must come before LowerImportBusy; otherwise the next thread could enter while this
            // one is still counted and report a false overlap.
            --inside;
            ++entered;
            LowerImportBusy();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(work);
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(entered.load(), kThreads * kRounds);
    EXPECT_EQ(ImportBusyCount(), 0);
}

struct Frame : CFrameWnd {};

TEST_F(ImportTest, ADocumentThatFindsAnImportRunningWaitsInTheQueue)
{
    ModelDumpCtrl secondCtrl;
    auto* second = new TestDocument(&secondCtrl);
    CView view;
    second->AddView(&view);
    Frame frame;
    ASSERT_TRUE(frame.Create());
    frame.SetActiveView(&view);
    secondCtrl.SetFrame(&frame);
    secondCtrl.SetDocumentUrl(kS1000d.c_str());
    // Marks an import as running without starting one, so the open below returns false at once and
    // the document goes into the queue.
    app.SetImportBusy(1);
    EXPECT_FALSE(second->OnOpenDocument(kS1000d.c_str()));
    EXPECT_EQ(app.QueueLength(), 1);
    EXPECT_EQ(second->GetMetafile(), nullptr);
    app.SetImportBusy(0);
    // A load by another document empties the queue, but the waiting document is reopened through a
    // message and needs the loop below.
    Open(kClipArt);
    EXPECT_EQ(app.QueueLength(), 0);
    MSG message;
    // A null window takes the messages of all windows of this thread, and the loop ends when none
    // is left.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
    EXPECT_NE(second->GetMetafile(), nullptr) << "command 32001 reopened it";
    EXPECT_GT(second->GetCurrentPicture()->GetAllAps().GetSize(), 10);
    // The frame and the view are destroyed before secondCtrl at the end of the scope, so both are
    // detached first.
    secondCtrl.SetFrame(nullptr);
    second->RemoveView(&view);
    second->ExternalRelease();
}

TEST(ImportErrors, AMissingLibraryIsLoggedWithItsPath)
{
    const std::string empty = testfiles::tempPath("no-libraries");
    CreateDirectoryA(empty.c_str(), nullptr);
    InstallPathScope install(empty);
    ModelDumpCtrl ctrl;
    auto* doc = new TestDocument(&ctrl);
    ctrl.SetDocumentUrl(kS1000d.c_str());
    doc->OnOpenDocument(kS1000d.c_str());
    const std::string log = LogOf(ctrl);
    // The check stops at "Error : " and leaves the wording of the reason open.
    EXPECT_TRUE(Contains(log, empty + "\\gravfilt.dll : Error : ")) << log;
    EXPECT_TRUE(Contains(log, empty + "\\spotgen.dll : Error : ")) << log;
    EXPECT_FALSE(Contains(log, "Loaded '")) << log;
    EXPECT_EQ(doc->GetMetafile(), nullptr);
    EXPECT_EQ(doc->GetPictures().GetSize(), 0);
    EXPECT_FALSE(doc->AreLibrariesBound());
    // Each later load tries again.
    ctrl.Log().Clear();
    doc->OnOpenDocument(kS1000d.c_str());
    // One error for each library again: a failed load is not remembered as a reason to stop
    // trying.
    EXPECT_EQ(ctrl.Log().GetErrorCount(), 2) << LogOf(ctrl);
    doc->ExternalRelease();
}

TEST(ImportErrors, AMissingExportIsNamed)
{
    const std::string folder = testfiles::tempPath("stand-in");
    CreateDirectoryA(folder.c_str(), nullptr);
    // This library can be loaded but lacks ImportGR, so the failure comes at the function lookup
    // and not at loading. FALSE lets the copy replace a file left by an earlier run.
    ASSERT_TRUE(CopyFileA(STAND_IN_FILTER, (folder + "\\gravfilt.dll").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((StagingFolder() + "\\Spotgen.dll").c_str(), (folder + "\\spotgen.dll").c_str(), FALSE));
    InstallPathScope install(folder);
    ModelDumpCtrl ctrl;
    auto* doc = new TestDocument(&ctrl);
    ctrl.SetDocumentUrl(kS1000d.c_str());
    doc->OnOpenDocument(kS1000d.c_str());
    const std::string log = LogOf(ctrl);
    EXPECT_TRUE(Contains(log, folder + "\\gravfilt.dll : Error : Unable to locate function 'ImportGR'.")) << log;
    // The real Spotgen.dll lies beside it and adds no error of its own.
    EXPECT_EQ(ctrl.Log().GetErrorCount(), 1) << log;
    EXPECT_EQ(doc->GetMetafile(), nullptr);
    EXPECT_EQ(doc->GetPictures().GetSize(), 0);
    doc->ExternalRelease();
}

}  // namespace

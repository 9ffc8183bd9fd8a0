// Documents, views, frames: opening through Serialize, view updates and the
// routing of commands from the frame's window to the view and the document.
#include "document.h"
#include "frame_wnd.h"
#include "view.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Shared log of documents, views and frames in call order; the tests compare it as a whole.
std::vector<std::string> calls;

class RecordingDocument : public CDocument {
    DECLARE_COMMAND_MAP()
public:
    void DeleteContents() override { calls.push_back("delete"); }
    void Serialize(CArchive& archive) override
    {
        char bytes[16] = {};
        // One byte is held back, so the zeroed buffer stays terminated even when 15 bytes are
        // read. For "CGMDATA" n is 7.
        UINT n = archive.Read(bytes, sizeof bytes - 1);
        calls.push_back(std::string(archive.IsLoading() ? "load " : "store ") + bytes + " " +
                        std::to_string(n) + " from " + archive.GetFile()->GetFilePath().str());
        // Thrown after the entry is logged, so a failing load still shows its "load" line ahead of
        // the report.
        if (throwInSerialize)
            AfxThrowArchiveException(CArchiveException::badSchema);
    }
    void ReportSaveLoadException(const char* path, const CException*, bool saving, UINT defaultId) override
    {
        // The bool prints as a digit: 0 for loading, 1 for saving.
        calls.push_back("report " + std::string(path) + " " + std::to_string(saving) + " " +
                        std::to_string(defaultId));
    }
    void OnReimport() { calls.push_back("document 32001"); }
    void OnSaveAs() { calls.push_back("document 57604"); }
    bool throwInSerialize = false;
};

// The identifiers overlap on purpose of the routing test: 57604 is also handled by the view and
// 32001 also by the frame, so the log tells who comes first.
BEGIN_COMMAND_MAP(RecordingDocument)
ON_COMMAND(RecordingDocument, 32001, OnReimport)
ON_COMMAND(RecordingDocument, 57604, OnSaveAs)
END_COMMAND_MAP(RecordingDocument, CDocument)

class RecordingView : public CView {
    DECLARE_COMMAND_MAP()
public:
    explicit RecordingView(std::string name) : m_name(std::move(name)) {}
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override
    {
        calls.push_back(m_name + " update " + std::to_string(hint) + (sender ? " sent" : "") +
                        (hintObject ? " object" : ""));
    }
    void OnSaveAs() { calls.push_back(m_name + " 57604"); }

private:
    std::string m_name;
};

BEGIN_COMMAND_MAP(RecordingView)
ON_COMMAND(RecordingView, 57604, OnSaveAs)
END_COMMAND_MAP(RecordingView, CView)

class RecordingFrame : public CFrameWnd {
    DECLARE_COMMAND_MAP()
public:
    void OnFrameCommand() { calls.push_back("frame 100"); }
};

BEGIN_COMMAND_MAP(RecordingFrame)
ON_COMMAND(RecordingFrame, 100, OnFrameCommand)
ON_COMMAND(RecordingFrame, 32001, OnFrameCommand)
END_COMMAND_MAP(RecordingFrame, CFrameWnd)

std::string TempFile(const std::string& bytes)
{
    char folder[MAX_PATH], name[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // With 0 as the number, the call picks a free name and creates the file. The caller deletes
    // it.
    GetTempFileNameA(folder, "doc", 0, name);
    FILE* f = std::fopen(name, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return name;
}

void Pump()
{
    MSG message;
    // Handles what is already queued and returns when the queue is empty, without waiting for
    // more.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

TEST(Document, OpenLoadsThroughSerializeUnlessTheFileIsEmpty)
{
    const std::string full = TempFile("CGMDATA");
    const std::string empty = TempFile("");
    RecordingDocument doc;
    calls.clear();
    EXPECT_TRUE(doc.OnOpenDocument(full.c_str()));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.OnOpenDocument(empty.c_str()));
    // The empty file clears the document a second time but brings no "load" entry: success without
    // Serialize.
    EXPECT_EQ(calls, (std::vector<std::string>{"delete", "load CGMDATA 7 from " + full, "delete"}));

    calls.clear();
    const std::string missing = full + ".none";
    EXPECT_FALSE(doc.OnOpenDocument(missing.c_str()));
    // No "delete" here: the file is opened before the contents are dropped, so a missing file
    // leaves the document as it was.
    EXPECT_EQ(calls, (std::vector<std::string>{"report " + missing + " 0 61697"}));

    calls.clear();
    doc.throwInSerialize = true;
    EXPECT_FALSE(doc.OnOpenDocument(full.c_str()));
    // The second "delete" comes after the report and removes what a load that broke off may have
    // left behind.
    EXPECT_EQ(calls, (std::vector<std::string>{"delete", "load CGMDATA 7 from " + full,
                                               "report " + full + " 0 61697", "delete"}));
    DeleteFileA(full.c_str());
    DeleteFileA(empty.c_str());
}

TEST(Document, TheFileStaysReadableByOthersWhileItLoads)
{
    const std::string path = TempFile("x");
    struct Probe : RecordingDocument {
        void Serialize(CArchive& archive) override
        {
            // Runs while the document has the file open. Sharing has to suit both handles, so this
            // succeeds just when the document's own open lets others read.
            HANDLE other = CreateFileA(archive.GetFile()->GetFilePath(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            opened = other != INVALID_HANDLE_VALUE;
            if (opened)
                CloseHandle(other);
        }
        bool opened = false;
    } doc;
    ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
    EXPECT_TRUE(doc.opened);
    DeleteFileA(path.c_str());
}

TEST(Document, PathNameGivesTheTitle)
{
    RecordingDocument doc;
    doc.SetPathName("C:\\docs\\pump.cgm");
    EXPECT_EQ(doc.GetPathName(), "C:\\docs\\pump.cgm");
    EXPECT_EQ(doc.GetTitle(), "pump.cgm");
    // The title is what follows the last separator, be it a backslash or, as here, a slash.
    doc.SetPathName("http://host/a/b.cgm");
    EXPECT_EQ(doc.GetTitle(), "b.cgm");
}

TEST(Document, UpdatesSkipTheSenderAndCarryTheHint)
{
    RecordingDocument doc;
    RecordingView first("first"), second("second");
    doc.AddView(&first);
    doc.AddView(&second);
    // Adding a view twice has no effect; the count stays at 2, and each update below reaches the
    // view once.
    doc.AddView(&second);
    EXPECT_EQ(doc.GetViewCount(), 2);
    EXPECT_EQ(second.GetDocument(), &doc);
    calls.clear();
    // The hint can be a pointer to any CObject; the document merely serves as one at hand.
    CObject* hintObject = &doc;
    // The sender is left out, so just the second view logs this one. With a null sender, as in the
    // next call, both do.
    doc.UpdateAllViews(&first, 1, hintObject);
    doc.UpdateAllViews(nullptr, 7);
    doc.SendInitialUpdate();
    EXPECT_EQ(calls, (std::vector<std::string>{"second update 1 sent object", "first update 7", "second update 7",
                                               "first update 0", "second update 0"}));
    {
        // Leaving the block destroys the view, which takes itself off the document's list;
        // otherwise the document would keep a dangling pointer.
        RecordingView gone("gone");
        doc.AddView(&gone);
    }
    EXPECT_EQ(doc.GetViewCount(), 2);
    doc.RemoveView(&first);
    EXPECT_EQ(first.GetDocument(), nullptr);
    EXPECT_EQ(doc.GetViewCount(), 1);
}

TEST(Document, CommandsPostedToTheFrameReachViewThenDocumentThenFrame)
{
    RecordingDocument doc;
    RecordingView view("view");
    doc.AddView(&view);
    RecordingFrame frame;
    ASSERT_TRUE(frame.Create());
    frame.SetActiveView(&view);
    EXPECT_EQ(frame.GetActiveDocument(), &doc);
    calls.clear();
    // Posted messages wait in the queue, so nothing is logged until Pump runs. 999 has no handler
    // and leaves no entry.
    for (UINT id : {32001u, 57604u, 100u, 999u})
        PostMessageA(frame.GetSafeHwnd(), WM_COMMAND, id, 0);
    Pump();
    // 32001: the document's handler comes before the frame's.
    EXPECT_EQ(calls, (std::vector<std::string>{"document 32001", "view 57604", "frame 100"}));
    EXPECT_FALSE(frame.OnCmdMsg(999));

    // Without an active view the route no longer passes the document, so the same 32001 now falls
    // to the frame.
    frame.SetActiveView(nullptr);
    calls.clear();
    EXPECT_TRUE(frame.OnCmdMsg(32001));
    EXPECT_EQ(calls, (std::vector<std::string>{"frame 100"}));
}

TEST(Document, AHandlerThatThrowsStaysInsideTheWindowProcedure)
{
    // An exception must not travel out through the system code that calls a window procedure. It
    // is caught inside, and the sender gets 0.
    struct Throwing : CFrameWnd {
        bool OnCmdMsg(UINT) override { throw std::runtime_error("handler"); }
    } frame;
    ASSERT_TRUE(frame.Create());
    EXPECT_EQ(SendMessageA(frame.GetSafeHwnd(), WM_COMMAND, 5, 0), 0);
}

}  // namespace

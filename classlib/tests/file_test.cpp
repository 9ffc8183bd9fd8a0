// CFile open and share modes, its exceptions and their reports.
#include "app_state.h"
#include "file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The process identifier in the name keeps test runs at the same time from sharing a file.
std::string TempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "classlib-" + std::to_string(GetCurrentProcessId()) + "-" + name;
}

TEST(CFile, WriteReadSeek)
{
    std::string path = TempPath("rw.bin");
    {
        // Opened exclusively, so the block has to end and close the file before it can be opened
        // again below.
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        f.Write("hello world", 11);
    }
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(f.GetLength(), 11u);
    EXPECT_EQ(f.Seek(6, CFile::begin), 6u);
    char buffer[16] = {};
    // From position 6 of 11 bytes, 5 are left. Reading short at the end is no error; the count
    // tells.
    EXPECT_EQ(f.Read(buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(f.GetFilePath(), path.c_str());
    f.Close();
    DeleteFileA(path.c_str());
}

TEST(CFile, ShareModes)
{
    // Sharing is checked both ways: the second open's access against the first's share mode, and
    // the first's access against the second's. In the last row the first allows everything, but it
    // writes and the second denies writing, so the open fails.
    struct Case {
        UINT first, second;
        bool secondOpens;
    } cases[] = {
        {CFile::modeRead | CFile::shareExclusive, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeRead | CFile::shareDenyNone, true},
        {CFile::modeRead | CFile::shareDenyWrite, CFile::modeWrite | CFile::shareDenyNone, false},
        {CFile::modeRead | CFile::shareDenyNone, CFile::modeWrite | CFile::shareDenyNone, true},
        {CFile::modeWrite | CFile::shareDenyRead, CFile::modeRead | CFile::shareDenyNone, false},
        {CFile::modeWrite | CFile::shareDenyNone, CFile::modeRead | CFile::shareDenyWrite, false},
    };
    std::string path = TempPath("share.bin");
    // The temporary closes the file at the end of this statement, before the cases open it.
    CFile(path.c_str(), CFile::modeCreate | CFile::modeWrite).Write("x", 1);
    for (const Case& c : cases) {
        CFile first;
        ASSERT_TRUE(first.Open(path.c_str(), c.first));
        CFile second;
        CFileException error;
        EXPECT_EQ(second.Open(path.c_str(), c.second, &error), c.secondOpens) << std::hex << c.first << " " << c.second;
        if (!c.secondOpens) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        }
    }
    DeleteFileA(path.c_str());
}

TEST(CFile, MissingFileThrowsWithItsName)
{
    std::string path = TempPath("absent.bin");
    try {
        CFile f(path.c_str(), CFile::modeRead);
        FAIL() << "opened a missing file";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e.m_lOsError, ERROR_FILE_NOT_FOUND);
        EXPECT_NE(e.GetErrorText().Find(path.c_str()), -1) << e.GetErrorText();
        EXPECT_TRUE(e.IsKindOf(RUNTIME_CLASS(CException)));
    }
    // Four bytes hold three characters and the terminator, so "Dis" is the start of the text cut
    // to fit.
    char tiny[4];
    CFileException e(CFileException::diskFull);
    EXPECT_TRUE(e.GetErrorMessage(tiny, sizeof tiny));
    EXPECT_EQ(std::string(tiny), "Dis");
}

// ReportError shows the description; a CBT hook reads the box and closes it.
std::string shownText;

BOOL CALLBACK CollectStaticText(HWND child, LPARAM)
{
    char cls[32] = {};
    char text[512] = {};
    GetClassNameA(child, cls, sizeof cls);
    GetWindowTextA(child, text, sizeof text);
    // The box's icon is a static control too; having no text, it is passed over.
    if (lstrcmpiA(cls, "Static") == 0 && text[0])
        shownText += text;
    return TRUE;
}

LRESULT CALLBACK CloseBoxHook(int code, WPARAM wParam, LPARAM lParam)
{
    HWND box = reinterpret_cast<HWND>(wParam);
    // Fires as the box is about to become active, when its controls already exist. The empty
    // shownText limits the work to the first activation, and the thread check keeps other windows
    // out.
    if (code == HCBT_ACTIVATE && GetWindowThreadProcessId(box, nullptr) == GetCurrentThreadId() && shownText.empty()) {
        EnumChildWindows(box, CollectStaticText, 0);
        // Posted, so that the box finishes its activation first and closes from its own message
        // loop.
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST(CException, ReportErrorShowsTheDescription)
{
    // Must be in place before ReportError, which does not return until the box is closed. The hook
    // is bound to this thread.
    HHOOK hook = SetWindowsHookExA(WH_CBT, CloseBoxHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    CArchiveException e(CArchiveException::endOfFile, "c.cgm");
    int answer = e.ReportError(MB_OKCANCEL);
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(answer, IDCANCEL);
    EXPECT_EQ(shownText, "'c.cgm': End of archive");
}

}  // namespace

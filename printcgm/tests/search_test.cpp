// Where printcgm.exe looks for Gravfilt.dll: the install directory from the
// registry, then its own directory, never the current directory. Runs in a
// Wine prefix of its own, since it rewrites "Install Path".
#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace testsupport;

namespace {

const char* const LumenoKey = "SOFTWARE\\Tervano\\Lumeno";

// A null pointer removes the value, while an empty string stores an empty one; the tests need both
// cases. The key is created when it does not exist yet. A failed ASSERT leaves only this function,
// and the calling test goes on.
void SetInstallPath(const std::string* value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, LumenoKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (value)
        RegSetValueExA(key, "Install Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()),
                       DWORD(value->size() + 1));
    else
        RegDeleteValueA(key, "Install Path");
    RegCloseKey(key);
}

// Sets up the places where a library may or may not lie: installed has the program and the fake
// filter, empty has nothing, and own starts empty and is filled by each test as it needs. The
// filter logs its own path, which tells the tests which copy was loaded.
class SearchOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        installed = MakeFolder("search-installed");
        own = MakeFolder("search-own");
        drawings = MakeFolder("search-drawings");
        empty = MakeFolder("search-empty");
        InstallProgram(installed, FAKE_FILTER_DLL);
        WriteText(drawings + "\\rect.cgm", "rect 0 0 20 10\n");
        log = UseFakeLog(drawings);
    }
    // Removes the value even after a failed test, so the next one does not start with a foreign
    // install path.
    void TearDown() override { SetInstallPath(nullptr); }

    // Runs <folder>\printcgm.exe from the drawings folder; the module that
    // answered GetFilterInfo, or "" when none did.
    std::string LoadedFrom(const std::string& programFolder, RunResult& r)
    {
        // Tests call this several times. With an old log left in place, the loop below would find
        // the first line of an earlier run and report the wrong library.
        DeleteFileA(log.c_str());
        r = RunCommand(Quote(programFolder + "\\printcgm.exe") + " -f rect.cgm -p NoSuchPrinter", drawings);
        for (const auto& line : Lines(ReadText(log)))
            if (line.rfind("GetFilterInfo ", 0) == 0)
                return LogField(line, "module");
        return "";
    }

    std::string installed, own, drawings, empty, log;
};

// The run gets as far as the printer only with a loaded filter and a converted drawing, so this
// text also stands for a successful search.
const std::string PrinterError = "Error:\nCannot open printer: NoSuchPrinter\n";

TEST_F(SearchOrder, InstallPathBeforeTheProgramsDirectory)
{
    InstallProgram(own, FAKE_FILTER_DLL);
    // The path is tried with and without a backslash at its end; both must lead to the same file
    // name with a single backslash before Gravfilt.dll.
    for (const std::string& value : {installed, installed + "\\"}) {
        SCOPED_TRACE(value);
        SetInstallPath(&value);
        RunResult r;
        EXPECT_EQ(LoadedFrom(own, r), installed + "\\Gravfilt.dll");
        EXPECT_EQ(r.out, PrinterError);
    }
}

TEST_F(SearchOrder, InstallPathWithoutTheLibraryWarnsAndFallsBack)
{
    InstallProgram(own, FAKE_FILTER_DLL);
    for (const std::string& value : {empty, empty + "\\"}) {
        SCOPED_TRACE(value);
        SetInstallPath(&value);
        RunResult r;
        EXPECT_EQ(LoadedFrom(own, r), own + "\\Gravfilt.dll");
        // The warning must show one backslash in both rounds too, which is why the expected text
        // does not depend on value.
        EXPECT_EQ(r.out, "Warning:\nCannot load library: " + empty + "\\Gravfilt.dll\n" + PrinterError);
    }
}

TEST_F(SearchOrder, NoOrEmptyInstallPathUsesTheProgramsDirectory)
{
    InstallProgram(own, FAKE_FILTER_DLL);
    const std::string blank;
    // The cast gives both list entries the same type; a bare nullptr beside &blank would not
    // compile.
    for (const std::string* value : {static_cast<const std::string*>(nullptr), &blank}) {
        SetInstallPath(value);
        RunResult r;
        EXPECT_EQ(LoadedFrom(own, r), own + "\\Gravfilt.dll");
        EXPECT_EQ(r.out, PrinterError);
    }
}

TEST_F(SearchOrder, ALibraryBesideTheDrawingIsNeverLoaded)
{
    // The program's own folder has no library; the current one has.
    InstallProgram(own, "");
    // Puts a loadable library into the child's current directory. If that were searched, the log
    // would name this copy instead of staying empty.
    CopyFileA(FAKE_FILTER_DLL, (drawings + "\\Gravfilt.dll").c_str(), FALSE);
    SetInstallPath(nullptr);
    RunResult r;
    EXPECT_EQ(LoadedFrom(own, r), "");
    EXPECT_EQ(r.out, "Error:\nCannot locate Gravfilt.dll\n");
    EXPECT_EQ(r.exitCode, DWORD(-1));

    // Nor as the fallback after a failed install path.
    SetInstallPath(&empty);
    EXPECT_EQ(LoadedFrom(own, r), "");
    EXPECT_EQ(r.out, "Warning:\nCannot load library: " + empty + "\\Gravfilt.dll\nError:\nCannot locate Gravfilt.dll\n");
}

} // namespace

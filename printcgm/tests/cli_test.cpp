// printcgm.exe run as a child process: its standard output and exit code for
// a table of command lines, with a stand-in filter library beside it; then
// the same program with the project's real Gravfilt.dll.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "print_fixtures.h"
#include "test_support.h"

using namespace testsupport;

namespace {

// Windows hands exit codes back unsigned, so an exit with -1 is read as 0xFFFFFFFF.
const DWORD Failed = DWORD(-1);

// The whole text of a run without -f, error line included. %PROG% stands for the full path of the
// copy that was started and is filled in by the table test.
const char* const UsageText =
    "Error:\nNo -f argument.\n\nUsage:\n%PROG% -f <cgm_file> [-p <printer_name>] [-o landscape | portrait] "
    "[-m <margins>] [-s <paper_size>] [-plist]\nPaper sizes supported: letter, legal, A4, A3, 10X14, 11X17\n\n\n";

// The search resumes behind the inserted text, so a replacement that itself contains the searched
// text is not expanded again. The searched text must not be empty, since an empty one matches
// everywhere and the loop would not end.
std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// "<n> local printers found", n names, an empty line; the queue "PDF" among them.
::testing::AssertionResult IsPrinterList(const std::string& text)
{
    std::vector<std::string> lines = Lines(text);
    std::smatch m;
    if (lines.empty() || !std::regex_match(lines[0], m, std::regex("(\\d+) local printers found")))
        return ::testing::AssertionFailure() << "no count line in: " << text;
    // With n = 2 the text has to be the count line, two names and an empty line. Lines turns that
    // into 4 entries, n + 2, the last one empty, because the final newline adds no entry of its
    // own.
    size_t n = std::stoul(m[1]);
    if (text.size() < 2 || text.substr(text.size() - 2) != "\n\n" || lines.size() != n + 2 || !lines.back().empty())
        return ::testing::AssertionFailure() << n << " names announced, got: " << text;
    // The names are entries 1 to n; entry 0 is the count line and entry n + 1 the empty one.
    bool pdf = false;
    for (size_t k = 1; k <= n; ++k)
        pdf = pdf || lines[k] == "PDF";
    if (!pdf)
        return ::testing::AssertionFailure() << "queue PDF not listed: " << text;
    return ::testing::AssertionSuccess();
}

// Runs the program with the fake filter beside it. The installed copy and the drawings are made
// once for the suite and shared by its tests, so a test must leave them as it found them; only
// lastLog belongs to the single test.
class Cli : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        install = MakeFolder("cli-install");
        exe = InstallProgram(install, FAKE_FILTER_DLL);
        drawings = MakeFolder("cli-drawings");
        // One drawing for each command of the fake filter: a filled rectangle, a picture with
        // nothing in it, and one for which ImportGR answers 5383.
        WriteText(drawings + "\\rect.cgm", "rect 0 0 2000 1000\n");
        WriteText(drawings + "\\empty.cgm", "empty\n");
        WriteText(drawings + "\\fail.cgm", "fail 5383\n");
    }

    // Runs with the drawings folder as the current directory; checks that
    // every temporary metafile the filter was given is gone afterwards.
    RunResult RunProgram(const std::string& arguments, const std::string& program = exe)
    {
        // This has to come before the start of the child, which inherits the variable naming the
        // log. It also deletes the log of the previous run, so the lines read below come from this
        // run alone.
        std::string log = UseFakeLog(drawings);
        RunResult r = RunCommand(Quote(program) + (arguments.empty() ? "" : " " + arguments), drawings);
        EXPECT_FALSE(r.timedOut) << arguments;
        // The child has ended by now, so a metafile that still exists was left behind for good.
        // Only ImportGR lines carry an output path; the loop passes over the others.
        for (const auto& line : Lines(ReadText(log))) {
            if (line.rfind("ImportGR ", 0) != 0)
                continue;
            std::string out = LogField(line, "out");
            EXPECT_FALSE(FileExists(out)) << "temporary metafile left behind: " << out;
        }
        // Kept for the tests that look at the calls after the run; it is empty when the filter was
        // never called.
        lastLog = Lines(ReadText(log));
        return r;
    }

    static std::string install, exe, drawings;
    std::vector<std::string> lastLog;
};

std::string Cli::install, Cli::exe, Cli::drawings;

// One run of the program: the words after its name, the exact standard output and the exit code.
// Standard error is not a column because it has to stay empty in all rows.
struct CliRow {
    const char* what;
    const char* arguments;
    const char* output; // %PROG% the program path, %USAGE% the usage error, %LIST% a printer list
    DWORD exitCode;
};

// Most rows name a printer that does not exist, so the run ends in a known error and prints no
// page. The rows with an unreadable or empty drawing name it too and still expect the drawing's
// error, which fixes the order: drawing first, printer second. In the row of repeated options, a
// win by the first -f would show as a read error for missing.cgm. The last row expects success
// without -p, so it needs a working default printer.
const CliRow CliRows[] = {
    {"no arguments", "", "%USAGE%", Failed},
    {"-f without its value", "-f", "Warning:\nUnknown argument: -f, ignored\n%USAGE%", Failed},
    {"-p as the last word", "-p NoSuchPrinter -f rect.cgm -p",
     "Warning:\nUnknown argument: -p, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"-o as the last word", "-p NoSuchPrinter -f rect.cgm -o",
     "Warning:\nUnknown argument: -o, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"-m as the last word", "-p NoSuchPrinter -f rect.cgm -m",
     "Warning:\nUnknown argument: -m, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"-s as the last word", "-p NoSuchPrinter -f rect.cgm -s",
     "Warning:\nUnknown argument: -s, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"unknown words", "-x -f rect.cgm stray -p NoSuchPrinter",
     "Warning:\nUnknown argument: -x, ignored\nWarning:\nUnknown argument: stray, ignored\n"
     "Error:\nCannot open printer: NoSuchPrinter\n",
     Failed},
    {"unknown orientation (capital L)", "-o Landscape -f rect.cgm -p NoSuchPrinter",
     "Warning:\nUnknown orientation: Landscape, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"unknown paper size", "-s B5 -f rect.cgm -p NoSuchPrinter",
     "Warning:\nUnknown paper size: B5, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"margin that is no number", "-m abc -f rect.cgm -p NoSuchPrinter",
     "Warning:\nWrong margins: abc, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"margin of zero", "-m 0 -f rect.cgm -p NoSuchPrinter",
     "Warning:\nWrong margins: 0, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"repeated options: the last wins", "-f missing.cgm -p First -s letter -s A4 -o x -o landscape -f rect.cgm -p NoSuchPrinter",
     "Warning:\nUnknown orientation: x, ignored\nError:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"-plist alone lists, then the usage error", "-plist", "%LIST%%USAGE%", Failed},
    {"-plist first, then the job", "-plist -f rect.cgm -p NoSuchPrinter",
     "%LIST%Error:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"unknown printer", "-f rect.cgm -p NoSuchPrinter", "Error:\nCannot open printer: NoSuchPrinter\n", Failed},
    {"missing drawing", "-f missing.cgm -p NoSuchPrinter", "Error:\nRead missing.cgm file failed\n", Failed},
    {"filter reports an error", "-f fail.cgm -p NoSuchPrinter", "Error:\nRead fail.cgm file failed\n", Failed},
    {"empty picture is an error, before any printer", "-f empty.cgm -p NoSuchPrinter",
     "Error:\nEmpty picture in empty.cgm\n", Failed},
    {"margins that leave no room", "-f rect.cgm -m 100", "Error:\nMargins leave no room on the page\n", Failed},
    {"margins beyond any page", "-f rect.cgm -m 1e300", "Error:\nMargins leave no room on the page\n", Failed},
    {"a page on the default printer", "-f rect.cgm -m 0.5 -s A4", "", 0},
};

TEST_F(Cli, CommandLineTable)
{
    for (const auto& row : CliRows) {
        // Names the row in a failure message, as all rows share the same checks.
        SCOPED_TRACE(std::string(row.what) + ": printcgm " + row.arguments);
        RunResult r = RunProgram(row.arguments);
        // %USAGE% has to be replaced first, because the text it brings in contains %PROG%.
        std::string expected = Replace(Replace(row.output, "%USAGE%", UsageText), "%PROG%", exe);
        // In the rows that have it, the marker opens the expected text. What follows starts 6
        // characters later, the length of the marker, and is compared with the end of the output;
        // the part before that is checked for its form only.
        size_t list = expected.find("%LIST%");
        if (list == std::string::npos) {
            EXPECT_EQ(r.out, expected);
        } else {
            // The list itself depends on the spooler; its frame does not.
            std::string after = expected.substr(list + 6);
            // Guards the subtractions below: with a shorter output the unsigned difference would
            // wrap and substr would throw. A failure here ends the whole test, so later rows do
            // not run.
            ASSERT_GE(r.out.size(), after.size()) << r.out;
            EXPECT_EQ(r.out.substr(r.out.size() - after.size()), after);
            // For "-plist" alone this is the output without the usage error at its end, for the
            // row with a job the output without the printer error.
            EXPECT_TRUE(IsPrinterList(r.out.substr(0, r.out.size() - after.size())));
        }
        EXPECT_EQ(r.exitCode, row.exitCode);
        EXPECT_EQ(r.err, "");
    }
}

// Checks what the program hands to the filter, as logged by the fake one. The unknown printer ends
// the run after the conversion, so both calls are in the log and nothing is printed.
TEST_F(Cli, FilterGetsFileModeWithoutWindowOrBackgroundForTheFirstPicture)
{
    RunResult r = RunProgram("-f rect.cgm -p NoSuchPrinter");
    EXPECT_EQ(r.out, "Error:\nCannot open printer: NoSuchPrinter\n");
    // One line for GetFilterInfo and one for ImportGR, in that order. It has to be an ASSERT,
    // since the lines below index the log.
    ASSERT_EQ(lastLog.size(), 2u) << ReadText(drawings + "\\fake.log");
    EXPECT_EQ(LogField(lastLog[0], "version"), "1");
    EXPECT_EQ(LogField(lastLog[0], "ini"), "VUROZEV");
    EXPECT_EQ(LogField(lastLog[0], "flags"), "0");
    EXPECT_EQ(LogField(lastLog[0], "module"), install + "\\Gravfilt.dll");
    const std::string& import = lastLog[1];
    // The fake filter fills its options with display 0, background 1 and a font map in c:\. The
    // values 3 and 0 and the path in the install folder therefore show that the program wrote its
    // own over them.
    EXPECT_EQ(LogField(import, "mode"), "1");
    EXPECT_EQ(LogField(import, "display"), "3");
    EXPECT_EQ(LogField(import, "background"), "0");
    EXPECT_EQ(LogField(import, "picture"), "1");
    EXPECT_EQ(LogField(import, "name"), "0");
    // The drawing's name arrives as typed, without a folder, and is resolved against the current
    // directory of the child.
    EXPECT_EQ(LogField(import, "cgm"), "rect.cgm");
    EXPECT_EQ(LogField(import, "fontmap"), install + "\\lm_font.cfg");
    // The size of the block the fake GetFilterInfo allocated, so the options reach ImportGR with
    // their size unchanged.
    EXPECT_EQ(LogField(import, "size"), "2238");
    std::string out = LogField(import, "out");
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    EXPECT_EQ(out.rfind(temp, 0), 0u) << out;
    // GetTempPathA ends its result with a backslash. The search starts at that last character, so
    // the backslash of the pattern can match it and a file directly in the folder is found.
    EXPECT_NE(out.find("\\lmp", std::string(temp).size() - 1), std::string::npos) << out;
}

TEST_F(Cli, MissingLibraryOrExports)
{
    struct Row {
        const char* folder;
        const char* dll;
        const char* output;
    };
    // An empty library name makes InstallProgram copy the program alone. The other two are builds
    // of the fake filter that lack one export each.
    const Row rows[] = {
        {"cli-nolib", "", "Error:\nCannot locate Gravfilt.dll\n"},
        {"cli-noimport", FAKE_FILTER_NO_IMPORTGR_DLL, "Error:\nImportGR not found in Gravfilt.dll\n"},
        {"cli-noinfo", FAKE_FILTER_NO_GETFILTERINFO_DLL, "Error:\nGetFilterInfo not found in Gravfilt.dll\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.folder);
        std::string program = InstallProgram(MakeFolder(row.folder), row.dll);
        RunResult r = RunProgram("-f rect.cgm -p NoSuchPrinter", program);
        EXPECT_EQ(r.out, row.output);
        EXPECT_EQ(r.exitCode, Failed);
        // The log stays empty even where one of the two exports is present, so the program has to
        // look up both before it calls either.
        EXPECT_TRUE(lastLog.empty());
    }
}

// The project's own Gravfilt.dll.
class RealFilter : public ::testing::Test {
protected:
    // Each test gets a folder named after itself, for example real-EmptyPictureIsAnError, so tests
    // of this fixture that run at the same time do not delete each other's files.
    void SetUp() override
    {
        folder = MakeFolder(std::string("real-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        exe = InstallProgram(folder, dll);
        WriteText(folder + "\\wide.cgm", printfixtures::WideRectangle());
        WriteText(folder + "\\empty.cgm", printfixtures::EmptyPicture());
        WriteText(folder + "\\two.cgm", printfixtures::TwoPictures());
    }
    std::string dll = REAL_FILTER_DLL, folder, exe;
};

// The program's temporary files in a folder of its own (TMP for the child),
// so that other tests printing at the same time do not count.
std::vector<std::string> TempMetafiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\lmp*.tmp").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        // The first match is already in data when the loop starts, hence the test at the end.
        // Names are collected without their folder; no match at all gives an empty list.
        do
            names.push_back(data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return names;
}

TEST_F(RealFilter, ImportsAndReachesThePrinterLeavingNoTemporaryFile)
{
    std::string temp = folder + "\\tmp";
    CreateDirectoryA(temp.c_str(), nullptr);
    // The child is started with the environment of this process, so setting the variables here
    // moves its temporary files. They stay set for whatever runs later in the same process.
    SetEnvironmentVariableA("TMP", temp.c_str());
    SetEnvironmentVariableA("TEMP", temp.c_str());
    for (const char* drawing : {"wide.cgm", "two.cgm"}) {
        SCOPED_TRACE(drawing);
        RunResult r = RunCommand(Quote(exe) + " -f " + drawing + " -p NoSuchPrinter", folder);
        // The printer error comes only after the drawing was read, so this output also shows that
        // the real library accepted the file.
        EXPECT_EQ(r.out, "Error:\nCannot open printer: NoSuchPrinter\n");
        EXPECT_EQ(r.exitCode, Failed);
        EXPECT_EQ(TempMetafiles(temp), std::vector<std::string>{});
    }
}

TEST_F(RealFilter, EmptyPictureIsAnError)
{
    RunResult r = RunCommand(Quote(exe) + " -f empty.cgm", folder);
    EXPECT_EQ(r.out, "Error:\nEmpty picture in empty.cgm\n");
    EXPECT_EQ(r.exitCode, Failed);
}

TEST_F(RealFilter, MissingDrawingShowsNoMessageBox)
{
    // A message box would wait for a click and keep the child alive until the limit of 60 seconds,
    // shorter here than the default. Ending in time is what shows that none appeared.
    RunResult r = RunCommand(Quote(exe) + " -f nothing-here.cgm", folder, 60000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "Error:\nRead nothing-here.cgm file failed\n");
    EXPECT_EQ(r.exitCode, Failed);
}

} // namespace

// Shared by the program's tests: runs printcgm.exe as a child process with
// its output captured, and prepares folders that hold a copy of it.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    DWORD exitCode = 0;
    std::string out; // line ends normalised to "\n"
    std::string err;
    bool timedOut = false;
};

// Runs commandLine in directory (empty: inherit) and waits up to timeoutMs.
RunResult RunCommand(const std::string& commandLine, const std::string& directory, DWORD timeoutMs = 120000);

std::string Quote(const std::string& word);

// A fresh empty folder below the test's working folder.
std::string MakeFolder(const std::string& name);

bool WriteText(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
std::string ReadText(const std::string& path);
std::vector<std::string> Lines(const std::string& text);

// <folder>\printcgm.exe, plus <folder>\Gravfilt.dll copied from filterDll when given.
std::string InstallProgram(const std::string& folder, const std::string& filterDll);

// PRINTCGM_FAKE_LOG for the fake filter; returns the log path (emptied).
std::string UseFakeLog(const std::string& folder);

// Value of "key=" in one log line, up to the next space.
std::string LogField(const std::string& line, const std::string& key);


} // namespace testsupport

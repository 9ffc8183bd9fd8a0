/*
 * Starts a child process with its output captured, and provides the files, folders and log lines
 * the tests check it with. RunCommand reads both output pipes on threads of their own while it
 * waits for the child, then returns the text with its exit code. Folders are made below the
 * current directory of the test process, and an existing one of the same name is deleted with its
 * contents. Settings for the child travel through this process's environment, so they must be made
 * before RunCommand is called.
 */
#include "test_support.h"

#include <thread>

namespace testsupport {
namespace {
// Serves pipes and files alike: a pipe ends with a failed read once its last write end is closed,
// a file with a read of 0 bytes.
void Drain(HANDLE pipe, std::string& into)
{
    char buffer[4096];
    DWORD n = 0;
    while (::ReadFile(pipe, buffer, sizeof(buffer), &n, nullptr) && n > 0)
        into.append(buffer, n);
}

// Drops a carriage return only directly before a newline: "a\r\nb\rc" becomes "a\nb\rc".
std::string Normalise(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            result += text[i];
    return result;
}

std::string WorkingFolder()
{
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

// Empties the folder first, since RemoveDirectoryA removes only empty ones. A folder that does not
// exist is no error.
void RemoveTree(const std::string& folder)
{
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string name = data.cFileName;
            // Without this the recursion would enter the folder itself again and its parent.
            if (name == "." || name == "..")
                continue;
            std::string path = folder + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileA(path.c_str());
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    RemoveDirectoryA(folder.c_str());
}
}

RunResult RunCommand(const std::string& commandLine, const std::string& directory, DWORD timeoutMs)
{
    RunResult result;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // The child inherits all inheritable handles, so the read ends, which belong to this side
    // only, are taken out.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    // CreateProcessA takes a writable, terminated buffer, which a const string cannot give.
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back('\0');
    BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  directory.empty() ? nullptr : directory.c_str(), &startup, &process);
    // Our copies of the write ends have to go. While one is open the pipes never end, and the
    // reading threads would not return.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (!started) {
        CloseHandle(outRead);
        CloseHandle(errRead);
        result.exitCode = 0xDEADBEEF;
        result.err = "CreateProcess failed: " + std::to_string(GetLastError());
        return result;
    }
    std::string out, err;
    // Each pipe needs its own reader. A child that fills one pipe stops until it is emptied, and
    // reading the two in turn could then wait forever.
    std::thread outThread(Drain, outRead, std::ref(out));
    std::thread errThread(Drain, errRead, std::ref(err));
    if (WaitForSingleObject(process.hProcess, timeoutMs) != WAIT_OBJECT_0) {
        result.timedOut = true;
        TerminateProcess(process.hProcess, 0xDEAD);
        // TerminateProcess only starts the end of the process, so this waits for it.
        WaitForSingleObject(process.hProcess, 5000);
    }
    // Both texts are complete, and may be touched here, only after the threads are done.
    outThread.join();
    errThread.join();
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(outRead);
    CloseHandle(errRead);
    result.out = Normalise(out);
    result.err = Normalise(err);
    return result;
}

// Adds the quotes and escapes nothing, so the word must not contain a quote or end in a backslash.
std::string Quote(const std::string& word)
{
    return "\"" + word + "\"";
}

std::string MakeFolder(const std::string& name)
{
    std::string folder = WorkingFolder() + "\\" + name;
    RemoveTree(folder);
    CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

bool WriteText(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = ::WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

// True for folders as well as files.
bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A missing file and an empty one both give an empty string. The sharing flags allow reading while
// another process has the file open for writing.
std::string ReadText(const std::string& path)
{
    std::string text;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    Drain(file, text);
    CloseHandle(file);
    return Normalise(text);
}

// A newline ends a line and does not start another: "a\n\nb\n" gives "a", "" and "b", and an empty
// text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// With an empty filterDll, a library already in the folder stays there, so a test that wants none
// needs a fresh folder.
std::string InstallProgram(const std::string& folder, const std::string& filterDll)
{
    std::string exe = folder + "\\printcgm.exe";
    CopyFileA(PRINTCGM_EXE, exe.c_str(), FALSE);
    if (!filterDll.empty())
        CopyFileA(filterDll.c_str(), (folder + "\\Gravfilt.dll").c_str(), FALSE);
    return exe;
}

std::string UseFakeLog(const std::string& folder)
{
    std::string log = folder + "\\fake.log";
    DeleteFileA(log.c_str());
    SetEnvironmentVariableA("PRINTCGM_FAKE_LOG", log.c_str());
    return log;
}

std::string LogField(const std::string& line, const std::string& key)
{
    // The space in front keeps a key from matching the end of a longer one. In "ImportGR mode=1
    // out=x" the key "mode" gives "1"; a key that is absent gives "(missing)", which differs from
    // an empty value.
    std::string tag = " " + key + "=";
    size_t at = line.find(tag);
    if (at == std::string::npos)
        return "(missing)";
    at += tag.size();
    size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

} // namespace testsupport

// Pages through lumeno-host.exe as a shell runs it: the probe object is
// registered with regsvr32, each page's output lines and exit code are
// compared. Pages over http come from a small server of the test's own on
// 127.0.0.1.
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Outcome {
    std::vector<std::string> lines;
    DWORD exitCode = 0;
};

// Runs a command line; its standard output split in lines. Fails the
// test after 60 s.
Outcome RunCommand(const std::string& commandLine)
{
    Outcome outcome;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    bool started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(writeEnd);
    EXPECT_TRUE(started) << commandLine;
    std::string text;
    DWORD deadline = GetTickCount() + 60000;
    for (bool running = started; running;) {
        DWORD available = 0;
        if (!PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr))
            break;  // the writer has gone
        if (available) {
            std::vector<char> buffer(available);
            DWORD read = 0;
            if (ReadFile(readEnd, buffer.data(), available, &read, nullptr))
                text.append(buffer.data(), read);
        } else if (GetTickCount() > deadline) {
            ADD_FAILURE() << "no end after 60 s: " << commandLine;
            TerminateProcess(process.hProcess, 99);
            running = false;
        } else {
            Sleep(10);
        }
    }
    CloseHandle(readEnd);
    if (started) {
        WaitForSingleObject(process.hProcess, 10000);
        GetExitCodeProcess(process.hProcess, &outcome.exitCode);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        outcome.lines.push_back(l);
    }
    return outcome;
}

std::string FixtureUrl()
{
    std::string dir = CGM_FIXTURE_DIR;
    for (char& c : dir)
        if (c == '\\')
            c = '/';
    return "file:///" + dir;
}

std::string Replace(std::string text, const std::string& key, const std::string& value)
{
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
    return text;
}

// An expected line ending in "..." matches any line with that beginning.
void ExpectLines(const std::vector<std::string>& expected, const Outcome& outcome, const std::string& page)
{
    std::ostringstream all;
    for (const std::string& l : outcome.lines)
        all << "  " << l << "\n";
    ASSERT_EQ(expected.size(), outcome.lines.size()) << page << " printed:\n" << all.str();
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string& want = expected[i];
        if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0)
            EXPECT_EQ(want.substr(0, want.size() - 3), outcome.lines[i].substr(0, want.size() - 3))
                << page << " line " << i << "\n" << all.str();
        else
            EXPECT_EQ(want, outcome.lines[i]) << page << " line " << i << "\n" << all.str();
    }
}

class PageContainerTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Outcome registered = RunCommand(std::string("regsvr32 /s \"") + CGM_PROBE_DLL + "\"");
        ASSERT_EQ(0u, registered.exitCode) << "regsvr32 of the probe";
    }
    static Outcome Host(const std::string& arguments)
    {
        return RunCommand(std::string("\"") + CGM_HOST_EXE + "\" " + arguments);
    }
};

struct PageCase {
    const char* page;
    const char* options;
    std::vector<std::string> lines;  // "{dir}": the fixtures' file URL
    DWORD exitCode;
};

TEST_F(PageContainerTest, FilePages)
{
    const PageCase cases[] = {
        // Parameters reach the object through the property bag (names
        // without case, entities decoded); scripts read and call it.
        {"params.htm", "", {"a & b", "42", "changed", "43"}, 0},
        // Handlers of <script for event> run with the event's arguments.
        {"events.htm", "", {"count=5", "count=3", "after"}, 0},
        // Objects in the page's layout: their sizes (pixels, percentages
        // of the view, defaults) one below the other.
        {"layout.htm", "", {"8,8 120x80", "8,96 392x150", "8,254 300x584"}, 0},
        // Percentages follow the window when it is resized.
        {"resize.htm", "", {"8,8 392x292", "8,8 200x100", "8,116 120x80"}, 0},
        // Keys reach the UI-active object's accelerators first.
        {"keys.htm", "", {"key 116"}, 0},
        // Errors in handlers name the handler's own line of the page.
        {"handler_error.htm", "", {"count", "error: {dir}/handler_error.htm:5: ...", "after"}, 1},
        // Errors name the page and its line; scripts after them still run.
        {"errors.htm",
         "",
         {"first", "error: {dir}/errors.htm:3: ...",
          "error: {dir}/errors.htm:6: the script language \"text/vbscript\" is not run", "second"},
         1},
        // Ready only after the probe's delay; the page's scripts ran first.
        {"ready.htm", "--until-ready", {"state 1", "ReadyState 4"}, 0},
        // Navigation recorded, resolved against the page, scripts refused,
        // and a page URL loaded.
        {"navigate.htm",
         "",
         {"{dir}/navigate.htm", "navigate: javascript:alert('hijack')", "refused: javascript:alert('hijack')",
          "navigate: {dir}/docs/manual.pdf#page=2 target=_blank", "navigate: {dir}/sub/next.htm target=_self",
          "next {dir}/sub/next.htm"},
         0},
        // A page navigated to that cannot be read ends the wait for ready.
        {"navigate_missing.htm",
         "--until-ready",
         {"navigate: {dir}/absent.htm", "error: {dir}/absent.htm: cannot open..."},
         1},
        // Scripts get no objects of their own, the page no unsafe ones.
        {"safety.htm",
         "",
         {"error: {dir}/safety.htm:1: the object {0D43FE01-F093-11CF-8940-00A0C9054228} is not safe for a page",
          "undefined", "error: {dir}/safety.htm:4: ..."},
         1},
        // The document model as a control reads it from the browser.
        {"dom.htm",
         "",
         {"TITLE <title>Model</title>", "P <p class=\"x\">Text &amp; more</p>", "true"},
         0},
    };
    for (const PageCase& c : cases) {
        std::string page = std::string(CGM_FIXTURE_DIR) + "/" + c.page;
        Outcome outcome = Host("\"" + page + "\" " + c.options);
        std::vector<std::string> expected;
        for (const std::string& l : c.lines)
            expected.push_back(Replace(l, "{dir}", FixtureUrl()));
        ExpectLines(expected, outcome, c.page);
        EXPECT_EQ(c.exitCode, outcome.exitCode) << c.page;
    }
}

TEST_F(PageContainerTest, ExitsNonZeroWithoutAPage)
{
    Outcome outcome = Host("\"" + std::string(CGM_FIXTURE_DIR) + "/missing.htm\"");
    ASSERT_EQ(1u, outcome.lines.size());
    std::string prefix = "error: " + FixtureUrl() + "/missing.htm: ";
    EXPECT_EQ(prefix, outcome.lines[0].substr(0, prefix.size()));
    EXPECT_EQ(2u, outcome.exitCode);
}

// A drawing on its own opens in the class registered for its content
// type; nothing registered is an error.
TEST_F(PageContainerTest, DrawingsOpenInTheRegisteredViewer)
{
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ".cgm");
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "MIME\\Database\\Content Type\\image/cgm");
    std::string drawing = std::string(CGM_FIXTURE_DIR) + "/none.cgm";
    Outcome unregistered = Host("\"" + drawing + "\" --until-ready");
    ExpectLines({"error: " + FixtureUrl() + "/none.cgm: no viewer is registered for drawings"}, unregistered,
                "none.cgm");
    EXPECT_EQ(2u, unregistered.exitCode);

    const char type[] = "image/cgm";
    const char probe[] = "{5D3C8A10-4B2E-4F6A-9E71-2C8D0B4A6F04}";
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CLASSES_ROOT, ".cgm", "Content Type", REG_SZ, type, sizeof type));
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CLASSES_ROOT, "MIME\\Database\\Content Type\\image/cgm", "CLSID",
                                             REG_SZ, probe, sizeof probe));
    Outcome registered = Host("\"" + drawing + "\" --until-ready");
    ExpectLines({}, registered, "none.cgm");
    EXPECT_EQ(0u, registered.exitCode);
}

// An object without IObjectSafety is hosted only when its class is
// registered safe for scripting and for initialising.
TEST_F(PageContainerTest, CategoriesMakeAnObjectSafe)
{
    const char classKey[] = "CLSID\\{5D3C8A10-4B2E-4F6A-9E71-2C8D0B4A6F05}\\Implemented Categories";
    RegDeleteTreeA(HKEY_CLASSES_ROOT, classKey);
    std::string page = "\"" + std::string(CGM_FIXTURE_DIR) + "/quiet.htm\"";
    Outcome refused = Host(page);
    ExpectLines({"error: " + FixtureUrl() +
                     "/quiet.htm:2: the object {5D3C8A10-4B2E-4F6A-9E71-2C8D0B4A6F05} is not safe for a page",
                 "error: " + FixtureUrl() + "/quiet.htm:3: ..."},
                refused, "quiet.htm");
    EXPECT_EQ(1u, refused.exitCode);

    // Scripting alone is not enough: the page also initialises it.
    std::string scripting = std::string(classKey) + "\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}";
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CLASSES_ROOT, scripting.c_str(), nullptr, REG_SZ, "", 1));
    EXPECT_EQ(1u, Host(page).exitCode);

    std::string initialising = std::string(classKey) + "\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueA(HKEY_CLASSES_ROOT, initialising.c_str(), nullptr, REG_SZ, "", 1));
    Outcome hosted = Host(page);
    ExpectLines({"7"}, hosted, "quiet.htm");
    EXPECT_EQ(0u, hosted.exitCode);
}

// Serves the fixtures over http on 127.0.0.1 until stopped.
class FixtureServer {
public:
    FixtureServer()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(m_listener, 8);
        int size = sizeof address;
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FixtureServer()
    {
        closesocket(m_listener);
        m_thread.join();
        WSACleanup();
    }
    int Port() const { return m_port; }

private:
    void Serve()
    {
        for (;;) {
            SOCKET client = accept(m_listener, nullptr, nullptr);
            if (client == INVALID_SOCKET)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                int got = recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, static_cast<size_t>(got));
            }
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            std::ifstream file(std::string(CGM_FIXTURE_DIR) + path, std::ios::binary);
            std::string body((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            bool found = file.good() || !body.empty();
            std::string reply = std::string(found ? "HTTP/1.0 200 OK" : "HTTP/1.0 404 Not Found") +
                                "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
            send(client, reply.data(), static_cast<int>(reply.size()), 0);
            closesocket(client);
        }
    }

    SOCKET m_listener;
    int m_port = 0;
    std::thread m_thread;
};

// --png waits for ready and saves the first object's window: the probe's
// client area, filled with its class brush. A page with errors, one closed
// before ready and a file that cannot be written leave no image and exit 1.
TEST_F(PageContainerTest, PngSavesTheObjectWindowOnceReady)
{
    char temp[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    const std::string image = std::string(temp) + "ready-window.png";
    std::remove(image.c_str());
    Outcome saved = Host("\"" + std::string(CGM_FIXTURE_DIR) + "/ready.htm\" --png \"" + image + "\"");
    ExpectLines({"state 1", "ReadyState 4"}, saved, "ready.htm");
    EXPECT_EQ(0u, saved.exitCode);
    png_image read = {};
    read.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&read, image.c_str())) << image;
    read.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(read));
    ASSERT_TRUE(png_image_finish_read(&read, nullptr, pixels.data(), 0, nullptr));
    EXPECT_EQ(300u, read.width);
    EXPECT_EQ(150u, read.height);
    COLORREF brush = GetSysColor(COLOR_HIGHLIGHT);
    size_t other = 0;
    for (size_t i = 0; i + 2 < pixels.size(); i += 3)
        other += pixels[i] != GetRValue(brush) || pixels[i + 1] != GetGValue(brush) || pixels[i + 2] != GetBValue(brush);
    EXPECT_EQ(0u, other) << "pixels not of the probe's brush";
    std::remove(image.c_str());

    // Pages that end without an image: an error, a script closing the window first.
    const std::pair<const char*, const char*> unsaved[] = {
        {"png_error.htm", "the page had errors"},
        {"quiet_close.htm", "the page closed before it was ready"},
    };
    for (const auto& page : unsaved) {
        Outcome failed = Host("\"" + std::string(CGM_FIXTURE_DIR) + "/" + page.first + "\" --png \"" + image + "\"");
        EXPECT_EQ(1u, failed.exitCode) << page.first;
        ASSERT_FALSE(failed.lines.empty()) << page.first;
        EXPECT_EQ("not saved: " + image + ": " + page.second, failed.lines.back()) << page.first;
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(image.c_str())) << page.first;
    }

    const std::string nowhere = std::string(CGM_FIXTURE_DIR) + "/absent/ready.png";
    Outcome unwritable = Host("\"" + std::string(CGM_FIXTURE_DIR) + "/ready.htm\" --png \"" + nowhere + "\"");
    EXPECT_EQ(1u, unwritable.exitCode);
    ASSERT_FALSE(unwritable.lines.empty());
    EXPECT_EQ("error: " + FixtureUrl() + "/ready.htm: cannot save " + nowhere + ": cannot write the file",
              unwritable.lines.back());
}

TEST_F(PageContainerTest, HttpPageNavigatesWithinItsOrigin)
{
    FixtureServer server;
    std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
    Outcome outcome = Host(base + "/http_page.htm");
    ExpectLines({base + "/http_page.htm", "navigate: " + base + "/up/report.pdf",
                 "navigate: file:///C:/windows/win.ini", "refused: file:///C:/windows/win.ini",
                 "navigate: " + base + "/http_next.htm", "over http " + base + "/http_next.htm"},
                outcome, "http_page.htm");
    EXPECT_EQ(0u, outcome.exitCode);
}

}  // namespace

// The control hosted in the test's process as a page hosts it: a client
// site naming the page, parameters from a property bag, in-place activation
// in a page window, ready-state events through the connection point.
// Drawings come over http from 127.0.0.1 (http_serve.sh).
//
// The library holds the process's application object and points the
// install path at the staging folder while a ControlPageTest runs: a test
// that links it defines neither.
#pragma once

#include "install_path_scope.h"
#include "lm_ctrl.h"
#include "web_browser.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CMainFrame;
class CLmViewCgm;
class InPlaceFrame;
class ObjectSite;
class WebBrowser;

namespace hosted {

using Params = std::vector<std::pair<std::string, std::string>>;

// The control's place on the page, unless a test gives its own.
constexpr int kPageWidth = 400;
constexpr int kPageHeight = 300;
constexpr SIZE kPageSize = {kPageWidth, kPageHeight};

std::wstring Wide(const std::string& text);
// "http://127.0.0.1:<port>/" of the test's server.
std::string HttpBase();
// The test page's address on that server.
std::string PageUrl();
// The path of a file in the served folder.
std::string ServedFile(const char* name);

// Pumps the thread's messages for up to `ms` or until the condition holds,
// asked after every message so that no passing state is missed.
bool PumpUntil(const std::function<bool()>& done, DWORD ms);
void Pump(DWORD ms);

// A top-level window standing for the page. A shown one is topmost, white,
// and its client is the control's place.
class PageWindow {
public:
    explicit PageWindow(bool shown = false, SIZE size = kPageSize);
    ~PageWindow();
    PageWindow(const PageWindow&) = delete;
    PageWindow& operator=(const PageWindow&) = delete;
    HWND Handle() const { return m_window; }

private:
    HWND m_window;
};

// The page's browser: it keeps each navigation it is asked for.
class RecordingBrowser : public BrowserOwner {
public:
    struct Navigation {
        std::string url;
        std::string target;
    };
    void Navigate(const std::wstring& url, const std::wstring& target, long) override
    {
        calls.push_back({std::string(url.begin(), url.end()), std::string(target.begin(), target.end())});
    }
    std::wstring LocationUrl() const override { return Wide(PageUrl()); }
    std::wstring LocationName() const override { return L"page"; }
    IDispatch* Document() override { return nullptr; }
    HWND Window() const override { return nullptr; }

    std::vector<Navigation> calls;
};

// One control on a page at (0, 0) of the window, of the size given.
// The owner, when given, is the browser the page's links go to.
class HostedControl {
public:
    HostedControl(HWND page, const std::string& pageUrl, const Params& params, BrowserOwner* owner = nullptr,
                  SIZE size = kPageSize);
    ~HostedControl();
    HostedControl(const HostedControl&) = delete;
    HostedControl& operator=(const HostedControl&) = delete;

    HRESULT Activate();
    bool WaitReady(DWORD ms = 20000);
    // Activated, complete, and its picture window up.
    bool Show();
    // Closes the control and takes it off its site; the object stays until
    // the destructor.
    void Close();

    // The control's automation object, not add-ref'd.
    IDispatch* Dispatch() const { return control->GetIDispatch(false); }
    // Calls a script method by name as a page calls it, with one argument
    // when given.
    HRESULT Call(const wchar_t* name, const VARIANT* argument = nullptr) const;
    // The ready states, one for each change the control announced.
    std::vector<long>& ReadyStates();
    // Hears every event the control fires from here on, inside the sink's
    // call; an empty one stops listening.
    void OnEvent(std::function<void(DISPID, DISPPARAMS*)> listener);

    // The control's windows, as the page's window tree shows them.
    HWND FrameWindow() const;
    HWND PictureWindow() const { return FrameChild(0xE900); }
    HWND Toolbar() const { return FrameChild(0xE800); }
    HWND FrameChild(UINT id) const;
    // The frame and picture window objects.
    CMainFrame* Frame() const;
    CLmViewCgm* View() const;
    // Repaints the picture window at once.
    void Redraw() const;

    CLmCtrl* control;
    IOleObject* ole;
    // What loading the parameters returned.
    HRESULT loaded;

private:
    class Events;

    HWND m_page;
    RECT m_place;
    InPlaceFrame* m_frame;
    WebBrowser* m_browser;
    ObjectSite* m_site;
    Events* m_events;
    IConnectionPoint* m_point = nullptr;
    DWORD m_cookie = 0;
    bool m_closed = false;
};

// A 32-bit top-down image and what of it is not white, leaving out the
// edge where a window's image has its outline.
struct Image {
    static constexpr int kEdge = 2;
    int width = 0;
    int height = 0;
    std::vector<DWORD> pixels;

    bool Inked(int x, int y) const { return (pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF; }
    RECT InkBounds() const;
    int InkCount() const;
};

// Draws into a white DIB section of the size and keeps its pixels.
Image Capture(int width, int height, const std::function<void(HDC)>& draw);
// What a window's client shows, blitted from the window.
Image CaptureWindow(HWND window);

// A fixture with the page window, the property cache cleared and the
// install path on the staging folder.
class ControlPageTest : public testing::Test {
protected:
    explicit ControlPageTest(bool shown = false, SIZE size = kPageSize);
    void SetUp() override;
    void TearDown() override;
    HWND Page() const { return m_page->Handle(); }

private:
    bool m_shown;
    SIZE m_size;
    std::unique_ptr<PageWindow> m_page;
    InstallPathScope m_install;
};

}  // namespace hosted

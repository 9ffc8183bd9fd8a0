// The browser stand-in: shows one page at a time in its window, with the
// page's objects created by class id, loaded from their parameters and
// active in place, and the page's scripts run against them. Navigation
// loads pages and drawings; everything a user would see of scripts
// (alerts, errors, navigations) goes to standard output, one line each.
#pragma once

#include "event_sink.h"
#include "html_page.h"
#include "page_window.h"
#include "script_host.h"
#include "web_browser.h"

#include <memory>
#include <string>
#include <vector>

class InPlaceFrame;
class ObjectSite;
class PageDocument;

class PageContainer : public BrowserOwner, public WindowOwner {
public:
    // With `png` named, the first object's window is saved there once every
    // object is ready, which implies waiting for ready.
    PageContainer(bool untilReady, const std::wstring& png);
    ~PageContainer() override;
    PageContainer(const PageContainer&) = delete;
    PageContainer& operator=(const PageContainer&) = delete;

    // Loads the page or drawing at the URL; false when it cannot be read.
    bool Open(const std::wstring& url);
    // Runs until a script closes the window (or, waiting for ready, every
    // object is ready); the exit code: 0, or 1 after any error.
    int Run();

    // BrowserOwner
    void Navigate(const std::wstring& url, const std::wstring& target, long flags) override;
    std::wstring LocationUrl() const override { return m_url; }
    std::wstring LocationName() const override;
    IDispatch* Document() override;
    HWND Window() const override { return m_window; }

    // WindowOwner
    void Alert(const std::string& utf8) override;
    void CloseWindow() override;

private:
    struct Handler {
        std::string objectId;
        std::string event;
        std::wstring function;
    };
    struct Object {
        std::string id;
        size_t declared = 0;  // its index among the page's objects
        IUnknown* unknown = nullptr;
        IOleObject* ole = nullptr;
        IDispatch* dispatch = nullptr;
        ObjectSite* site = nullptr;
        std::unique_ptr<EventConnection> events;
    };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    bool EnsureWindow();
    // Positions of the page's objects in a view of that size.
    static std::vector<RECT> Layout(const HtmlPage& page, SIZE view);
    // The window's size changed: objects sized in percent follow it.
    void Relayout();
    void CreateObject(const PageObject& declared, size_t index, const RECT& position);
    void RunScripts();
    void OnEvent(const std::string& objectId, const std::wstring& event, DISPPARAMS* arguments);
    void CheckReady();
    void SaveObjectWindow();
    void ClosePage();
    void Error(int line, const std::string& text);
    static void Print(const std::string& line);

    bool m_untilReady;
    std::wstring m_png;
    bool m_pngTried = false;
    HWND m_window = nullptr;
    InPlaceFrame* m_frame = nullptr;
    WebBrowser* m_browser = nullptr;
    PageWindow* m_scriptWindow = nullptr;
    PageDocument* m_document = nullptr;
    std::shared_ptr<const HtmlPage> m_page;
    std::wstring m_url;
    std::wstring m_pending;  // the navigation carried out once the caller has returned
    std::vector<Object> m_objects;
    std::vector<Handler> m_handlers;
    ScriptHost m_script;
    bool m_scriptsRan = false;
    int m_errors = 0;
};

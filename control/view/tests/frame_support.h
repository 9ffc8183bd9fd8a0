// The frame's test bench: a control that records what the frame sends it, a
// picture window that records what reaches it, and a visible host window
// standing for the control's window with a CMainFrame over its client.
#pragma once

#include "comm_lm.h"
#include "document.h"
#include "main_frame.h"
#include "menu_translator.h"
#include "picture_window_link.h"
#include "view.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

struct ControlMessage {
    UINT message;
    WPARAM wParam;
    std::string text;  // lParam as text for WM_SETMESSAGESTRING
};

class RecordingCtrl : public CommLMCtrl {
public:
    void SetFixed(bool fixed) { m_fixed = fixed; }
    void SetBarsHidden(bool hidden) { m_barsHidden = hidden; }
    void SetInstallPath(const std::string& path) { m_install = path; }

    void ShowProgress(int) override {}
    void NavigateTo(const CString&, const CString&) override {}
    CString GetLinkTarget() override { return CString(); }
    CString GetUriFragment() override { return CString(); }
    HWND GetControlHwnd() const override { return nullptr; }
    NameValueList* GetNameValueList() override { return nullptr; }
    CString GetContainerUrl() override { return CString(); }
    COLORREF GetAmbientBackColor() override { return RGB(255, 255, 255); }
    void FireEvent(DISPID, const void*) override {}
    void SetMessageText(const CString&) override {}
    LRESULT SendControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetSrc(const CString&) override {}
    CString GetImportOption(const CString&) override { return CString(); }
    void SetImportOption(const CString&, const CString&) override {}
    CString GetInstallPath() override { return CString(m_install.c_str()); }

    std::vector<ControlMessage> messages;

private:
    std::string m_install;
};

// A picture window: counts the highlight-all presses and releases and keeps
// the scroll, menu-select and size messages it receives.
class RecordingPictureWindow : public CView, public PictureWindowLink {
    DECLARE_DYNCREATE(RecordingPictureWindow)
public:
    void PressHighlightAll() override { ++presses; }
    void ReleaseHighlightAll() override { ++releases; }
    MenuTranslator* GetMenuTranslator() override { return translator.get(); }

    struct Received {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Received> received;
    int presses = 0;
    int releases = 0;
    std::unique_ptr<MenuTranslator> translator;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The control's window (one for the process) and the frame over its
// client, made as the control makes them; the application object the frame keeps its dock side in.
class FrameBench {
public:
    explicit FrameBench(int width = 400, int height = 300);
    ~FrameBench();
    // False when the frame's window could not be made.
    bool Create();

    CMainFrame& Frame() { return *m_frame; }
    RecordingCtrl& Ctrl() { return m_ctrl; }
    CommLMApp& App() { return m_app; }
    HWND Host() const { return m_host; }
    HWND Child(UINT id) const { return GetDlgItem(m_frame->m_hWnd, id); }
    HWND ToolBar() const { return Child(0xE800); }
    RecordingPictureWindow* View() const
    {
        return dynamic_cast<RecordingPictureWindow*>(m_frame->GetActiveView());
    }
    // The window's rectangle in the frame's client coordinates.
    RECT RectOf(HWND window) const;
    // The frame gone with its window, as when the control goes.
    void DestroyFrame() { m_frame.reset(); }

private:
    CommLMApp m_app;
    RecordingCtrl m_ctrl;
    CDocument m_document;
    std::unique_ptr<CMainFrame> m_frame;
    HWND m_host;
};

void PumpMessages();

// CFrameWnd: a window holding the active view and the control bars docked on
// its sides. WM_COMMAND that reaches its window goes to the active view (and
// on to its document), then to the frame's own command map.
#pragma once

#include "collections.h"
#include "narrow_string.h"
#include "wnd.h"

#include <windows.h>

// A command's status text for the frame: wParam the command (its string up
// to the first line feed), or wParam 0 and lParam the text itself.
#define WM_SETMESSAGESTRING 0x0362

class CControlBar;
class CDocument;
class CView;

// What the frame's client is made of: the view class it creates and the
// document that view shows.
struct CCreateContext {
    const CRuntimeClass* m_pNewViewClass = nullptr;
    CDocument* m_pCurrentDoc = nullptr;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // A hidden top-level window with this frame's routing; false when it
    // cannot be made.
    bool Create(const char* title = "");
    // A window of the style (a child of `parent` when the style says so)
    // whose client the context's view fills; false when the window or its
    // client cannot be made (the window is gone then).
    bool Create(const char* title, DWORD style, const RECT& rect, HWND parent, UINT id = 0,
                CCreateContext* context = nullptr);
    // The views' initial update (through the document when given), then
    // the frame is laid out and, when `visible`, shown.
    void InitialUpdateFrame(CDocument* document, bool visible);

    void SetActiveView(CView* view) { m_activeView = view; }
    CView* GetActiveView() const { return m_activeView; }
    CDocument* GetActiveDocument() const;
    bool OnCmdMsg(UINT id) override;
    bool OnCmdUpdate(CCmdUI* ui) override;

    // The frame's keyboard table (not owned); null: none.
    void SetAccelTable(HACCEL table) { m_accelTable = table; }
    // A key message of the frame or one of its windows through the keyboard
    // table, or the preview's keys while the frame previews; true when it
    // became a command.
    virtual bool PreTranslateMessage(MSG* message);

    // Lays out the docked bars, then gives the rest of the client to the view.
    virtual void RecalcLayout();
    // Entering preview hides the docked bars (those shown then) and puts the
    // preview's keys in place of the frame's; leaving undoes both.
    virtual void OnSetPreviewMode(bool preview);

    // The sides the frame docks bars on (CBRS_ALIGN_* bits).
    void EnableDocking(DWORD dockStyle) { m_dockStyle = dockStyle; }
    // Docks the bar on the first side, in the order top, bottom, left,
    // right, that its bar style, its docking style and the frame allow.
    void DockControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    int GetControlBarCount() const { return m_bars.GetSize(); }

    // The last status text (WM_SETMESSAGESTRING).
    const CString& GetMessageText() const { return m_messageText; }
    void SetMessageText(const char* text);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // WM_CREATE: the client (OnCreateClient with the context), then the
    // layout; -1 fails the creation.
    virtual int OnCreate(CREATESTRUCTA* create);
    // Creates the context's view as pane AFX_IDW_PANE_FIRST.
    virtual bool OnCreateClient(CREATESTRUCTA* create, CCreateContext* context);
    virtual LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    // A popup about to show: the update handlers of its items run.
    virtual void OnInitMenuPopup(HMENU popup, UINT index, bool systemMenu);
    // Places every docked bar with WS_VISIBLE on its side of `client`, which loses
    // their strips; m_docked holds each side's strip afterwards.
    void RepositionBars(RECT& client);
    CView* CreateView(CCreateContext* context, UINT id);

    RECT m_docked = {0, 0, 0, 0};  // thickness of the bars on each side

private:
    CView* m_activeView = nullptr;
    CArrayOf<CControlBar*> m_bars;
    CArrayOf<CControlBar*> m_hiddenForPreview;
    DWORD m_dockStyle = 0;
    CString m_messageText;
    HACCEL m_accelTable = nullptr;
    HACCEL m_previewKeys = nullptr;
};

// Print preview: the pages of a print target recorded against the printer's
// context and played scaled into a pane of the frame, with a toolbar of
// preview commands above it. The frame offers its side through
// CPreviewFrame.
#pragma once

#include "dc.h"
#include "print_info.h"
#include "print_loop.h"

#include <windows.h>

class CPreviewView;

// The frame a preview runs in.
class CPreviewFrame {
public:
    virtual ~CPreviewFrame() = default;
    virtual HWND GetPreviewFrameWindow() const = 0;
    // Hides (true) or shows again (false) the frame's own bars and view.
    virtual void OnSetPreviewMode(bool preview) = 0;
    // Places the preview toolbar at the top and the preview pane below it.
    virtual void RecalcLayout() = 0;
    // The toolbar resource (with its bitmap, in the resource module) the
    // preview's bar is made from; 0: the common controls' print and arrow
    // images.
    virtual UINT GetPreviewToolBarId() const { return 0; }
};

// A view that can be previewed: it prints, and ends its own preview.
class CPreviewTarget : public CPrintTarget {
public:
    // The preview's end: OnEndPrinting, the frame out of preview mode, the
    // preview window destroyed, the frame laid out and showing "Ready".
    virtual void EndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* view);
};

// What a running preview keeps; owned by the caller of DoPrintPreview.
struct CPrintPreviewState {
    CPreviewFrame* frame = nullptr;
    CPreviewTarget* printView = nullptr;
    CPreviewView* previewView = nullptr;
    HWND toolBar = nullptr;
    HWND previousFocus = nullptr;
};

// The pane deletes itself when its window is destroyed.
class CPreviewView {
public:
    CPreviewView();
    virtual ~CPreviewView();
    CPreviewView(const CPreviewView&) = delete;
    CPreviewView& operator=(const CPreviewView&) = delete;

    // The pane window (WS_CHILD | WS_VISIBLE | WS_BORDER, id AFX_IDW_PANE_FIRST).
    bool Create(HWND frame, CPrintPreviewState* state);
    void DestroyWindow();
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Prepares the target for preview; false when it refuses.
    bool SetPrintView(CPreviewTarget* view);
    // Shows `page` (clamped to the print info's range).
    void SetCurrentPage(UINT page);
    UINT GetCurrentPage() const { return m_nCurrentPage; }
    // Pages shown side by side: 1 or 2.
    UINT GetPagesShown() const { return m_nPages; }
    void SetPagesShown(UINT pages);
    CPrintInfo* GetPrintInfo() const { return m_pPreviewInfo; }
    CDC* GetPrinterDC() { return &m_printerDC; }
    CPrintPreviewState* GetPreviewState() const { return m_pPreviewState; }

    // Commands of the preview; the toolbar's buttons send them here.
    virtual void OnPreviewClose();
    virtual void OnNextPage();
    virtual void OnPrevPage();
    virtual void OnNumPageChange();
    // The toolbar's button states: previous and next page.
    virtual void UpdateToolBar();
    // Called when the page shown changes; a derived pane shows its text.
    virtual void OnDisplayPageNumber(UINT page, UINT pages);
    // Where the shown pages go in the pane (client coordinates).
    RECT PageRect(UINT index) const;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    void OnPaint();

    HWND m_hWnd = nullptr;
    CPrintPreviewState* m_pPreviewState = nullptr;
    CPreviewTarget* m_pPrintView = nullptr;
    CPrintInfo* m_pPreviewInfo = nullptr;
    CDC m_printerDC;
    UINT m_nCurrentPage = 1;
    UINT m_nPages = 1;

private:
    static LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The page recorded against the printer's context.
    HENHMETAFILE RecordPage(UINT page);
};

// Starts a preview of `printView` in `frame` with `previewView` (which the
// preview then owns): the frame in preview mode, the toolbar (id
// AFX_IDW_PREVIEW_BAR, 28 pixels high) and the pane. False, with the frame
// out of preview mode and `previewView` deleted, when it could not start;
// a target refusing the preview closes it at once and is no failure.
bool DoPrintPreview(CPrintPreviewState* state, CPreviewFrame* frame, CPreviewTarget* printView,
                    CPreviewView* previewView);

// WM_SETMESSAGESTRING: a frame's status text (lParam: the text, or wParam a
// string id when lParam is 0).
#ifndef WM_SETMESSAGESTRING
#define WM_SETMESSAGESTRING 0x0362
#endif

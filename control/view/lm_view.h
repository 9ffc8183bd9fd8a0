// CLmView: the window the control shows the picture in, the base of the CGM
// view. It owns what the mouse does to the picture (script events, hotspot
// hit tests, control events, cursors, links), the mouse modes, the
// off-screen image that repaints by copying, the overview and lens, the
// commands of the control's toolbar, menus and keys, and printing with a
// header and footer.
#pragma once

#include "view/control_preview_view.h"
#include "view/draw_context.h"
#include "view/hotspot_timer.h"
#include "view/lens_view.h"
#include "view/lens_wnd.h"
#include "view/lm_scroll_view.h"
#include "view/mem_dc.h"
#include "view/menu_translator.h"
#include "view/picture_geometry.h"
#include "view/picture_window_link.h"
#include "view/view_modes.h"

#include "gdi_object.h"
#include "narrow_string.h"
#include "preview_view.h"

#include <windows.h>

#include <memory>

class CBirdsEye;
class CCmdUI;
class CFrameWnd;
class CLmDocCgm;
class CLmPic;
class CPreviewView;
class CPrintInfo;

class CLmView : public CLmScrollView, public LensView, public PictureWindowLink, public CPreviewTarget {
    DECLARE_DYNAMIC(CLmView)
    DECLARE_COMMAND_MAP()

    // ---- Construction, members, drawing -------------------------------
public:
    CLmView();
    ~CLmView() override;

    CLmDocCgm* GetDocumentCgm() const;

    // Rebuilds the rotation transform from the rotation angle.
    virtual void UpdateRotation();
    virtual void DrawPicture(CDC* dc);
    // The hotspot highlights over the picture.
    virtual void DrawOverlay(CDC* dc);
    // Keeps the state and redraws the whole window.
    virtual void HighlightAll(bool on);
    // Hands the message being handled to the frame's tool tips (mouse moves,
    // presses and releases; not double clicks).
    virtual void RelayToolTipEvent();
    // What the left button does from now on; the cursor, status text and
    // toolbar follow at once.
    virtual void SetMode(int mode);
    // The print header and footer on a printed page.
    virtual void PrintHeaderFooter(CDC* dc, CPrintInfo* info);
    // Leaves print preview.
    void EndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* preview) override;

    // The image must be rendered again; the window and the overview are redrawn.
    void InvalidateAll();

    void OnInitialUpdate() override;
    void OnUpdate(CView* sender, LPARAM hint, CObject* object) override;
    void OnDraw(CDC* dc) override;
    // The view never resizes the control's frame.
    void ResizeParentToFit(bool) override {}

    // Degrees: 0, 90, 180 or 270.
    void SetRotationAngle(int angle) { m_rotationAngle = angle; }
    int GetRotationAngle() const { return m_rotationAngle; }
    int GetMode() const { return m_mode; }
    bool IsHighlightAll() const { return m_highlightAll; }
    CMemDC& GetImage() { return m_image; }
    // The overview fed the visible area on every screen repaint and told
    // when the picture must be rendered again; null for none.
    // Another overview replaces the view's own one, which goes.
    void SetBirdsEye(CBirdsEye* birdsEye);
    CBirdsEye* GetBirdsEye() const { return m_birdsEye; }
    CFrameWnd* GetFrame() const { return m_frame; }

    // LensView.
    bool IsMagnifyMode() const override { return m_mode == kModeMagnify; }
    bool HasDocument() const override;
    bool HasPicture() const override;
    bool IsBackgroundEnabled() const override;
    COLORREF GetPictureBackground() const override;
    const PictureGeometry& GetPictureGeometry() const override { return m_geometry; }
    void RenderMagnified(CDC& dc) override { DrawPicture(&dc); }

    // PictureWindowLink: the highlight-all button held and let go.
    void PressHighlightAll() override;
    void ReleaseHighlightAll() override;
    MenuTranslator* GetMenuTranslator() override { return &m_menus; }

    // The outline of highlighted regions: solid red, 2 pixels, hollow.
    static constexpr COLORREF kHighlightColor = RGB(255, 0, 0);
    static constexpr int kHighlightWidth = 2;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The frame's shared bar of the pane, unless the window has its own.
    HWND GetScrollBarCtrl(int bar) const override;
    // The frame's toolbar runs its idle command-state update.
    void RefreshToolbar() override;
    CLmPic* CurrentPicture() const;

    // Hover: the last hotspot found and the timer that clears stale
    // highlights after entering one; made with the window.
    std::unique_ptr<HotspotTimer> m_hotspotTimer;
    // Size kept for the overlay drawing.
    SIZE m_viewSize = {0, 0};
    PictureGeometry m_geometry;
    int m_mode = kModeNavigate;
    bool m_highlightAll = false;
    // Pen and brush of hotspot outlines.
    CDrawContext m_outlineContext;
    // The parent window: status texts, tool tips and keys go there.
    CFrameWnd* m_frame = nullptr;
    CLmMagnWnd m_lens;
    CBirdsEye* m_birdsEye = nullptr;
    // The rendered picture, copied to the window on repaints.
    CMemDC m_image;
    CString m_headerText;
    CString m_footerText;
    CGdiObject m_printFont;
    bool m_birdsEyeShown = false;
    // The tool-tip text last handed out; it outlives the notification.
    CString m_toolTipText;
    MenuTranslator m_menus;
    int m_rotationAngle = 0;

private:
    // Renders the picture into the image for the window's mapping unless
    // the image still covers the client at the current scroll position.
    void RenderImage(CDC& window, const RECT& client);
    // With the control's background enabled, the logical picture area in
    // the picture's background colour.
    void FillBackground(CDC* dc);

    // The window mapping and client size the image was rendered for, and
    // how far it reaches beyond the client on each side.
    POINT m_imageOrigin = {0, 0};
    SIZE m_imageExtent = {0, 0};
    SIZE m_imageClient = {0, 0};
    SIZE m_imageMargin = {0, 0};

    // ---- Mouse ---------------------------------------------------------
public:
    // The control's events the view fires (CLmEvent numbers).
    static constexpr int kEventMouseMove = 1;
    static constexpr int kEventMouseOut = 2;
    static constexpr int kEventMouseOver = 3;
    static constexpr int kEventClick = 4;
    static constexpr int kEventDblClick = 5;
    // Button codes of the control's events.
    static constexpr int kButtonLeft = 1;
    static constexpr int kButtonRight = 2;
    static constexpr int kButtonMiddle = 4;
    static constexpr int kButtonNone = -1;
    // Device pixels around a hotspot that still hit it.
    static constexpr int kHitTolerance = 3;

    // The script event of a mouse message at a client point, in picture
    // coordinates, aimed at the hot structure; true when a listener
    // cancelled the window's own handling.
    bool FireScriptMouseEvent(UINT flags, POINT point, const char* type, short button, long presses);
    // The hotspot under a client point becomes the document's hot
    // structure; true on a hit.
    bool HitTestHotspot(POINT point);

protected:
    // Fills the control's event object and fires the event.
    void FireControlEvent(int number, IDispatch* source, POINT point, int button, bool ctrl, bool shift, bool alt);
    // A middle press or a double click the scripts let through: the tip
    // hears it, highlight-all ends and, navigating, the control fires
    // `event`. False when a listener closed the view.
    bool PassPress(UINT flags, POINT point, int event, int button);
    // Zooms in or out by the step about a client point.
    void ZoomAtClick(POINT point, bool zoomIn);
    LRESULT OnLButtonDown(UINT flags, POINT point);
    LRESULT OnMButtonDown(UINT flags, POINT point);
    LRESULT OnRButtonDown(UINT flags, POINT point);
    // A double click of any button; `script` the script's button number.
    LRESULT OnButtonDblClk(UINT flags, POINT point, short script, int button);
    LRESULT OnButtonUp(UINT flags, POINT point, short script);
    LRESULT OnMouseMove(UINT flags, POINT point);
    BOOL OnSetCursor(HWND window, UINT hitTest, UINT message);
    LRESULT OnTimer(UINT_PTR id);
    // The status text for the frame: a string id, or the text when the id is 0.
    void SendStatus(UINT id, const CString& text = CString());
    // The view's tool in the frame's tool tips, added again with its text
    // asked for on demand, then activated or not.
    void ResetToolTip(bool activate);
    // The client point of a message's coordinates.
    static POINT MessagePoint(LPARAM lParam);

    // ---- Links ---------------------------------------------------------
public:
    // Follows link n (command 40000 + n) in place.
    void OnOpenLink(UINT id);
    // Opens link n (command 40100 + n) in a new browser window.
    void OnOpenLinkNewWindow(UINT id);

protected:
    // The popup of a hotspot with several links at a client point.
    void ShowLinkMenu(POINT point, bool newWindow);

    // ---- Commands ------------------------------------------------------
public:
    // Home: the document's initial view, else the whole picture fitted or
    // filling the window as the control's mapping says.
    void OnHome();
    // The overview with its window, a hidden child of the frame, made when
    // a picture is first shown; later pictures re-create its window.
    void CreateBirdsEye();
    // Re-creates the overview's window in its kind (after a rotation turned
    // the picture's aspect), shown again only when it was visible.
    void RecreateBirdsEye();
    bool IsBirdsEyeShown() const { return m_birdsEyeShown; }
    // Asked before the zoom is cut to the largest extent: OK uses it,
    // Cancel keeps the zoom there was.
    BOOL ConfirmMaxZoom() override;
    // The help system's entry (WinHelp unless replaced); returns the one
    // there was. Null restores WinHelp.
    using HelpSystem = BOOL(WINAPI*)(HWND window, const char* file, UINT command, ULONG_PTR data);
    static HelpSystem SetHelpSystem(HelpSystem system);

protected:
    // The state of every command the window handles, for its button or
    // menu item.
    void OnUpdateCommand(CCmdUI* ui);
    void OnViewNavigate();
    void OnViewMagnify();
    void OnViewPan();
    // The flying magnifier is never entered: nothing happens.
    void OnViewMagnifier() {}
    void OnViewZoomInMode();
    void OnViewZoomOutMode();
    void OnViewZoomRectMode();
    void OnScaleToFit();
    void OnScaleToFill();
    void OnFitHeight();
    void OnFitWidth();
    // Zoom 1.0: the picture in its metric size, or fitted without one.
    void OnOriginalSize();
    void OnZoomReset();
    void OnZoomIn();
    void OnZoomOut();
    void OnScrollCommand(UINT id);
    void OnViewRefresh();
    void OnViewBirdsEye();
    // The overview between a child of the frame and a pop-up.
    void OnViewBirdsEyeToggle();
    void OnRotateClockwise();
    void OnRotateCounterClockwise();
    void OnToggleViewContext();
    void OnHelpFinder();
    // The red liner's commands only refresh the toolbar.
    void OnRedLinerCommand();
    // Commands the window takes and ignores.
    void OnInertCommand() {}

private:
    // Turns the picture by the degrees, the point at the window's centre
    // kept there; nothing where the display has no world transforms.
    void Rotate(int degrees);
    bool SupportsRotation() const;
    // The overview's window made again as a child or a pop-up; false (and
    // not shown) when it cannot be.
    bool RemakeBirdsEye(bool child);
    // Shows the overview's window and paints it at once.
    void ShowBirdsEye(int command);

    // The overview CreateBirdsEye made; it goes with the view.
    std::unique_ptr<CBirdsEye> m_ownBirdsEye;

public:
    // ---- Menus and tool tips -------------------------------------------
    // Update handlers of the link menus: the first link item (40000 or
    // 40100) is replaced by one item per link, the title item shows the
    // hotspot's screen tip.
    void OnUpdateOpenLink(CCmdUI* cmdUI);
    void OnUpdateLinkTitle(CCmdUI* cmdUI);
    // A link entry's status text to the frame; false for other items.
    bool OnMenuSelect(UINT item, UINT flags, HMENU menu);
    // The context menu of the mode and the hotspot's links at the screen
    // point; (-1, -1) asks for it from the keyboard.
    void OnContextMenu(POINT screen);
    // The screen tip for the frame's tool tip while the cursor is inside;
    // false when none is handed out.
    bool OnToolTipNeedText(NMHDR* header);

protected:
    // Menu 501, 502 or 503 by the number of links, its items translated and
    // the ones this window does not offer taken out; null when it cannot be
    // loaded. The caller destroys it.
    HMENU LoadContextMenu(int linkCount);
    // WM_CONTEXTMENU, WM_MENUSELECT and the tool tip's WM_NOTIFY; false for
    // any other message or one left to the default handling.
    bool OnMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // ---- Printing ------------------------------------------------------
public:
    // The scroll view's mapping for the screen; the print loop's for a page.
    using CLmScrollView::OnPrepareDC;
    // The print dialog offers the selection when zoomed in; the layout on
    // the printer gives the page count; false: no job.
    bool OnPreparePrinting(CPrintInfo* info) override;
    // The header and footer font and the job-wide placeholders.
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrepareDC(CDC* dc, CPrintInfo* info) override;
    // The page's part of the picture, clipped to the page, then the header
    // and footer.
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    // The control's frame, disabled while a job runs.
    HWND GetPrintOwner() const override;
    CString GetPrintDocumentName() const override;
    // Asks the user (abort only: tells the user the job ends).
    BOOL ConfirmMaxPrintZoom(bool abortOnly) override;

    void OnFilePageSetup();
    void OnFilePrint();
    void OnFilePrintPreview();

protected:
    // What OnPrint draws: the background, the picture and the highlights
    // straight into the printer's context.
    void DrawPrintedPicture(CDC* dc);

private:
    // CalcPrintLayout on the printer with the application's margins; the
    // print info's last page is the layout's page count.
    BOOL LayOutPrint(HDC printer, CPrintInfo* info);

    PrintPreviewSession m_preview;
};

// The picture window's commands: the modes, zooms and fits, scrolling,
// refresh, the overview, rotation, the view-context option, help, and the
// update handlers that give the toolbar and menus each command's state.
#include "view/lm_view.h"

#include "view/birds_eye.h"
#include "view/command_update.h"
#include "view/scroll_commands.h"
#include "view/view_commands.h"
#include "view/view_modes.h"

#include "cmd_ui.h"
#include "comm_lm.h"
#include "document/highlight_visitor.h"
#include "document/lm_doc_cgm.h"

namespace {

// Zoom in multiplies by this and zoom out divides by it, so 1.0 goes to 1.1 and back to 1.0, apart
// from float rounding.
constexpr float kZoomStep = 1.1f;
constexpr UINT kMaxZoomText = 11101;
constexpr char kOptionViewContext[] = "HighlightViewcontext";

// One pointer for the whole process, not one for each view: a replacement set through
// SetHelpSystem applies to every picture window.
CLmView::HelpSystem helpSystem = ::WinHelpA;

// The window's client centre, rounded as the rotation keeps it.
POINT ClientCentre(HWND window)
{
    // An odd size rounds up and an even one stays exact: a width of 101 gives 50.5 + 0.5 = 51, a
    // width of 100 gives 50.5, cut to 50.
    RECT client;
    ::GetClientRect(window, &client);
    return {static_cast<LONG>(client.left + (client.right - client.left) / 2.0 + 0.5),
            static_cast<LONG>(client.top + (client.bottom - client.top) / 2.0 + 0.5)};
}

}  // namespace

// Null puts WinHelpA back, so the pointer can be called without a test. The former function is
// returned so that the caller can restore it.
CLmView::HelpSystem CLmView::SetHelpSystem(HelpSystem system)
{
    const HelpSystem previous = helpSystem;
    helpSystem = system ? system : ::WinHelpA;
    return previous;
}

void CLmView::OnUpdateCommand(CCmdUI* ui)
{
    // The decision is made by QueryCommandUpdate from this snapshot alone. A command it doesn't
    // know leaves the item as it is.
    ViewCommandState state;
    state.mode = m_mode;
    state.fit = IsFit();
    state.fill = IsFill();
    state.birdsEyeShown = m_birdsEyeShown;
    CommandUiState answer;
    if (!QueryCommandUpdate(ui->m_nID, state, &answer))
        return;
    ui->Enable(answer.enabled);
    switch (answer.mark) {
    case CommandMark::Untouched:
        break;
    case CommandMark::Unchecked:
    case CommandMark::Checked:
        ui->SetCheck(answer.mark == CommandMark::Checked ? 1 : 0);
        break;
    case CommandMark::RadioOff:
    case CommandMark::RadioOn:
        ui->SetRadio(answer.mark == CommandMark::RadioOn);
        break;
    }
    // Fitted while panning: there is nothing to pan.
    if (answer.endPanMode)
        SetMode(kModeNavigate);
}

void CLmView::OnViewNavigate()
{
    SetMode(kModeNavigate);
}

void CLmView::OnViewMagnify()
{
    SetMode(kModeMagnify);
}

void CLmView::OnViewPan()
{
    SetMode(kModePan);
}

void CLmView::OnViewZoomInMode()
{
    SetMode(kModeZoomIn);
}

void CLmView::OnViewZoomOutMode()
{
    SetMode(kModeZoomOut);
}

void CLmView::OnViewZoomRectMode()
{
    SetMode(kModeZoomRect);
}

// Shows the part of the initial view that lies inside the picture. If the two don't overlap, or
// either is empty, it falls back to the control's mapping, and to a fit when there is no control.
void CLmView::OnHome()
{
    CLmDocCgm* doc = GetDocumentCgm();
    if (!doc)
        return;
    const RECT initial = doc->GetInitialView();
    const RECT picture = doc->GetPictureRect();
    RECT view;
    if (IntersectRect(&view, &initial, &picture)) {
        // Both rectangles are in the unturned picture, while ZoomToRect takes coordinates of the
        // turned one.
        const RECT shown = m_rotation.TransformRect(view);
        ZoomToRect(shown.left, shown.top, shown.right, shown.bottom);
        return;
    }
    CommLMCtrl* ctrl = doc->GetCtrl();
    if (!ctrl || ctrl->IsMappingFit())
        OnScaleToFit();
    else
        OnScaleToFill();
}

void CLmView::OnScaleToFit()
{
    SetZoomFit(m_sizeLogical.cx, m_sizeLogical.cy);
}

void CLmView::OnScaleToFill()
{
    SetZoomFill(m_sizeLogical.cx, m_sizeLogical.cy);
}

// The last argument of SetZoomFitSide picks the side: false fits the height, true the width.
void CLmView::OnFitHeight()
{
    SetZoomFitSide(m_sizeLogical.cx, m_sizeLogical.cy, false);
}

void CLmView::OnFitWidth()
{
    SetZoomFitSide(m_sizeLogical.cx, m_sizeLogical.cy, true);
}

void CLmView::OnOriginalSize()
{
    CLmDocCgm* doc = GetDocumentCgm();
    // Without a physical scale there is no real size to show.
    if (!doc || doc->IsMetricSizeMissing()) {
        OnScaleToFit();
        return;
    }
    m_zoom = 1.0f;
    // Automatic fitting is off only while the sizes are set, so that the zoom of 1 just stored is
    // the one in force. It is on afterwards, whatever it was before.
    m_bAutoFit = 0;
    SetScrollSizes(MM_ANISOTROPIC, m_sizeLogical);
    m_bAutoFit = 1;
}

void CLmView::OnZoomReset()
{
    if (!m_bFit)
        OnScaleToFit();
}

void CLmView::OnZoomIn()
{
    SetZoomAroundCenter(GetZoom() * kZoomStep);
}

void CLmView::OnZoomOut()
{
    SetZoomAroundCenter(GetZoom() / kZoomStep);
}

void CLmView::OnScrollCommand(UINT id)
{
    // An id that stands for no scroll command is ignored.
    UINT codes = 0;
    if (ScrollCodeOfCommand(id, &codes))
        OnScroll(codes, 0, true);
}

void CLmView::OnViewRefresh()
{
    InvalidateAll();
}

void CLmView::OnViewBirdsEye()
{
    const HWND window = m_birdsEye ? m_birdsEye->GetSafeHwnd() : nullptr;
    // Without a window the flag drops to false, so the command's check mark can't claim an
    // overview that doesn't exist.
    m_birdsEyeShown = window && !m_birdsEyeShown;
    if (!window)
        return;
    if (m_birdsEyeShown)
        ShowBirdsEye(SW_SHOWNA);
    else
        ::ShowWindow(window, SW_HIDE);
}

// Switches the overview between a child lying in the picture and a popup of its own. The window is
// made anew in the other style; the popup is activated when shown, the child is not.
void CLmView::OnViewBirdsEyeToggle()
{
    const HWND window = m_birdsEye ? m_birdsEye->GetSafeHwnd() : nullptr;
    if (!window)
        return;
    const bool child = (m_birdsEye->GetStyle() & WS_CHILD) != 0;
    if (!RemakeBirdsEye(!child))
        return;
    ShowBirdsEye(child ? SW_SHOWNORMAL : SW_SHOWNA);
    m_birdsEyeShown = true;
}

void CLmView::CreateBirdsEye()
{
    if (!m_hWnd)
        return;
    // A new picture: the window takes its size.
    if (m_birdsEye) {
        RecreateBirdsEye();
        return;
    }
    // The child overview lies over the picture: repaints of the picture
    // must leave it alone.
    ModifyStyle(0, WS_CLIPSIBLINGS);
    m_ownBirdsEye = std::make_unique<CBirdsEye>();
    m_birdsEye = m_ownBirdsEye.get();
    m_birdsEye->Create(CBirdsEye::kChildStyle, this);
    // The new overview starts hidden; OnViewBirdsEye shows it on request.
    m_birdsEyeShown = false;
}

// m_birdsEye is the overview in use and m_ownBirdsEye the one this view must delete. Setting a
// different one, or null, destroys the view's own; an overview passed in from outside stays its
// caller's property.
void CLmView::SetBirdsEye(CBirdsEye* birdsEye)
{
    m_birdsEye = birdsEye;
    if (birdsEye != m_ownBirdsEye.get())
        m_ownBirdsEye.reset();
}

void CLmView::RecreateBirdsEye()
{
    const HWND window = m_birdsEye ? m_birdsEye->GetSafeHwnd() : nullptr;
    if (!window)
        return;
    // Visibility is read from the old window before it is remade. The child or popup style is
    // carried over.
    const bool visible = ::IsWindowVisible(window) != FALSE;
    if (RemakeBirdsEye((m_birdsEye->GetStyle() & WS_CHILD) != 0) && visible)
        ShowBirdsEye(SW_SHOWNA);
}

// Needs a non-null m_birdsEye, which the callers check. If creation fails, the shown flag is
// cleared to match.
bool CLmView::RemakeBirdsEye(bool child)
{
    if (m_birdsEye->Create(child ? CBirdsEye::kChildStyle : CBirdsEye::kPopupStyle, this))
        return true;
    m_birdsEyeShown = false;
    return false;
}

void CLmView::ShowBirdsEye(int command)
{
    const HWND window = m_birdsEye->GetSafeHwnd();
    ::ShowWindow(window, command);
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
}

// Tries the device itself: a world transform needs the advanced graphics mode, and SetGraphicsMode
// returns 0 where it is refused. The former mode is put back before the context is released.
bool CLmView::SupportsRotation() const
{
    if (!m_hWnd)
        return false;
    const HDC dc = ::GetDC(m_hWnd);
    XFORM probe;
    const int previous = ::SetGraphicsMode(dc, GM_ADVANCED);
    const bool supported = previous && ::GetWorldTransform(dc, &probe);
    if (previous)
        ::SetGraphicsMode(dc, previous);
    ::ReleaseDC(m_hWnd, dc);
    return supported;
}

// Turns the picture about the point now at the window's centre. That point is converted to picture
// coordinates under the old rotation and back to device coordinates under the new one, then
// scrolled to the centre, so the order of the steps matters.
void CLmView::Rotate(int degrees)
{
    if (!SupportsRotation())
        return;
    POINT centre = ClientCentre(m_hWnd);
    CDC dc;
    dc.Attach(::GetDC(m_hWnd));
    int saved = dc.SaveDC();
    OnPrepareDC(&dc);
    m_rotation.SetWorldTransform(dc);
    dc.DPtoLP(&centre, 1);
    dc.RestoreDC(saved);
    // Turns add up modulo 360: two clockwise turns give 270 + 270 = 540, which is 180.
    m_rotationAngle = (m_rotationAngle + degrees) % 360;
    UpdateRotation();
    // Width and height change places, which is right only for quarter turns such as the 90 and 270
    // passed by the two commands.
    m_sizeLogical = {m_sizeLogical.cy, m_sizeLogical.cx};
    const int keep = m_bKeepZoomOnFit;
    // The flag is forced on for this one zoom call and then gets its former value back.
    m_bKeepZoomOnFit = 1;
    SetZoomAroundCenter(GetZoom());
    m_bKeepZoomOnFit = keep;
    // The mapping is prepared again because the zoom and the rotation have both changed since the
    // first conversion.
    saved = dc.SaveDC();
    OnPrepareDC(&dc);
    m_rotation.SetWorldTransform(dc);
    dc.LPtoDP(&centre, 1);
    dc.RestoreDC(saved);
    ::ReleaseDC(m_hWnd, dc.Detach());
    CenterOnDevicePoint(centre.x, centre.y);
    RecreateBirdsEye();
    InvalidateAll();
}

void CLmView::OnRotateClockwise()
{
    // Clockwise is 270 rather than -90, which keeps the stored angle from going negative.
    Rotate(270);
}

void CLmView::OnRotateCounterClockwise()
{
    Rotate(90);
}

void CLmView::OnToggleViewContext()
{
    CLmDocCgm* doc = GetDocumentCgm();
    CommLMCtrl* ctrl = doc ? doc->GetCtrl() : nullptr;
    if (!ctrl)
        return;
    const bool on = CLmHighlightVisitor::IsOptionOn(ctrl->GetImportOption(kOptionViewContext));
    // Capitalised: the options store and the filter read only these forms.
    ctrl->SetImportOption(kOptionViewContext, on ? "False" : "True");
}

void CLmView::OnHelpFinder()
{
    CLmDocCgm* doc = GetDocumentCgm();
    CommLMCtrl* ctrl = doc ? doc->GetCtrl() : nullptr;
    if (!ctrl)
        return;
    const CString file = ctrl->GetInstallPath() + "\\Lumeno.hlp";
    helpSystem(nullptr, file, HELP_CONTENTS, 0);
}

void CLmView::OnRedLinerCommand()
{
    RefreshToolbar();
}

BOOL CLmView::ConfirmMaxZoom()
{
    CString text;
    text.LoadString(kMaxZoomText);
    // Cancel, Esc and closing the box all return IDCANCEL and refuse the zoom.
    return ::MessageBoxA(m_hWnd, text, "Lumeno", MB_OKCANCEL) != IDCANCEL;
}

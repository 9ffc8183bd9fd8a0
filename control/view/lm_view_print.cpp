// The picture window's printing: the page setup, the print job over the
// class library's loop with a header and footer on every page, and the
// print preview in the control's frame.
#include "view/lm_view.h"

#include "view/birds_eye.h"
#include "view/control_preview_view.h"
#include "view/dlg_psd.h"
#include "view/print_header_footer.h"
#include "view/tool_frame_wnd.h"
#include "view/view_print_ids.h"

#include "document/lm_doc_cgm.h"
#include "document/pic.h"

#include "comm_lm.h"
#include "system_utils.h"

#include "document.h"
#include "print_ids.h"

namespace {

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

}  // namespace

BOOL CLmView::ConfirmMaxPrintZoom(bool abortOnly)
{
    if (abortOnly) {
        MessageBoxA(m_hWnd, LoadText(IDS_MAX_PRINT_ZOOM_ABORT), nullptr, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    return MessageBoxA(m_hWnd, LoadText(IDS_MAX_PRINT_ZOOM_ASK), nullptr, MB_OKCANCEL | MB_ICONQUESTION) != IDCANCEL;
}

// CalcPrintLayout fills the page grid and m_rectPage, which OnPrint and the header and footer use
// later. The page count is the grid's area: 3 across and 2 down give 6 pages. It is set even when
// the layout is refused, so the caller has to act on the result.
BOOL CLmView::LayOutPrint(HDC printer, CPrintInfo* info)
{
    CommLMApp* app = TheCommLMApp();
    const RECT margins = app ? app->m_margins : RECT{0, 0, 0, 0};
    CDC dc;
    dc.Attach(printer);
    int across = 1;
    int down = 1;
    const BOOL result =
        CalcPrintLayout(&dc, margins.left, margins.top, margins.right, margins.bottom, &across, &down, &m_rectPage);
    // The DC belongs to the caller. Without the detach, the local CDC's destructor would delete a
    // handle that is still in use.
    dc.Detach();
    info->SetMaxPage(static_cast<UINT>(across * down));
    return result;
}

// The layout runs twice: first on a provisional printer DC, so that the dialog opens with a page
// count, then on the DC the dialog returned, since the user may have picked another printer.
// Returning false cancels the job.
bool CLmView::OnPreparePrinting(CPrintInfo* info)
{
    PRINTDLGA& pd = info->m_pPD->m_pd;
    // A zoomed-in view prints what it shows unless the user asks for all.
    if (IsFit()) {
        pd.Flags |= PD_NOSELECTION;
        pd.Flags &= ~PD_SELECTION;
    } else {
        pd.Flags &= ~PD_NOSELECTION;
        pd.Flags |= PD_SELECTION;
    }
    if (CommLMApp* app = TheCommLMApp()) {
        pd.hDevMode = CopyGlobalMemory(app->GetDevMode());
        pd.hDevNames = CopyGlobalMemory(app->GetDevNames());
    }
    // Without a printer of the application's the default one gives the
    // dialog its page count.
    if (!pd.hDevNames)
        info->m_pPD->GetDefaults();
    if (HDC printer = info->m_pPD->CreatePrinterDC()) {
        const BOOL confirmed = LayOutPrint(printer, info);
        DeleteDC(printer);
        // The handle was just deleted. Left in place, it would pass the hDC test after the dialog
        // as a usable printer.
        pd.hDC = nullptr;
        // A refused maximum zoom ends the job before the dialog asks more.
        if (!confirmed)
            return false;
    }
    if (!DoPreparePrinting(info, m_hWnd))
        return false;
    pd.Flags |= PD_RETURNDC;
    // The loop reports a printer that cannot be opened.
    if (!pd.hDC)
        return true;
    const BOOL confirmed = LayOutPrint(pd.hDC, info);
    // The dialog's printer may have another page size: "all" is all of it.
    if (!info->m_pPD->PrintRange())
        pd.nToPage = static_cast<WORD>(info->GetMaxPage());
    info->m_nNumPreviewPages = 1;
    return confirmed != FALSE;
}

// Runs once per job. Title, address and page range are the same on each page and are expanded
// here; the current page number is handed over later by PrintHeaderFooter. A missing document or
// application gives empty texts.
void CLmView::OnBeginPrinting(CDC* dc, CPrintInfo* info)
{
    // A font left from an earlier job has to go before the one made for this DC is attached.
    m_printFont.DeleteObject();
    m_printFont.Attach(CreateHeaderFooterFont(*dc));
    CLmDocCgm* doc = GetDocumentCgm();
    const CString title = doc ? doc->GetTitle() : CString();
    const CString url = doc && doc->GetCtrl() ? doc->GetCtrl()->GetBaseUrl() : CString();
    const HeaderFooterValues values = MakeHeaderFooterValues(title, url, static_cast<int>(info->GetFromPage()),
                                                             static_cast<int>(info->GetToPage()));
    CommLMApp* app = TheCommLMApp();
    m_headerText = ExpandJobPlaceholders(app ? app->m_header : CString(), values);
    m_footerText = ExpandJobPlaceholders(app ? app->m_footer : CString(), values);
}

// A null info means drawing outside a print job. For a job, the page state is copied into
// PrintPageInfo and the continue flag is copied back, because through it the base class can end
// the loop.
void CLmView::OnPrepareDC(CDC* dc, CPrintInfo* info)
{
    if (!info) {
        CLmScrollView::OnPrepareDC(dc);
        return;
    }
    PrintPageInfo page;
    page.currentPage = info->m_nCurPage;
    page.selectionOnly = info->m_pPD->PrintSelection();
    page.continuePrinting = info->m_bContinuePrinting;
    CLmScrollView::OnPrepareDC(dc, &page);
    info->m_bContinuePrinting = page.continuePrinting;
}

void CLmView::DrawPrintedPicture(CDC* dc)
{
    FillBackground(dc);
    DrawPicture(dc);
    DrawOverlay(dc);
}

// m_rectPage is in device units and is converted first, because clipping and m_rectVisible work in
// logical ones. The RECT is passed as two points, top left and bottom right.
void CLmView::OnPrint(CDC* dc, CPrintInfo* info)
{
    RECT area = m_rectPage;
    dc->DPtoLP(reinterpret_cast<POINT*>(&area), 2);
    if (info->m_pPD->PrintSelection())
        IntersectRect(&area, &area, &m_rectVisible);
    dc->IntersectClipRect(area);
    DrawPrintedPicture(dc);
    // The picture's clip would cut off a header or footer lying outside the picture area, so it is
    // lifted before they are drawn.
    SelectClipRgn(*dc, nullptr);
    PrintHeaderFooter(dc, info);
}

void CLmView::PrintHeaderFooter(CDC* dc, CPrintInfo* info)
{
    ::PrintHeaderFooter(*dc, static_cast<HFONT>(m_printFont.GetSafeHandle()), m_rectPage, m_headerText, m_footerText,
                        static_cast<int>(info->m_nCurPage));
}

void CLmView::OnEndPrinting(CDC*, CPrintInfo*)
{
    m_printFont.DeleteObject();
}

HWND CLmView::GetPrintOwner() const
{
    return GetParent(m_hWnd);
}

CString CLmView::GetPrintDocumentName() const
{
    if (CDocument* doc = GetDocument())
        return doc->GetTitle();
    char caption[256] = "";
    GetWindowTextA(GetParent(m_hWnd), caption, sizeof caption);
    return caption;
}

// Undoes OnFilePrintPreview: the window hidden for the preview returns if m_birdsEyeShown still
// asks for it, and SW_SHOWNA shows it without activating it.
void CLmView::EndPrintPreview(CDC* dc, CPrintInfo* info, POINT point, CPreviewView* preview)
{
    CPreviewTarget::EndPrintPreview(dc, info, point, preview);
    if (m_birdsEye && m_birdsEyeShown)
        ShowWindow(m_birdsEye->m_hWnd, SW_SHOWNA);
    m_preview.End();
}

void CLmView::OnFilePageSetup()
{
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
    CommLMApp* app = TheCommLMApp();
    if (!app)
        return;
    PageSetupValues values;
    values.margins = app->m_margins;
    values.header = app->m_header;
    values.footer = app->m_footer;
    values.devMode = CopyGlobalMemory(app->GetDevMode());
    values.devNames = CopyGlobalMemory(app->GetDevNames());
    values.fitPages = m_bFitPages != 0;
    values.printScale = m_printScale;
    values.pagesAcross = m_pagesAcross;
    values.pagesDown = m_pagesDown;
    values.hAlign = m_hAlign;
    values.vAlign = m_vAlign;
    // On cancel the two global blocks are still held here and are freed; on success SetDevMode and
    // SetDevNames receive them, so they must not be freed as well.
    if (!RunPageSetup(m_hWnd, values)) {
        if (values.devMode)
            GlobalFree(values.devMode);
        if (values.devNames)
            GlobalFree(values.devNames);
        return;
    }
    app->m_margins = values.margins;
    app->m_header = values.header;
    app->m_footer = values.footer;
    app->SetDevMode(values.devMode);
    app->SetDevNames(values.devNames);
    m_pagesAcross = values.pagesAcross;
    m_pagesDown = values.pagesDown;
    m_printScale = values.printScale;
    m_bFitPages = values.fitPages ? 1 : 0;
    // The control gets both alignments in one word, vertical in the high byte: vertical 1 and
    // horizontal 2 become 0x0102. An unchanged alignment skips the redraw.
    if (values.hAlign != m_hAlign || values.vAlign != m_vAlign) {
        m_hAlign = values.hAlign;
        m_vAlign = values.vAlign;
        CLmDocCgm* doc = GetDocumentCgm();
        if (doc && doc->GetCtrl())
            doc->GetCtrl()->SetAlignment(static_cast<WORD>((m_vAlign << 8) | (m_hAlign & 0xFF)));
        InvalidateAll();
    }
}

void CLmView::OnFilePrint()
{
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
    CPrintInfo info;
    RunPrintJob(*this, info);
}

void CLmView::OnFilePrintPreview()
{
    auto* frame = dynamic_cast<CToolFrameWnd*>(CWnd::FromHandlePermanent(GetParent(m_hWnd)));
    // One preview at a time, in the control's own frame.
    if (!frame || frame->IsPreviewMode())
        return;
    InvalidateRect(m_hWnd, nullptr, TRUE);
    UpdateWindow(m_hWnd);
    const bool overview = m_birdsEye && IsWindowVisible(m_birdsEye->m_hWnd);
    if (overview)
        ShowWindow(m_birdsEye->m_hWnd, SW_HIDE);
    // Start has to be the left operand: with the test turned round, && would skip it whenever no
    // window had been hidden.
    if (!m_preview.Start(frame, this) && overview)
        ShowWindow(m_birdsEye->m_hWnd, SW_SHOWNA);
}

/*
 * Runs a print job on the calling thread: RunPrintJob prepares the target, starts the document
 * through the spooler, prints the pages in a loop and then ends or aborts the document. Cancel
 * travels through a thread-local flag: the status dialog's procedure sets it, AbortProc pumps the
 * messages that let this happen, and the loop asks AbortProc after each page. Once the owner is
 * disabled, each way out passes through EndJob, which enables it again.
 */
#include "print_loop.h"

#include "print_ids.h"
#include "resource_module.h"

namespace {

// One job per thread: the status dialog and whether its Cancel was pressed.
thread_local HWND t_statusDialog = nullptr;
thread_local bool t_userAbort = false;

INT_PTR CALLBACK StatusDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL) {
            // Nothing is torn down here: the flag makes AbortProc answer FALSE, and RunPrintJob
            // then ends the job and destroys the dialog.
            t_userAbort = true;
            EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Lets the status dialog and the rest of the thread's windows run between
// pages; FALSE once the user cancelled or the thread is asked to quit.
BOOL CALLBACK AbortProc(HDC, int)
{
    MSG msg;
    while (!t_userAbort && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The quit message has left the queue, so it is posted again for the thread's own message
        // loop; the job itself ends as cancelled.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            t_userAbort = true;
            break;
        }
        if (!t_statusDialog || !IsDialogMessageA(t_statusDialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return !t_userAbort;
}

void ShowMessage(HWND owner, UINT id)
{
    CString text;
    text.LoadString(id);
    MessageBoxA(owner, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void SetStatusText(int id, const CString& text)
{
    if (t_statusDialog)
        SetDlgItemTextA(t_statusDialog, id, text);
}

// The status dialog over the owner, with the job's names.
void OpenStatusDialog(HWND owner, const CString& documentName, CPrintInfo& info)
{
    // Must come before the return below: a flag left by a cancelled job would cancel this one as
    // well.
    t_userAbort = false;
    t_statusDialog = CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(AFX_IDD_PRINTDLG), owner,
                                        StatusDialogProc, 0);
    // Without the dialog the job still runs, with no page display and no Cancel.
    if (!t_statusDialog)
        return;
    SetStatusText(AFX_IDC_PRINT_DOCNAME, documentName);
    SetStatusText(AFX_IDC_PRINT_PRINTERNAME, info.m_pPD->GetDeviceName());
    CString where;
    if (!info.m_strOutputFile.IsEmpty())
        AfxFormatString1(where, AFX_IDS_PRINTTOFILE, info.m_strOutputFile);
    else
        AfxFormatString1(where, AFX_IDS_PRINTONPORT, info.m_pPD->GetPortName());
    SetStatusText(AFX_IDC_PRINT_PORTNAME, where);
    ShowWindow(t_statusDialog, SW_SHOW);
    UpdateWindow(t_statusDialog);
}

void CloseStatusDialog()
{
    if (t_statusDialog)
        DestroyWindow(t_statusDialog);
    t_statusDialog = nullptr;
}

// Restores what the job changed, whichever way it ends.
void EndJob(CPrintTarget& target, CDC& dc, CPrintInfo& info, HWND owner)
{
    // The owner is enabled before the dialog is destroyed; otherwise Windows would pass over the
    // disabled owner and activate some other window.
    if (owner)
        EnableWindow(owner, TRUE);
    target.OnEndPrinting(&dc, &info);
    CloseStatusDialog();
    dc.Detach();
}

}  // namespace

void CPrintTarget::OnBeginPrinting(CDC*, CPrintInfo*) {}

void CPrintTarget::OnPrepareDC(CDC*, CPrintInfo* info)
{
    // 0xFFFF means no page count. Page 1 passes; at page 2 the flag goes false and the loop stops
    // before StartPage, so one page is printed.
    if (info && info->GetMaxPage() == 0xFFFF && info->m_nCurPage != 1)
        info->m_bContinuePrinting = false;
}

void CPrintTarget::OnEndPrinting(CDC*, CPrintInfo*) {}

HWND PrintStatusDialog()
{
    return t_statusDialog;
}

CString PrintJobName(const CString& name)
{
    return name.GetLength() > 31 ? name.Left(31) : name;
}

PrintResult RunPrintJob(CPrintTarget& target, CPrintInfo& info)
{
    HWND owner = target.GetPrintOwner();
    if (!target.OnPreparePrinting(&info))
        return PrintResult::NotPrepared;
    if (!info.m_pPD->m_pd.hDC) {
        ShowMessage(owner, AFX_IDP_FAILED_TO_START_PRINT);
        return PrintResult::FailedToStart;
    }

    const CString documentName = PrintJobName(target.GetPrintDocumentName());
    DOCINFOA document = {};
    document.cbSize = sizeof document;
    document.lpszDocName = documentName;
    document.lpszOutput = info.m_strOutputFile.IsEmpty() ? nullptr : static_cast<const char*>(info.m_strOutputFile);

    CDC dc;
    dc.Attach(info.m_pPD->m_pd.hDC);
    SetAbortProc(dc, AbortProc);
    target.OnBeginPrinting(&dc, &info);
    if (owner)
        EnableWindow(owner, FALSE);
    OpenStatusDialog(owner, documentName, info);

    CPrintSpooler& spooler = *info.m_spooler;
    if (spooler.StartDoc(dc, &document) <= 0) {
        // EndJob comes before the message, so the owner is enabled and the status dialog gone when
        // it appears.
        EndJob(target, dc, info, owner);
        ShowMessage(owner, AFX_IDP_FAILED_TO_START_PRINT);
        return PrintResult::FailedToStart;
    }

    UINT from = info.GetFromPage();
    UINT to = info.GetToPage();
    const UINT low = info.GetMinPage();
    const UINT high = info.GetMaxPage();
    // Both ends are clamped to the target's range: with pages 1 to 5, a request for 3 to 9 becomes
    // 3 to 5, and 8 to 2 becomes 5 to 2, printed as 5, 4, 3, 2.
    from = from < low ? low : (from > high ? high : from);
    to = to < low ? low : (to > high ? high : to);
    const int step = from <= to ? 1 : -1;

    bool failed = false;
    bool paged = false;
    CString pageFormat;
    pageFormat.LoadString(AFX_IDS_PRINTPAGENUM);
    // The end is tested after printing, so the last page is included. A step of -1 works on the
    // unsigned page by wrapping: 5 plus 0xFFFFFFFF is 4.
    for (UINT page = from;; page += step) {
        info.m_nCurPage = page;
        target.OnPrepareDC(&dc, &info);
        if (!info.m_bContinuePrinting)
            break;
        CString pageText;
        pageText.Format(pageFormat, page);
        SetStatusText(AFX_IDC_PRINT_PAGENUM, pageText);
        // The printable area in pixels becomes logical units under the mapping in force after the
        // first OnPrepareDC; DPtoLP takes the rectangle as two corner points.
        info.m_rectDraw = {0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
        DPtoLP(dc, reinterpret_cast<POINT*>(&info.m_rectDraw), 2);
        if (spooler.StartPage(dc) <= 0) {
            failed = true;
            break;
        }
        paged = true;
        target.OnPrepareDC(&dc, &info);
        target.OnPrint(&dc, &info);
        // Calling AbortProc directly pumps messages and notices a Cancel. That sets failed too,
        // but cancelled is tested first when the result is chosen.
        if (spooler.EndPage(dc) <= 0 || !AbortProc(dc, 0)) {
            failed = true;
            break;
        }
        if (page == to)
            break;
    }

    const bool cancelled = t_userAbort;
    // Ended by the target before its first page: no empty document is sent.
    const bool ended = !paged && !failed && !cancelled;
    // A target that stops after at least one page has paged set, so its pages go on to EndDoc.
    if (failed || cancelled || ended)
        spooler.AbortDoc(dc);
    else if (spooler.EndDoc(dc) <= 0)
        failed = true;
    EndJob(target, dc, info, owner);
    if (cancelled)
        return PrintResult::Cancelled;
    if (ended)
        return PrintResult::Ended;
    if (failed) {
        ShowMessage(owner, AFX_IDP_COMMAND_FAILURE);
        return PrintResult::Failed;
    }
    return PrintResult::Printed;
}

/*
 * Adds printing, a page-count button, page text and Esc handling to the preview pane, and starts
 * and owns a preview. PrintPreviewSession::Start makes the state and passes it through
 * StartControlPreview to DoPrintPreview with a new pane. The pane reads that state while it lives,
 * so the session has to keep it until the preview has ended.
 */
#include "view/control_preview_view.h"

#include "print_ids.h"

#include <commctrl.h>

#include <cstdio>

void CControlPreviewView::OnPreviewPrint()
{
    // Fetched before the close, because the way to the frame leads through the pane's own state.
    HWND frame = m_pPreviewState->frame->GetPreviewFrameWindow();
    // The pane is gone after the close: nothing of it is used below.
    OnPreviewClose();
    SendMessageA(frame, WM_COMMAND, ID_FILE_PRINT, 0);
}

void CControlPreviewView::UpdateToolBar()
{
    CPreviewView::UpdateToolBar();
    HWND bar = m_pPreviewState ? m_pPreviewState->toolBar : nullptr;
    if (!bar || !m_pPreviewInfo)
        return;
    const bool two = m_nPages > 1;
    SendMessageA(bar, TB_CHECKBUTTON, AFX_ID_PREVIEW_NUMPAGE, two);
    // When two pages show, the button stays enabled even if the maximum is 1, so the user can go
    // back to one page.
    SendMessageA(bar, TB_ENABLEBUTTON, AFX_ID_PREVIEW_NUMPAGE, m_pPreviewInfo->GetMaxPage() > 1 || two);
}

// With "Page %u\nPages %u-%u\n", page 3 and 2 pages give "Pages 3-4", while page 3 and 1 page give
// "Page 3". Without a second line, the text for two pages is empty.
CString FormatPreviewPageNumber(const CString& description, UINT page, UINT pages)
{
    const int firstEnd = description.Find('\n');
    CString line = description.Left(firstEnd < 0 ? description.GetLength() : firstEnd);
    if (pages != 1) {
        line = firstEnd < 0 ? CString() : description.Mid(firstEnd + 1);
        const int secondEnd = line.Find('\n');
        if (secondEnd >= 0)
            line = line.Left(secondEnd);
    }
    // The description is a resource text; only %u conversions are honoured.
    CString safe;
    int conversions = 0;
    for (int i = 0; i < line.GetLength(); ++i) {
        const char ch = line.GetAt(i);
        if (ch != '%') {
            safe += ch;
            continue;
        }
        // Two numbers are passed to snprintf, so at most two conversions may stay. "50% of %u"
        // becomes "50%% of %u", and a third %u is doubled too and shows as plain text.
        if (i + 1 < line.GetLength() && line.GetAt(i + 1) == 'u' && conversions < 2) {
            safe += "%u";
            ++conversions;
        } else {
            safe += "%%";
            continue;
        }
        ++i;
    }
    char text[81];
    std::snprintf(text, sizeof text, safe, page, page + pages - 1);
    return text;
}

void CControlPreviewView::OnDisplayPageNumber(UINT page, UINT pages)
{
    if (!m_hWnd)
        return;
    const CString text = FormatPreviewPageNumber(m_pPreviewInfo->m_strPageDesc, page, pages);
    SendMessageA(GetParent(m_hWnd), WM_SETMESSAGESTRING, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(text)));
}

LRESULT CControlPreviewView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both need the target's print info, as the base's commands do.
    if (!m_pPreviewInfo)
        return CPreviewView::WindowProc(message, wParam, lParam);
    if (message == WM_COMMAND && LOWORD(wParam) == AFX_ID_PREVIEW_PRINT) {
        OnPreviewPrint();
        return 0;
    }
    if (message == WM_SYSKEYDOWN && wParam == VK_ESCAPE) {
        OnPreviewClose();
        return 0;
    }
    return CPreviewView::WindowProc(message, wParam, lParam);
}

bool StartControlPreview(CPrintPreviewState* state, CPreviewFrame* frame, CPreviewTarget* view)
{
    if (DoPrintPreview(state, frame, view, new CControlPreviewView))
        return true;
    CString text;
    text.LoadString(AFX_IDP_COMMAND_FAILURE);
    // The frame may have no valid window at this point; the message then appears without an owner.
    HWND owner = frame->GetPreviewFrameWindow();
    MessageBoxA(IsWindow(owner) ? owner : nullptr, text, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
}

PrintPreviewSession::~PrintPreviewSession()
{
    // The pane is destroyed in the destructor's body, while m_state is still alive; members go
    // only afterwards.
    if (m_state && m_state->previewView)
        m_state->previewView->DestroyWindow();
}

bool PrintPreviewSession::Start(CPreviewFrame* frame, CPreviewTarget* view)
{
    m_state = std::make_unique<CPrintPreviewState>();
    // A preview the view refuses ends inside the call, which frees the state.
    if (StartControlPreview(m_state.get(), frame, view))
        return true;
    m_state.reset();
    return false;
}

/*
 * Runs a translation under a modal progress dialog or a hidden window and hands its result back to
 * the import. In the modal case the first paint posts a start message, and the translation then
 * runs inside the dialog procedure. While it runs, ProgressStep turns the stream position into a
 * percentage, tells the host and the window, and dispatches one waiting message so that a cancel
 * can be recorded. These parts share g_progress, and the percentage stays 0 until MeasureCGMFile
 * has found a size. A separate tally counts errors by code for the trace and the summary dialog.
 */
#include "filter/progress.h"

#include <commctrl.h>
#include <io.h>
#include <winternl.h>

#include <cstdio>
#include <cstring>

#include "filter/dialog_util.h"
#include "filter/host_callbacks.h"
#include "filter/imp_trace.h"
#include "filter/import_options.h"
#include "filter/registry_store.h"
#include "filter/resource_ids.h"
#include "filter/translation.h"

ProgressState g_progress = {};
TranslationRecord g_translation = {};

namespace {
struct FilterErrorTally {
    int32_t code;
    int32_t count;
};
constexpr int KeptErrorCodes = 32;

// The first distinct entries of codes are in use, in the order the codes first came. The total
// equals the sum of their counts plus others.
struct FilterErrorState {
    int32_t total;
    int32_t distinct;
    FilterErrorTally codes[KeptErrorCodes];
    // Counts reports, not codes: a 33rd code reported three times adds 3 here.
    int32_t others;
};
FilterErrorState g_filterErrors = {};

bool showsProgress(const ImportOptions& options)
{
    return options.Display == DisplayAll || options.Display == DisplayProgress;
}

int32_t translationResult(int32_t result) { return result == ImportCancelCode ? FilterCancelled : result; }

const char* cgmPath() { return g_translation.cgmPath ? g_translation.cgmPath : ""; }

// A string that is missing or empty leaves out as an empty text, so callers can use the buffer
// without a check; size must be at least 1.
void loadText(UINT id, char* out, int size)
{
    if (LoadStringA(FilterModule(), id, out, size) <= 0)
        out[0] = '\0';
}

void initProgressDialog(HWND dialog)
{
    g_progress.window = dialog;
    g_progress.useCommonBar = true;
    g_progress.startState = 0;
    if (!showsProgress(*CurrentOptions()))
        ShowWindow(dialog, SW_HIDE);

    char shown[ShownPathLimit + 16];
    ShortenPathName(cgmPath(), shown, ShownPathLimit, sizeof shown);
    SetDlgItemTextA(dialog, IDC_CGM_NAME, shown);

    g_progress.percent = 0;
    g_progress.fileSize = 0;
    g_progress.paintedEdge = 1;
    // Lies outside 0 to 100, so the first PaintProgressBar call with 0 is not taken for a repeat
    // and does draw the empty bar.
    g_progress.lastPainted = 200;
    SetDlgItemTextA(dialog, IDC_VERSION, FilterVersionText());

    char copyRight[256];
    ReadOptionValue("CopyRight", "On", copyRight, sizeof copyRight);
    // The comparison is exact: only "On", which is also the default, fills in the two notice
    // lines.
    if (std::strcmp(copyRight, "On") == 0) {
        char line[257];
        loadText(IDS_NOTICE_1, line, sizeof line);
        SetDlgItemTextA(dialog, IDC_NOTICE_1, line);
        loadText(IDS_NOTICE_2, line, sizeof line);
        SetDlgItemTextA(dialog, IDC_NOTICE_2, line);
    }

    HWND place = GetDlgItem(dialog, IDC_BAR_PLACE);
    ShowWindow(place, SW_HIDE);
    RECT placeRect = {0, 0, 0, 0};
    RECT dialogRect = {0, 0, 0, 0};
    GetClientRect(place, &placeRect);
    GetClientRect(dialog, &dialogRect);
    int height = placeRect.bottom - placeRect.top;
    // The client rectangle starts at 0, 0, so its right edge is its width. A place 200 wide and 16
    // high in a dialog 300 wide moves to (300 - 200) / 2 = 50 across and 16 * 5 / 4 = 20 down, in
    // the dialog's own coordinates.
    OffsetRect(&placeRect, (dialogRect.right - placeRect.right) / 2, height * 5 / 4);
    if (CreateProgressBar(dialog, 100, placeRect, FilterModule())) {
        const OSVERSIONINFOA& version = FilterWindowsVersion();
        if (version.dwMajorVersion == 3 || version.dwMinorVersion >= 50)
            ShowWindow(GetDlgItem(dialog, IDC_BAR_FRAME), SW_SHOWNA);
    } else {
        // Without the common control, the hidden static is shown again and painted by hand; this
        // flag sends the later percentage messages down the same way.
        g_progress.useCommonBar = false;
        ShowWindow(place, SW_SHOWNA);
        PaintProgressBar(place, 0);
    }
    CenterDialog(dialog);
}
}

// Leaves the window, the bar and startState alone, as the progress dialog sets those up when it
// opens. With lastReported at 0, a step that still computes 0 percent reports nothing.
void ResetImportProgress()
{
    g_progress.pendingCancel = 0;
    g_progress.percent = 0;
    g_progress.lastReported = 0;
    g_progress.fileSize = 0;
    ResetFilterErrors();
}

const char* FilterVersionText()
{
    static char text[51];
    static bool loaded = false;
    // Only a text that was found ends the loading; after a failure the next call tries again.
    if (!loaded) {
        loadText(IDS_VERSION, text, sizeof text);
        loaded = text[0] != '\0';
    }
    return text;
}

extern "C" INT_PTR WINAPI ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    TraceText("Entering ProgressProc \n");
    switch (message) {
    case WM_INITDIALOG:
        initProgressDialog(dialog);
        return TRUE;
    case WM_PAINT:
        // The start is posted rather than run here, so this paint can finish before the long
        // translation begins. The state change keeps later paints from posting again, and FALSE
        // leaves the painting itself to the dialog manager.
        if (g_progress.startState == 0) {
            g_progress.startState = 1;
            PostMessageA(dialog, ProgressStartMessage, 0, 0);
        }
        return FALSE;
    case ProgressStartMessage:
        // Once per dialog, whatever else posts this message.
        if (g_progress.startState == 1) {
            // Set before the translation runs, because ProgressStep dispatches messages from
            // inside it and another start message must not begin a nested one. EndDialog then
            // passes the result to the DialogBoxParamA call in RunTranslationDialog.
            g_progress.startState = 2;
            EndDialog(dialog, translationResult(DoCGMTrans(&g_translation)));
        }
        break;
    case ProgressPercentMessage:
        if (g_progress.useCommonBar) {
            StepProgressBar(static_cast<int>(wParam));
        } else {
            HWND place = GetDlgItem(dialog, IDC_BAR_PLACE);
            PaintProgressBar(place, static_cast<int>(wParam));
            // No erase: the frame static repaints only its frame.
            InvalidateRect(place, nullptr, FALSE);
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDOK && LOWORD(wParam) != IDCANCEL)
            return FALSE;
        // The button only records the wish to cancel. The dialog stays open until DoCGMTrans
        // returns to the start message's handler.
        g_progress.pendingCancel = ImportCancelCode;
        break;
    case WM_DESTROY:
        DestroyProgressBar();
        EndDialog(dialog, 0);
        // A different window registered in the meantime, such as the hidden dialog, keeps its
        // place.
        if (g_progress.window == dialog)
            g_progress.window = nullptr;
        return TRUE;
    default:
        return FALSE;
    }
    TraceText("Leaving ProgressProc\n");
    return TRUE;
}

namespace {
// The hidden dialog of the unattended imports is kept for the later imports
// of its thread: creating one is most of an import's fixed cost. A window
// serves only the thread that made it.
struct KeptHiddenDialog {
    HWND window;
    DWORD thread;
    bool serving;   // inside an import: between imports it keeps quiet
};
KeptHiddenDialog g_hidden;

// The kept window is reused only by the thread that made it, and only while it exists: it may have
// been destroyed since, for example along with its owner.
HWND keptHiddenDialog()
{
    if (g_hidden.window && g_hidden.thread == GetCurrentThreadId() && IsWindow(g_hidden.window))
        return g_hidden.window;
    return nullptr;
}
}

// Acts on WM_INITDIALOG alone, so it matters when the window is created. For a reused window
// RunTranslationDialog has to set g_progress.window itself.
INT_PTR CALLBACK HiddenProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (!g_hidden.serving)
        return FALSE;
    TraceText("Entering HiddenProc \n");
    if (message != WM_INITDIALOG)
        return FALSE;
    g_progress.window = dialog;
    ShowWindow(dialog, SW_HIDE);
    return TRUE;
}

namespace {
HWND dialogParent()
{
    HWND parent = GetActiveWindow();
    return parent ? parent : GetDesktopWindow();
}

// A shared system cursor: loaded once, it stays valid for the process, and
// loading it asks the display server each time.
HCURSOR waitCursor()
{
    static HCURSOR cursor = LoadCursor(nullptr, IDC_WAIT);
    return cursor;
}
}

int32_t RunTranslationDialog()
{
    if (showsProgress(*CurrentOptions())) {
        INT_PTR result =
            DialogBoxParamA(FilterModule(), MAKEINTRESOURCEA(IDD_PROGRESS), dialogParent(), ProgressProc, 0);
        g_progress.window = nullptr;
        // DialogBoxParamA answers -1 when it cannot create the dialog; other values are what the
        // procedure gave to EndDialog.
        return result == -1 ? FilterNoMemory : static_cast<int32_t>(result);
    }
    HCURSOR previous = SetCursor(waitCursor());
    HWND hidden = keptHiddenDialog();
    if (!hidden) {
        // Lets go of a window kept for another thread before its record is overwritten. Releasing
        // may clear the whole record, so serving is set only afterwards, and it must be set before
        // the creation, or HiddenProc would ignore WM_INITDIALOG.
        ReleaseHiddenDialog();
        g_hidden.serving = true;
        hidden = CreateDialogParamA(FilterModule(), MAKEINTRESOURCEA(IDD_HIDDEN), dialogParent(), HiddenProc, 0);
        if (!hidden) {
            // Without it the progress step would address no window at all.
            g_hidden.serving = false;
            SetCursor(previous);
            TraceText("Hidden dialog cannot be created\n");
            return FilterNoMemory;
        }
        g_hidden.window = hidden;
        g_hidden.thread = GetCurrentThreadId();
    }
    // Needed for a reused window, whose flag was cleared when the previous import ended.
    g_hidden.serving = true;
    g_progress.window = hidden;
    int32_t result = translationResult(DoCGMTrans(&g_translation));
    g_progress.window = nullptr;
    g_hidden.serving = false;
    SetCursor(previous);
    return result;
}

void ReleaseHiddenDialog()
{
    if (!g_hidden.window || !IsWindow(g_hidden.window))
        return;
    // DestroyWindow works only from the thread that created the window.
    if (g_hidden.thread == GetCurrentThreadId())
        DestroyWindow(g_hidden.window);
    else
        // Another thread's window outlives the library: it must not call
        // back into unloaded code.
        SetWindowLongPtrA(g_hidden.window, DWLP_DLGPROC, 0);
    g_hidden = {};
}

namespace {
// The stream's position, asked for every primitive. With nothing buffered,
// as after the reader's whole-buffer reads, it is the file's own position:
// one system call, where _ftelli64 (through SetFilePointerEx) makes two.
int64_t streamPosition(FILE* stream)
{
    if (stream->_cnt == 0) {
        IO_STATUS_BLOCK status;
        FILE_POSITION_INFORMATION position;
        auto file = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
        if (file != INVALID_HANDLE_VALUE &&
            NtQueryInformationFile(file, &status, &position, sizeof position, FilePositionInformation) >= 0)
            return position.CurrentByteOffset.QuadPart;
    }
    // Also taken when the query fails. With bytes still buffered the file's own position is ahead
    // of the reader's, and _ftelli64 allows for that.
    return _ftelli64(stream);
}
}

// Leaves the size at 0 when there is no stream or the end cannot be found, which makes
// ProgressStep stay at 0 percent. An open stream is put back to its start in either case.
void MeasureCGMFile()
{
    g_progress.fileSize = 0;
    FILE* stream = g_translation.stream;
    if (!stream)
        return;
    if (_fseeki64(stream, 0, SEEK_END) == 0) {
        int64_t size = _ftelli64(stream);
        g_progress.fileSize = size > 0 ? size : 0;
    }
    _fseeki64(stream, 0, SEEK_SET);
}

int32_t ProgressStep()
{
    if (g_progress.fileSize <= 0 || !g_translation.stream) {
        g_progress.percent = 0;
        return 0;
    }
    int64_t position = streamPosition(g_translation.stream);
    // For example, 1500 bytes into a file of 4000 gives 37. A failed or zero position counts as 0,
    // and the next line holds the result to 100.
    int64_t percent = position > 0 ? position * 100 / g_progress.fileSize : 0;
    g_progress.percent = static_cast<uint16_t>(percent > 100 ? 100 : percent);
    // Called for every primitive, this mostly ends here: the host and the window hear of a
    // percentage only when it changes.
    if (g_progress.percent == g_progress.lastReported)
        return 0;
    g_progress.lastReported = g_progress.percent;

    int32_t value = g_progress.percent;
    // The host is asked under every Display setting, and a nonzero answer cancels just as the
    // dialog's button does.
    if (CixFire(1, &value, nullptr, nullptr) != 0)
        g_progress.pendingCancel = ImportCancelCode;

    HWND window = g_progress.window;
    if (showsProgress(*CurrentOptions()) && window && IsWindow(window)) {
        SendMessageA(window, ProgressPercentMessage, g_progress.percent, 0);
        // One message of the progress window, so Cancel and painting work.
        MSG msg;
        // The window filter also takes messages of the dialog's child controls, so a click on the
        // button arrives. IsDialogMessageA handles keyboard navigation, and what it has processed
        // must not be dispatched a second time.
        if (PeekMessageA(&msg, window, 0, 0, PM_REMOVE) && !IsDialogMessageA(window, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return 0;
}

// Replaces any earlier bar, so at most one is held. Returns 1, or 0 when the control cannot be
// created, which makes the dialog fall back to its own painting.
int CreateProgressBar(HWND parent, int maximum, const RECT& rectangle, HINSTANCE instance)
{
    DestroyProgressBar();
    INITCOMMONCONTROLSEX classes = {sizeof classes, ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&classes);
    g_progress.bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, rectangle.left, rectangle.top,
                                     rectangle.right - rectangle.left, rectangle.bottom - rectangle.top, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROGRESS_BAR)), instance,
                                     nullptr);
    if (!g_progress.bar)
        return 0;
    SendMessageA(g_progress.bar, PBM_SETRANGE, 0, MAKELPARAM(0, maximum));
    SendMessageA(g_progress.bar, PBM_SETPOS, 0, 0);
    g_progress.barPosition = 0;
    return 1;
}

int StepProgressBar(int percentage)
{
    if (!g_progress.bar) {
        FilterMessageBox(nullptr, "Progress Bar update error", nullptr, MB_OK);
        return -1;
    }
    // PBM_DELTAPOS moves by a difference, so barPosition remembers where the bar stands: going
    // from 30 to 37 sends 7.
    SendMessageA(g_progress.bar, PBM_DELTAPOS, static_cast<WPARAM>(percentage - g_progress.barPosition), 0);
    g_progress.barPosition = percentage;
    return 0;
}

void DestroyProgressBar()
{
    // The bar may already have gone with its parent, so the handle is tested first. Calling this
    // without a bar is harmless.
    if (g_progress.bar && IsWindow(g_progress.bar))
        DestroyWindow(g_progress.bar);
    g_progress.bar = nullptr;
    g_progress.barPosition = 0;
}

void PaintProgressBar(HWND frame, int percentage)
{
    if (percentage == g_progress.lastPainted || !frame)
        return;
    HDC dc = GetDC(frame);
    if (!dc)
        return;
    RECT client;
    GetClientRect(frame, &client);
    // Zero draws the outlined empty box and puts the edge just inside its left border; other
    // values only add to the fill.
    if (percentage == 0) {
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
        Rectangle(dc, client.left, client.top, client.right, client.bottom);
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        g_progress.paintedEdge = 1;
    } else {
        // In a client area 202 wide, 50 percent gives 1 + 201 * 50 / 100 = 101. Only the strip
        // from the previous edge is filled, which avoids repainting the whole bar.
        int x = (client.left + 1) + (client.right - client.left - 1) * percentage / 100;
        HBRUSH fill = CreateSolidBrush(PALETTERGB(0, 0, 255));
        HGDIOBJ pen = SelectObject(dc, GetStockObject(NULL_PEN));
        HGDIOBJ brush = SelectObject(dc, fill);
        Rectangle(dc, g_progress.paintedEdge, client.top + 1, x + 1, client.bottom);
        // The old objects go back first, since a brush still selected into a device context cannot
        // be deleted.
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        DeleteObject(fill);
        g_progress.paintedEdge = x;
    }
    g_progress.lastPainted = percentage;
    ReleaseDC(frame, dc);
}

// --- Errors ----------------------------------------------------------------

void CountFilterError(int32_t, int32_t code)
{
    if (code == 0)
        return;
    ++g_filterErrors.total;
    for (int i = 0; i < g_filterErrors.distinct; ++i)
        if (g_filterErrors.codes[i].code == code) {
            ++g_filterErrors.codes[i].count;
            return;
        }
    // Once 32 codes are kept, a new one is counted without its number; the codes already kept go
    // on counting as before.
    if (g_filterErrors.distinct < KeptErrorCodes)
        g_filterErrors.codes[g_filterErrors.distinct++] = {code, 1};
    else
        ++g_filterErrors.others;
}

int32_t FilterErrorCount() { return g_filterErrors.total; }

int32_t FilterErrorCountOf(int32_t code)
{
    for (int i = 0; i < g_filterErrors.distinct; ++i)
        if (g_filterErrors.codes[i].code == code)
            return g_filterErrors.codes[i].count;
    // Also the answer for a code that was counted only among the others.
    return 0;
}

int32_t FilterErrorCountOfOthers() { return g_filterErrors.others; }

void ResetFilterErrors() { g_filterErrors = {}; }

void TraceFilterErrors()
{
    for (int i = 0; i < g_filterErrors.distinct; ++i)
        TraceFormat("Filter error %d: %d\n", g_filterErrors.codes[i].code, g_filterErrors.codes[i].count);
    if (g_filterErrors.others)
        TraceFormat("Filter errors of further codes: %d\n", g_filterErrors.others);
}

bool ErrorSummaryWanted()
{
    const ImportOptions& options = *CurrentOptions();
    // Errors alone are not enough: ShowErrors must be 1, and the progress-only display suppresses
    // the summary even then.
    return FilterErrorCount() > 0 && options.Display != DisplayProgress && options.ShowErrors == 1;
}

void ShowErrorSummary(HWND owner)
{
    DialogBoxParamA(FilterModule(), MAKEINTRESOURCEA(IDD_ERRORS), owner, DlgErrorProc, 0);
}

extern "C" INT_PTR WINAPI DlgErrorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        CenterDialog(dialog);
        SetDlgItemTextA(dialog, IDC_ERROR_CGM, cgmPath());
        char logFile[sizeof CurrentOptions()->LogFile];
        std::memcpy(logFile, CurrentOptions()->LogFile, sizeof logFile);
        // Ends the text even when the field is filled to its last byte.
        logFile[sizeof logFile - 1] = '\0';
        SetDlgItemTextA(dialog, IDC_ERROR_LOG, logFile);
        return TRUE;
    }
    case WM_COMMAND:
        // Escape and the close box end it too: it has nothing to cancel.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 0);
        return TRUE;
    default:
        return FALSE;
    }
}

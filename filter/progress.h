// Progress of an import: the progress and hidden dialogs, the progress step
// that the output driver calls, the progress bars and the error counter.
#pragma once
#include <windows.h>

#include <cstdint>

// Private messages of the progress window.
constexpr UINT ProgressPercentMessage = 101;  // sent, wParam the percentage
constexpr UINT ProgressStartMessage = 102;    // posted by the dialog to itself

// Process-wide progress state of the running import.
struct ProgressState {
    HWND window;            // the progress dialog or the hidden dialog
    int32_t pendingCancel;  // 0, or ImportCancelCode
    int64_t fileSize;       // bytes of the CGM file
    uint16_t percent;
    uint16_t lastReported;
    bool useCommonBar;
    HWND bar;               // the common-control bar
    int32_t barPosition;
    int32_t lastPainted;    // the own bar: last percentage painted
    int32_t paintedEdge;    // and the right edge painted so far
    int32_t startState;     // 0 not started, 1 start posted, 2 translation ran
};
extern ProgressState g_progress;

// ImportGR's reset of the per-import state: cancel code, percentages, errors.
void ResetImportProgress();

// Step 11 of ImportGR: runs DoCGMTrans on the record under the modal
// progress dialog (Display 0, 1) or the hidden dialog with the wait cursor
// (Display 2, 3). A FilterResult; 5311 when the dialog cannot be created,
// 5355 when the translation stopped on the pending cancel code.
int32_t RunTranslationDialog();

// Ends the hidden dialog kept between imports; when the library is unloaded.
void ReleaseHiddenDialog();

extern "C" {
INT_PTR WINAPI ProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR WINAPI DlgErrorProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
}
INT_PTR CALLBACK HiddenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Called by the output driver after primitives and when the workstation
// opens; always 0.
int32_t ProgressStep();
// Records the size of the open CGM stream and rewinds it.
void MeasureCGMFile();

// The common-control bar.
int CreateProgressBar(HWND parent, int maximum, const RECT& rectangle, HINSTANCE instance);
int StepProgressBar(int percentage);
void DestroyProgressBar();
// The own bar painted into a static window.
void PaintProgressBar(HWND frame, int percentage);

// String 1 of the string table (at most 50 characters), loaded once.
const char* FilterVersionText();

// --- Errors ----------------------------------------------------------------

// Counts one error or warning reported during the import; code 0 is ignored.
void CountFilterError(int32_t ignored, int32_t code);
// Errors and warnings counted since the last reset.
int32_t FilterErrorCount();
// How often one code was counted (the first 32 distinct codes are kept by
// code; later ones only in the total and in FilterErrorCountOfOthers).
int32_t FilterErrorCountOf(int32_t code);
int32_t FilterErrorCountOfOthers();
void ResetFilterErrors();
// Writes the counts per code to the trace ("Filter error %d: %d\n").
void TraceFilterErrors();

// Step 13 of ImportGR: whether the error summary is to be shown.
bool ErrorSummaryWanted();
// Shows the error summary (dialog 101) modally over owner.
void ShowErrorSummary(HWND owner);

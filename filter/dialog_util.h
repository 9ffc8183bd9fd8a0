// Helpers of the filter's dialogs: centring, shortened paths, and message
// boxes that an unattended import must not show.
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Limit of the shortened CGM path in the progress dialog.
constexpr int32_t ShownPathLimit = 44;

// Writes path into out (outSize bytes, always terminated), shortened to
// about limit characters by putting "..." for middle folders and, for a
// long file name, for the middle of the name. limit below 10 only cuts.
void ShortenPathName(const char* path, char* out, int32_t limit, size_t outSize);

// Top-left corner of a dialog of the given size: centred over the parent's
// client area (its origin in screen coordinates and its size) or, without a
// parent, on the screen; then moved to lie on the screen.
POINT CenterDialogOrigin(SIZE screen, SIZE dialog, const POINT* parentClientOrigin, SIZE parentClient);
// Moves the dialog there without changing its size.
void CenterDialog(HWND dialog);

// A message box on an attended import; on an unattended one (see
// ImportIsUnattended) the text goes to the trace and to the last notice
// instead, and the answer is 0.
int FilterMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// The last text FilterMessageBox kept instead of showing, "" for none.
const char* LastUnshownNotice();

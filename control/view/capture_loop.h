// The message pump of the views' modal mouse loops (panning, the rubber
// band): it hands out messages while the window keeps the mouse capture.
#pragma once

#include <windows.h>

// The next message for the loop. False when the loop must end: the window
// lost the capture, the queue gave WM_QUIT (posted again for the outer
// loop) or GetMessage failed.
bool NextCaptureMessage(HWND window, MSG& message);

/*
 * Feeds modal mouse loops; capture is checked before the wait, so a lost capture ends the loop at
 * once.
 */
#include "view/capture_loop.h"

bool NextCaptureMessage(HWND window, MSG& message)
{
    if (GetCapture() != window)
        return false;
    const BOOL got = GetMessageA(&message, nullptr, 0, 0);
    if (got == -1)
        return false;
    if (got == 0) {
        PostQuitMessage(static_cast<int>(message.wParam));
        return false;
    }
    return true;
}

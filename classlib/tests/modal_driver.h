// Drives a modal window from inside its own message loop: a thread timer
// finds the visible window of a caption and runs a script on it once.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

using ModalScript = std::function<void(HWND window)>;

// Runs `open` (which shows the window modally and returns when it closes)
// while the script drives the window; false when no such window appeared
// before `open` returned, so the script never ran.
bool DriveModal(const std::string& caption, const std::function<void()>& open, ModalScript script);

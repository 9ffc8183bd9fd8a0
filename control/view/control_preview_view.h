// The picture window's preview pane: print from the preview, the one or two
// pages button, the page text in the frame's status line, Esc as a system
// key.
#pragma once

#include "preview_view.h"

class CControlPreviewView : public CPreviewView {
public:
    // Closes the preview, then sends the frame the print command.
    void OnPreviewPrint();
    // Pressed when two pages show; enabled when the print info has more
    // than one page or two show.
    void UpdateToolBar() override;
    // "Page %u" or "Pages %u-%u" from the print info's page description.
    void OnDisplayPageNumber(UINT page, UINT pages) override;
    // The text OnDisplayPageNumber sends: at most 80 characters.
    CString PageNumberText(UINT page, UINT pages) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

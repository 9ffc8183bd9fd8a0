// The picture window's preview pane: print from the preview, the one or two
// pages button, the page text in the frame's status line, Esc as a system
// key.
#pragma once

#include "preview_view.h"

#include <memory>

class CControlPreviewView : public CPreviewView {
public:
    // Closes the preview, then sends the frame the print command.
    void OnPreviewPrint();
    // Pressed when two pages show; enabled when the print info has more
    // than one page or two show.
    void UpdateToolBar() override;
    // "Page %u" or "Pages %u-%u" from the print info's page description.
    void OnDisplayPageNumber(UINT page, UINT pages) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The page text from a page description "one page\ntwo pages\n": its first
// line with `page` for one page, its second with `page` and the last page
// shown for two; at most 80 characters. Only "%u" is a conversion.
CString FormatPreviewPageNumber(const CString& description, UINT page, UINT pages);

// Starts the preview of `view` in `frame` with a CControlPreviewView; when it
// cannot start, says "Command failed." over the frame and answers false.
bool StartControlPreview(CPrintPreviewState* state, CPreviewFrame* frame, CPreviewTarget* view);

// The state of a picture window's running preview: made when the preview
// starts, freed when it ends. A preview still open when its owner goes is
// closed first, so that its pane never outlives the state.
class PrintPreviewSession {
public:
    PrintPreviewSession() = default;
    ~PrintPreviewSession();
    PrintPreviewSession(const PrintPreviewSession&) = delete;
    PrintPreviewSession& operator=(const PrintPreviewSession&) = delete;

    // StartControlPreview on a new state; false, the state freed, when the
    // preview could not start.
    bool Start(CPreviewFrame* frame, CPreviewTarget* view);
    // Frees the state once its preview has ended.
    void End() { m_state.reset(); }

private:
    std::unique_ptr<CPrintPreviewState> m_state;
};

// What the printing tests share: a printable view that tiles a metafile
// over pages with a header and footer, a frame that hosts its preview, and a
// watch that answers and records message boxes.
#pragma once

#include "gdi_object_count.h"
#include "preview_view.h"

#include "document.h"
#include "narrow_string.h"

#include <windows.h>

#include <string>
#include <vector>

// The picture scaled to `across` x `down` pages' printable areas, each
// page showing its tile, the header and footer over it.
class TiledPictureView : public CPreviewTarget {
public:
    TiledPictureView(HENHMETAFILE picture, int across, int down);
    ~TiledPictureView() override;

    bool OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    HWND GetPrintOwner() const override { return owner; }
    CString GetPrintDocumentName() const override { return document.GetTitle(); }

    HENHMETAFILE picture;
    int across;
    int down;
    HWND owner = nullptr;
    CDocument document;        // its title and path are the &f and &u values
    CString headerSetting;     // as the page setup stores them
    CString footerSetting;
    CString printOutputFile;   // print to this file rather than the port
    CPrintSpooler* spooler = nullptr;
    bool direct = true;
    // Seen during the job.
    std::vector<UINT> pagesPrinted;
    bool ownerEnabledWhilePrinting = false;  // set when a page saw it enabled
    int beginCount = 0;
    int endCount = 0;
    // Called in OnPrint of each page, after the page is drawn.
    void (*onPage)(TiledPictureView* view, CPrintInfo* info) = nullptr;

private:
    HFONT m_font = nullptr;
    CString m_header;
    CString m_footer;
};

// A visible top-level window holding a preview: its status text and the
// commands it receives are recorded.
class PreviewHostFrame : public CPreviewFrame {
public:
    PreviewHostFrame();
    ~PreviewHostFrame() override;
    HWND GetPreviewFrameWindow() const override { return window; }
    void OnSetPreviewMode(bool preview) override;
    void RecalcLayout() override;

    HWND window = nullptr;
    HWND ownView = nullptr;  // the frame's own view, hidden in preview mode
    std::vector<std::string> statusTexts;
    std::vector<UINT> commands;
    std::vector<bool> previewModes;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

// While it lives, every message box of this thread is recorded and closed
// with its first button.
class MessageBoxWatch {
public:
    MessageBoxWatch();
    ~MessageBoxWatch();
    std::vector<std::string> texts;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    static void CALLBACK Close(HWND window, UINT, UINT_PTR id, DWORD);
    HHOOK m_hook;
};

// A corpus drawing through the filter library; null when it cannot import.
HENHMETAFILE ImportCorpusDrawing(const char* name);

// GDI objects this program made and has not deleted: the pens, brushes,
// fonts, contexts and metafiles that this executable's own code creates
// through its imports from gdi32 (what other modules make is not seen).
// The program's import table is redirected on first use.
size_t LiveGdiObjects();

// Pumps this thread's messages for about `milliseconds`.
void PumpMessages(int milliseconds);

// A test window hosting the CGM view with a document opened on a drawing
// through the staged filter, and what the tests read back from it.
#pragma once

#include "playback_support.h"

#include "view/lm_view_cgm.h"

#include "document/lm_doc_cgm.h"
#include "install_path_scope.h"
#include "model_dump_ctrl.h"

#include <memory>
#include <string>

// A control whose import options the test sets.
class OptionCtrl : public ModelDumpCtrl {
public:
    CString GetImportOption(const CString& name) override
    {
        return name.CompareNoCase("HighlightViewcontext") == 0 ? viewContext : CString();
    }
    CString viewContext;
};

std::string CorpusPath(const char* name);

class ViewHarness {
public:
    // The view fills the client of a top-level window of that client size.
    ViewHarness(const std::string& drawing, int width, int height, DWORD style = WS_HSCROLL | WS_VSCROLL);
    ~ViewHarness();
    ViewHarness(const ViewHarness&) = delete;
    ViewHarness& operator=(const ViewHarness&) = delete;

    bool Opened() const { return m_opened; }
    CLmDocCgm& Doc() { return *m_doc; }
    CLmViewCgm& View() { return m_view; }
    OptionCtrl& Ctrl() { return m_ctrl; }
    HWND Window() const { return m_view.GetSafeHwnd(); }
    CLmPic& Picture() { return *m_doc->GetCurrentPicture(); }

    // Repaints the view at once (the image rendered again when `all`).
    void Repaint(bool all);
    // The view's client pixels as shown.
    void Grab(DibCanvas& canvas) const;
    // The picture as DrawPicture plays it into a canvas of the client size
    // with the view's current mapping.
    void Render(DibCanvas& canvas);
    // A logical point in the view's client (device) coordinates.
    POINT ToClient(POINT logical);
    // The logical point at a client point.
    POINT ToLogical(POINT client);
    // Delivers the posted messages the view's window has.
    void Pump();

private:
    InstallPathScope m_install;
    CommLMApp m_app;
    OptionCtrl m_ctrl;
    CLmDocCgm* m_doc;
    CLmViewCgm m_view;
    HWND m_frame = nullptr;
    bool m_opened = false;
};

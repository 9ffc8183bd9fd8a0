// A page for the script object model: a stand-in control ("ctl") that owns
// a document opened through the installed filter, answers
// getWebCGMDocument, preventDefaultBehavior and src, fires mouse events
// into the metafile object and records what the views were asked to do;
// "host" gives identity and the live-object count. Scripts run in Wine's
// JScript.
#pragma once

#include "document/lm_doc_cgm.h"
#include "document/webcgm/metafile.h"
#include "document/webcgm/site.h"
#include "host_object.h"
#include "install_path_scope.h"
#include "model_dump_ctrl.h"
#include "script_host.h"
#include "view.h"

#include <string>
#include <vector>

// Records the view requests of the script objects.
class RecordingView : public CView {
public:
    void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
    int redraws = 0;
    std::vector<std::string> requests;  // "highlight <mode> <ids>", "zoom l t r b"
};

class PageControl : public CCmdTarget, public WebCGMSite {
    DECLARE_DYNAMIC(PageControl)
    DECLARE_DISPATCH_MAP()
public:
    PageControl();
    ~PageControl() override;

    // Opens the drawing; `location` is the URL the document came from (its
    // folder holds the companion files), by default the drawing's own path.
    bool Open(const std::string& path, const std::string& location = std::string());
    CLmDocCgm* Document() const { return m_document; }
    WebCGMMetafile* Metafile();
    RecordingView& View() { return *m_view; }
    int Loads() const { return m_loads; }
    // The control goes: the metafile object loses its site and listeners.
    void Shut();

    CLmDocCgm* GetWebCGMDocument() override { return m_document; }
    CString GetSourceUrl() override { return m_ctrl.GetSourceUrl(); }
    void SetSrc(const CString& src) override;
    bool IsDefaultPrevented() override { return m_prevented; }
    void SetDefaultPrevented(bool prevented) override { m_prevented = prevented; }

    bool m_prevented = false;

protected:
    IDispatch* ScriptGetWebCGMDocument();
    CString ScriptGetSrc() { return GetSourceUrl(); }
    void ScriptSetSrc(CString src) { SetSrc(src); }
    // A mouse event on the structure with that identifier ("" for none), as
    // the picture window hands it over; whether the default was prevented.
    bool ScriptFire(CString type, CString apsId, short button, long presses, float x, float y);
    // The same at a picture (VDC) point, on whatever the hit test finds.
    bool ScriptFireAt(CString type, float x, float y);
    long ScriptRedraws() { return m_view->redraws; }
    CString ScriptRequests();
    long ScriptLoads() { return m_loads; }
    void ScriptShut() { Shut(); }

private:
    ModelDumpCtrl m_ctrl;
    CLmDocCgm* m_document;
    RecordingView* m_view;
    WebCGMMetafile* m_metafile = nullptr;
    int m_loads = 0;
};

// One engine with "ctl" and "host" on a page, and the checks of the
// tables: every script object is gone when the engine and the page are.
class WebCGMScripts {
public:
    explicit WebCGMScripts(PageControl* page);
    ~WebCGMScripts();
    bool Run(const std::string& code);
    // The expression's value as JScript's String() gives it; failures as
    // "error: <text>".
    std::string Eval(const std::string& expression);
    void Close() { m_script.Close(); }
    const std::string& LastError() const { return m_script.LastError(); }

private:
    ScriptHost m_script;
    HostObject* m_host;
};

struct ScriptRow {
    std::string setup;
    std::string expression;
    std::string expected;
};

// The staged libraries for the document (Install Path), for a test's life.
std::string StagingFolder();

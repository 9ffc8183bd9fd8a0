// WebCGMMetafile: the root of the script model that the control hands to
// page scripts: the loaded metafile's identity, its current picture, the
// event listeners and the redraw switch.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "narrow_string.h"

#include <vector>

class CLmDocCgm;
class WebCGMSite;

class WebCGMMetafile : public CCmdTarget {
    DECLARE_DYNCREATE(WebCGMMetafile)
    DECLARE_DISPATCH_MAP()
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::WebCGMMetafile); }
    WebCGMMetafile() : WebCGMMetafile(nullptr) {}
    explicit WebCGMMetafile(WebCGMSite* site);
    ~WebCGMMetafile() override;

    // The control is going: no site any more, every listener released
    // (a listener that refers to the control would otherwise keep it).
    void Detach();

    // Calls the listeners of the type with a new event for the structure
    // whose automation object is `target`; nothing when it is null.
    void DispatchWebCGMEvent(const CString& type, IDispatch* target, short button, long numPressed, float clientX,
                             float clientY, bool ctrlKey, bool shiftKey, bool altKey, bool metaKey);
    // The control's entry for one mouse event: preventDefaultBehavior is
    // cleared, the event delivered, and the property's value answered.
    bool FireWebCGMEvent(const CString& type, IDispatch* target, short button, long numPressed, float clientX,
                         float clientY, bool ctrlKey, bool shiftKey, bool altKey, bool metaKey);

    // With redraw on, the document's views repaint now.
    void RedrawView();
    bool IsRedrawEnabled() const { return m_redraw; }
    // RedrawView of the metafile object (on this thread) whose document it is.
    static void RedrawDocument(const CLmDocCgm* document);

protected:
    CString ScriptGetMetafileDescription();
    IDispatch* ScriptGetFirstPicture();
    CString ScriptGetMetafileId();
    short ScriptGetMetafileVersion();
    CString ScriptGetSrc();
    void ScriptSetSrc(CString src);
    void ScriptAddEventListener(CString type, IDispatch* listener);
    void ScriptRemoveEventListener(CString type, IDispatch* listener);
    void ScriptSetRedraw(CString mode);

private:
    struct Listener {
        CString type;
        IDispatch* listener;  // one reference
        IUnknown* identity;   // compared only
    };
    CLmDocCgm* Document() const;
    bool IsRegistered(const CString& type, const IUnknown* identity) const;
    void Remove(const CString& type, const IUnknown* identity);

    bool m_redraw = true;
    WebCGMSite* m_site;
    std::vector<Listener> m_listeners;
    int m_deliveries = 0;
    bool m_srcPending = false;
    CString m_pendingSrc;
};

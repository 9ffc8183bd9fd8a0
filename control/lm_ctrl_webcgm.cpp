// The control's side of the WebCGM script model: the document object it
// hands to scripts, the site that object asks, and the mouse events the
// picture window passes on to the listeners.
#include "lm_ctrl.h"

#include "document/lm_doc_cgm.h"
#include "document/webcgm/metafile.h"

CLmDocCgm* CLmCtrl::ScriptSite::GetWebCGMDocument()
{
    return m_control.GetDocument();
}

CString CLmCtrl::ScriptSite::GetSourceUrl()
{
    return m_control.GetSourceUrl();
}

void CLmCtrl::ScriptSite::SetSrc(const CString& src)
{
    m_control.SetSrc(src);
}

bool CLmCtrl::ScriptSite::IsDefaultPrevented()
{
    return m_control.m_preventDefaultBehavior != 0;
}

void CLmCtrl::ScriptSite::SetDefaultPrevented(bool prevented)
{
    m_control.m_preventDefaultBehavior = prevented;
}

WebCGMMetafile* CLmCtrl::GetWebCGMMetafile()
{
    if (!m_webcgm)
        m_webcgm = new WebCGMMetafile(&m_scriptSite);
    return m_webcgm;
}

void CLmCtrl::ReleaseWebCGMMetafile()
{
    if (WebCGMMetafile* metafile = m_webcgm) {
        m_webcgm = nullptr;
        metafile->Detach();
        metafile->ExternalRelease();
    }
}

IDispatch* CLmCtrl::ScriptGetWebCGMDocument()
{
    return GetWebCGMMetafile()->GetIDispatch(true);
}

int CLmCtrl::FireWebCGMEvent(const CString& type, IDispatch* target, short button, long numPressed, float clientX,
                             float clientY, int ctrlKey, int shiftKey, int altKey, int metaKey)
{
    int prevented = 0;
    ++m_deliveringWebCGMEvent;
    // The window procedure calls this: nothing may escape to it.
    try {
        prevented = GetWebCGMMetafile()->FireWebCGMEvent(type, target, button, numPressed, clientX, clientY,
                                                         ctrlKey != 0, shiftKey != 0, altKey != 0, metaKey != 0);
    } catch (...) {
        prevented = 0;
    }
    --m_deliveringWebCGMEvent;
    return prevented;
}

HRESULT STDMETHODCALLTYPE CLmCtrl::Close(DWORD option)
{
    ReleaseWebCGMMetafile();
    return COleControl::Close(option);
}

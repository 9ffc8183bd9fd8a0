// The control's link members: each hands the control's state to the
// navigation functions.
#include "lm_ctrl.h"
#include "navigation.h"
#include "navigation_language.h"

IWebBrowser2* CLmCtrl::GetWebBrowser()
{
    int designMode = m_designMode;
    IWebBrowser2* browser = ::GetWebBrowser(GetClientSite(), AmbientUserMode(), designMode);
    m_designMode = designMode;
    return browser;
}

void CLmCtrl::NavigateTo(const CString& url, const CString& target)
{
    ::NavigateTo(m_browser, GetBaseUrl(), m_hostPage != 0, url, target);
}

CString CLmCtrl::GetLinkTarget()
{
    return ::GetLinkTarget(m_hostPage != 0);
}

CString CLmCtrl::GetUriFragment()
{
    return ::GetUriFragment(m_hostPage != 0, m_documentUrl, m_fragment);
}

// A src without a folder ("plain.cgm") lies beside the page.
CString CLmCtrl::GetDocumentLocation() const
{
    return ::GetDocumentLocation(m_documentUrl, m_browser);
}

CString CLmCtrl::GetContainerUrl()
{
    return ::GetContainerUrl(m_browser, m_documentUrl, m_handedOverUrl);
}

void CLmCtrl::OnSetClientSite()
{
    SelectLanguageModule(GetUserDefaultLCID(), static_cast<const char*>(GetInstallPath()));
}

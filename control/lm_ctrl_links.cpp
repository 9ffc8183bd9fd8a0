// The control's link members. Finding the browser, following links and
// handing fragments over between instances belong to the navigation
// functions; until the control forwards to them it behaves as outside a
// browser: no browser, nothing navigated, the own fragment, "_self".
#include "lm_ctrl.h"

IWebBrowser2* CLmCtrl::GetWebBrowser()
{
    return nullptr;
}

void CLmCtrl::NavigateTo(const CString&, const CString&) {}

CString CLmCtrl::GetLinkTarget()
{
    return "_self";
}

CString CLmCtrl::GetUriFragment()
{
    return m_fragment;
}

CString CLmCtrl::GetContainerUrl()
{
    return CString();
}

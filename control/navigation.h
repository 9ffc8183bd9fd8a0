// Following links through the browser that hosts the control: finding the
// browser behind the client site, the location of the shown drawing,
// navigating, and handing a followed link's fragment to the control
// instance that shows the link's target (the URL with its fragment in the
// process environment; in host-page mode the fragment, with a target frame,
// in the settings file's "UriFragment"). Each takes the control's state as
// explicit arguments, so the control's members forward to them.
#pragma once

#include "narrow_string.h"

#include <exdisp.h>
#include <ole2.h>

// The browser through the site's IServiceProvider (the web-browser-application
// service), with a new reference the caller releases; null in design mode
// (userMode false, which sets designMode to 1; else 0), without a site or a
// provider, or when the provider has no browser.
IWebBrowser2* GetWebBrowser(IOleClientSite* site, bool userMode, int& designMode);

// The document URL when its last '\' or '/' stands after its first
// character; else the browser's location URL when that does; else empty.
CString GetDocumentLocation(const CString& documentUrl, IWebBrowser2* browser);

// Navigates the browser to url in the target frame ("_self" for an empty
// target or one holding "_replace"). url is made absolute against baseUrl
// (the document URL without fragment); a drawing URL's fragment
// ('name.cgm#fragment') is handed over through the environment and cut
// off; in host-page mode a trailing '%'-fragment is handed over through
// "UriFragment" and cut off. True when the browser was asked to navigate.
bool NavigateTo(IWebBrowser2* browser, const CString& baseUrl, bool hostPage, const CString& url,
                const CString& target);

inline constexpr char kFragmentUrlVariable[] = "_webCGMFragmentURL";

// Puts the URL with its fragment into the environment for the next reader.
void HandOverFragmentUrl(const CString& url);

// The URL handed over for this control, canonicalised; empty without
// browser or when none was handed over to it. documentUrl is the control's
// src; handedOver is the control's own record of what it took.
CString GetContainerUrl(IWebBrowser2* browser, const CString& documentUrl, CString& handedOver);

// The target frame for links: "_self", or in host-page mode the second
// argument of a 'pictseqno(n,target)' waiting in "UriFragment".
CString GetLinkTarget(bool hostPage);

// The control's URI fragment. In host-page mode the waiting "UriFragment"
// is taken over first (without its leading file name when that names the
// document) and the setting is cleared.
CString GetUriFragment(bool hostPage, const CString& documentUrl, CString& uriFragment);

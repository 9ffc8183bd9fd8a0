#include "navigation.h"

#include "settings_file.h"
#include "settings_keys.h"
#include "variant_text.h"

#include <mbstring.h>
#include <servprov.h>
#include <wininet.h>

namespace {

// The web-browser-application service.
const GUID kWebBrowserAppService = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

int LastSeparator(const CString& url)
{
    const int back = url.ReverseFind('\\');
    const int slash = url.ReverseFind('/');
    return back > slash ? back : slash;
}

CString LocationUrl(IWebBrowser2* browser)
{
    BSTR location = nullptr;
    if (!browser || FAILED(browser->get_LocationURL(&location)))
        return CString();
    CString text = FromSysString(location);
    SysFreeString(location);
    return text;
}

CString Combined(const CString& base, const CString& url)
{
    char buffer[260];
    DWORD size = sizeof buffer;
    if (InternetCombineUrlA(base, url, buffer, &size, ICU_NO_ENCODE | ICU_DECODE))
        return buffer;
    return url;
}

// Host-page mode: the fragment after the last '%' travels in the settings
// file; the URL goes without it.
CString CutHostPageFragment(CString& url)
{
    const int percent = url.ReverseFind('%');
    if (percent < 0)
        return CString();
    CString fragment = url.Mid(percent + 1);
    url = url.Left(percent);
    return fragment;
}

// 'name.cgm#fragment': the position of the '#', else -1.
int DrawingFragmentAt(const CString& url)
{
    const int hash = url.Find('#');
    if (hash <= 4 || url.Mid(hash - 4, 4).CompareNoCase(".cgm") != 0)
        return -1;
    return hash;
}


CString ReadUriFragment()
{
    char buffer[256] = {};
    long capacity = sizeof buffer;
    if (!IniGetString(kIniKeyUriFragment, kIniSectionAddOns, &capacity, buffer))
        return CString();
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

CString ReadFragmentUrl()
{
    char buffer[2049];
    const DWORD length = GetEnvironmentVariableA(kFragmentUrlVariable, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer)
        return CString();
    return buffer;
}

CString Canonical(const CString& url)
{
    char buffer[260];
    DWORD size = sizeof buffer;
    if (InternetCanonicalizeUrlA(url, buffer, &size, ICU_NO_ENCODE | ICU_DECODE))
        return buffer;
    return url;
}

// The document's file name: after the last '=', else the last '\', else
// the last '/', else the whole URL.
CString DocumentFileName(const CString& documentUrl)
{
    for (char separator : {'=', '\\', '/'}) {
        const int at = documentUrl.ReverseFind(separator);
        if (at >= 0)
            return documentUrl.Mid(at + 1);
    }
    return documentUrl;
}

}  // namespace

IWebBrowser2* GetWebBrowser(IOleClientSite* site, bool userMode, int& designMode)
{
    designMode = userMode ? 0 : 1;
    if (designMode || !site)
        return nullptr;
    IServiceProvider* provider = nullptr;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider)
        return nullptr;
    IWebBrowser2* browser = nullptr;
    if (FAILED(provider->QueryService(kWebBrowserAppService, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
        browser = nullptr;
    provider->Release();
    return browser;
}

CString GetDocumentLocation(const CString& documentUrl, IWebBrowser2* browser)
{
    if (LastSeparator(documentUrl) > 0)
        return documentUrl;
    if (!browser)
        return CString();
    const CString location = LocationUrl(browser);
    return LastSeparator(location) > 0 ? location : CString();
}

bool NavigateTo(IWebBrowser2* browser, const CString& baseUrl, bool hostPage, const CString& url,
                const CString& target)
{
    if (!browser)
        return false;
    CString destination = Combined(baseUrl, url);
    CString frame = target;
    if (frame.IsEmpty() || frame.Find("_replace") >= 0)
        frame = "_self";
    if (hostPage) {
        const CString fragment = CutHostPageFragment(destination);
        destination.Replace('\\', '/');
        if (!fragment.IsEmpty())
            SaveUriFragment(fragment);
    }
    const int hash = DrawingFragmentAt(destination);
    if (hash >= 0) {
        HandOverFragmentUrl(destination);
        destination = destination.Left(hash);
    }
    BSTR location = AllocSysString(destination);
    BSTR frameName = AllocSysString(frame);
    if (!location || !frameName) {
        SysFreeString(location);
        SysFreeString(frameName);
        return false;
    }
    VARIANT flags, frameArgument, empty;
    VariantInit(&flags);
    flags.vt = VT_I4;
    flags.lVal = 0;
    VariantInit(&frameArgument);
    frameArgument.vt = VT_BSTR;
    frameArgument.bstrVal = frameName;
    VariantInit(&empty);
    // The browser's own failure is its business: nothing is reported.
    browser->Navigate(location, &flags, &frameArgument, &empty, &empty);
    SysFreeString(location);
    SysFreeString(frameName);
    return true;
}

void HandOverFragmentUrl(const CString& url)
{
    SetEnvironmentVariableA(kFragmentUrlVariable, url);
}

CString GetContainerUrl(IWebBrowser2* browser, const CString&, CString&)
{
    if (!browser)
        return CString();
    const CString url = ReadFragmentUrl();
    return url.IsEmpty() ? url : Canonical(url);
}

CString GetLinkTarget(bool hostPage)
{
    if (!hostPage)
        return "_self";
    const CString value = ReadUriFragment();
    const int keyword = value.Find("pictseqno(");
    const int comma = value.Find(',');
    if (keyword < 0 || comma < 0)
        return "_self";
    const int close = value.Find(')', comma + 1);
    return close < 0 ? CString() : value.Mid(comma + 1, close - comma - 1);
}

CString GetUriFragment(bool hostPage, const CString& documentUrl, CString& uriFragment)
{
    if (!hostPage)
        return uriFragment;
    const CString value = ReadUriFragment();
    const CString file = DocumentFileName(documentUrl);
    const int blank = value.Find(' ');
    if (blank >= 0 &&
        _mbsnbicmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(value)),
                   reinterpret_cast<const unsigned char*>(static_cast<const char*>(file)), blank) == 0)
        uriFragment = value.Mid(blank + 1);
    else
        uriFragment = value;
    IniSetString(kIniKeyUriFragment, "", kIniSectionAddOns);
    return uriFragment;
}

/*
 * Opens links through the hosting browser and passes a link's fragment on to the control that
 * shows the target. NavigateTo resolves and screens the link, then leaves the fragment in one of
 * two places: the process environment, holding the whole drawing URL, or the settings file in
 * host-page mode. The receiving control collects it with GetContainerUrl, or with GetLinkTarget
 * and GetUriFragment. GetLinkTarget has to come first of those two, because GetUriFragment empties
 * the setting both read.
 */
#include "navigation.h"

#include "document/link_policy.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "variant_text.h"

#include <cctype>
#include <exception>

#include <mbstring.h>
#include <servprov.h>
#include <wininet.h>

namespace {

// The web-browser-application service.
const GUID kWebBrowserAppService = {0x0002DF05, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The members that forward here are COM and window entries: a text that
// cannot be made gives the fallback instead of an exception.
template <class Result, class Body>
Result Guarded(Result fallback, Body body) noexcept
{
    try {
        return body();
    } catch (const std::exception&) {
        return fallback;
    }
}

// The larger index wins, so mixed separators work: 'c:\a/b.cgm' has '\' at 2 and '/' at 4 and
// gives 4. Without either the result is -1.
int LastSeparator(const CString& url)
{
    const int back = url.ReverseFind('\\');
    const int slash = url.ReverseFind('/');
    return back > slash ? back : slash;
}

// Empty without a browser or when the read fails. The caller owns the returned BSTR, so it is
// freed once its text is copied.
CString LocationUrl(IWebBrowser2* browser)
{
    BSTR location = nullptr;
    if (!browser || FAILED(browser->get_LocationURL(&location)))
        return CString();
    CString text = FromSysString(location);
    SysFreeString(location);
    return text;
}

// A result that does not fit the buffer makes the call fail, and url then comes back as given,
// still relative if it was. Because of ICU_DECODE, escapes in a successful result are already
// decoded.
CString Combined(const CString& base, const CString& url)
{
    char buffer[260];
    DWORD size = sizeof buffer;
    if (InternetCombineUrlA(base, url, buffer, &size, ICU_NO_ENCODE | ICU_DECODE))
        return buffer;
    return url;
}

// Both digits must lie inside the text, so '%2' at the very end is no escape. The casts matter
// because isxdigit is undefined for negative char values.
bool IsPercentEscape(const CString& url, int at)
{
    return at + 2 < url.GetLength() && std::isxdigit(static_cast<unsigned char>(url.GetAt(at + 1))) &&
           std::isxdigit(static_cast<unsigned char>(url.GetAt(at + 2)));
}

// Host-page mode: a fragment after the last '%' travels in the settings
// file and the URL goes without it. A '%' that begins an escape ("%20") is
// the URL's own text.
CString CutHostPageFragment(CString& url)
{
    // For 'a%20b.cgm%pictseqno(2,main)' the scan from the end stops at the second '%', since 'pi'
    // are not hex digits. The fragment is 'pictseqno(2,main)' and url becomes 'a%20b.cgm'.
    for (int at = url.GetLength() - 1; at >= 0; --at) {
        if (url.GetAt(at) != '%' || IsPercentEscape(url, at))
            continue;
        CString fragment = url.Mid(at + 1);
        url = url.Left(at);
        return fragment;
    }
    return CString();
}

// A URL whose opening runs the script it carries (a data URL may carry a
// page with scripts). Browsers skip leading blanks and control characters
// and drop tabs and line ends anywhere.
bool IsScriptUrl(const CString& url)
{
    CString text;
    // Blanks are dropped only while text is still empty, tabs and line ends throughout, so '
    // java<tab>script:x' is judged as 'javascript:x'.
    for (int i = 0; i < url.GetLength(); ++i) {
        const unsigned char c = static_cast<unsigned char>(url.GetAt(i));
        if (c == '\t' || c == '\n' || c == '\r' || (text.IsEmpty() && c <= ' '))
            continue;
        text += static_cast<char>(c);
    }
    const CString scheme = UriScheme(text);
    for (const char* script : {"javascript", "jscript", "vbscript", "livescript", "ecmascript", "mocha", "data"})
        if (scheme == script)
            return true;
    return false;
}

// 'name.cgm#fragment': the position of the '#', else -1.
int DrawingFragmentAt(const CString& url)
{
    const int hash = url.Find('#');
    // At least one character must precede '.cgm': 'a.cgm#x' has its '#' at 5 and passes, '.cgm#x'
    // has it at 4 and does not.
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
    // The call returns 0 for a missing variable and the needed size when the buffer is too small,
    // so an overlong URL counts as none instead of being cut.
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

// The drawing a URL names: before its '#', absolute against the page's
// location, with forward slashes.
CString DrawingOf(const CString& url, const CString& location)
{
    const int hash = url.Find('#');
    CString drawing = hash >= 0 ? url.Left(hash) : url;
    if (!location.IsEmpty())
        drawing = Combined(location, drawing);
    drawing.Replace('\\', '/');
    return drawing;
}

// The document's file name: after the last '=', else the last '\', else
// the last '/', else the whole URL.
CString DocumentFileName(const CString& documentUrl)
{
    // The order decides: '=' is tried first, so 'view.asp?file=a.cgm' gives 'a.cgm' and not
    // 'view.asp?file=a.cgm'.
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
    // Set before the first return, so the caller gets a valid designMode even when the result is
    // null.
    designMode = userMode ? 0 : 1;
    if (designMode || !site)
        return nullptr;
    IServiceProvider* provider = nullptr;
    if (FAILED(site->QueryInterface(IID_IServiceProvider, reinterpret_cast<void**>(&provider))) || !provider)
        return nullptr;
    IWebBrowser2* browser = nullptr;
    if (FAILED(provider->QueryService(kWebBrowserAppService, IID_IWebBrowser2, reinterpret_cast<void**>(&browser))))
        browser = nullptr;
    // The browser holds its own reference, so the provider can be released here whether or not the
    // service was found.
    provider->Release();
    return browser;
}

CString GetDocumentLocation(const CString& documentUrl, IWebBrowser2* browser)
{
    return Guarded<CString>(CString(), [&]() -> CString {
        if (LastSeparator(documentUrl) > 0)
            return documentUrl;
        if (!browser)
            return CString();
        const CString location = LocationUrl(browser);
        return LastSeparator(location) > 0 ? location : CString();
    });
}

bool NavigateTo(IWebBrowser2* browser, const CString& baseUrl, bool hostPage, const CString& url,
                const CString& target)
{
    return Guarded<bool>(false, [&]() -> bool {
        if (!browser)
            return false;
        // In host-page mode the '%'-fragment is cut from the combined URL before the script check
        // and before the search for '.cgm#', so both see the bare address.
        CString destination = Combined(baseUrl, url);
        CString frame = target;
        if (frame.IsEmpty() || frame.Find("_replace") >= 0)
            frame = "_self";
        CString hostPageFragment;
        if (hostPage) {
            hostPageFragment = CutHostPageFragment(destination);
            destination.Replace('\\', '/');
        }
        // Both forms are tested because combining can decode or resolve url into something with a
        // different scheme. The test stands before the hand-overs, so a refused link leaves no
        // fragment waiting.
        if (IsScriptUrl(url) || IsScriptUrl(destination))
            return false;
        if (!hostPageFragment.IsEmpty())
            SaveUriFragment(hostPageFragment);
        const int hash = DrawingFragmentAt(destination);
        if (hash >= 0) {
            // The complete URL is handed over before the cut, because the receiver compares its
            // drawing part with its own document.
            HandOverFragmentUrl(destination);
            destination = destination.Left(hash);
        }
        BSTR location = AllocSysString(destination);
        BSTR frameName = AllocSysString(frame);
        // SysFreeString accepts null, so whichever of the two was made is released.
        if (!location || !frameName) {
            SysFreeString(location);
            SysFreeString(frameName);
            return false;
        }
        // The variants merely borrow their contents: frameName is freed by hand after the call, so
        // no VariantClear may be added for frameArgument. The empty variant stands in for both
        // post data and headers.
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
    });
}

void HandOverFragmentUrl(const CString& url)
{
    SetEnvironmentVariableA(kFragmentUrlVariable, url);
}

CString GetContainerUrl(IWebBrowser2* browser, const CString& documentUrl, CString& handedOver)
{
    return Guarded<CString>(CString(), [&]() -> CString {
        if (!browser)
            return CString();
        // Only the control that shows the drawing a hand-over names takes it,
        // and takes it from the environment, so no later page inherits it.
        const CString location = LocationUrl(browser);
        // Without a src of its own, the control takes the page's location as its drawing.
        const CString own = DrawingOf(documentUrl.IsEmpty() ? location : documentUrl, location);
        const CString waiting = ReadFragmentUrl();
        // Taking the URL moves it into handedOver, the caller's record, so later calls still find
        // it after the variable is deleted. A URL for another drawing stays in the environment.
        if (!waiting.IsEmpty() && DrawingOf(waiting, location).CompareNoCase(own) == 0) {
            handedOver = waiting;
            SetEnvironmentVariableA(kFragmentUrlVariable, nullptr);
        }
        // The record is checked again on each call, since the control may show a different drawing
        // by now.
        if (handedOver.IsEmpty() || DrawingOf(handedOver, location).CompareNoCase(own) != 0)
            return CString();
        return Canonical(handedOver);
    });
}

CString GetLinkTarget(bool hostPage)
{
    return Guarded<CString>(CString("_self"), [&]() -> CString {
        if (!hostPage)
            return "_self";
        const CString value = ReadUriFragment();
        // In 'pictseqno(3,main)' the comma is at 11 and the ')' at 16, so the four characters from
        // 12 give 'main'. Without the ')' the result is empty, which NavigateTo treats as '_self'.
        const int keyword = value.Find("pictseqno(");
        const int comma = value.Find(',');
        if (keyword < 0 || comma < 0)
            return "_self";
        const int close = value.Find(')', comma + 1);
        return close < 0 ? CString() : value.Mid(comma + 1, close - comma - 1);
    });
}

CString GetUriFragment(bool hostPage, const CString& documentUrl, CString& uriFragment)
{
    return Guarded<CString>(CString(), [&]() -> CString {
        if (!hostPage)
            return uriFragment;
        const CString value = ReadUriFragment();
        // Nothing handed over: the control's own fragment (from its src) stands.
        if (value.IsEmpty())
            return uriFragment;
        const CString file = DocumentFileName(documentUrl);
        const int blank = value.Find(' ');
        // With the document 'a.cgm' the value 'a.cgm pictseqno(2)' has its blank at 5; the first
        // five bytes match regardless of case, and 'pictseqno(2)' remains. Without a match the
        // whole value is the fragment.
        if (blank >= 0 &&
            _mbsnbicmp(reinterpret_cast<const unsigned char*>(static_cast<const char*>(value)),
                       reinterpret_cast<const unsigned char*>(static_cast<const char*>(file)), blank) == 0)
            uriFragment = value.Mid(blank + 1);
        else
            uriFragment = value;
        // Clearing the setting makes the hand-over a one-time event; afterwards uriFragment
        // carries it for later calls.
        IniSetString(kIniKeyUriFragment, "", kIniSectionAddOns);
        return uriFragment;
    });
}

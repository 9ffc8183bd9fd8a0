// Link following through a recording browser served by the client site's
// service provider, the fragment hand-over between control instances, and
// the language library.
#include "control_strings.h"
#include "navigation.h"
#include "navigation_language.h"
#include "navigation_test_lexpack.h"
#include "resource_module.h"
#include "settings_file.h"
#include "settings_keys.h"
#include "web_browser.h"

#include <gtest/gtest.h>

#include <servprov.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Casting each character to char keeps only the low byte, which is enough here because the test
// URLs and frame names are plain ASCII. Text outside that range would come out changed.
std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += static_cast<char>(c);
    return out;
}

// One recorded navigation, already narrowed so that a test can compare it directly with the narrow
// strings of its case table.
struct NavigateCall {
    std::string url;
    std::string target;
    long flags;
};

// Stands behind the WebBrowser object and writes down each navigation instead of carrying it out.
// Tests steer it the other way through location, which they change between calls to pretend that
// the browser has moved to another page.
class RecordingOwner : public BrowserOwner {
public:
    void Navigate(const std::wstring& url, const std::wstring& target, long flags) override
    {
        calls.push_back({Narrow(url), Narrow(target), flags});
    }
    // Built from location at each call, so a test that assigns a new location needs no new browser
    // object.
    std::wstring LocationUrl() const override { return std::wstring(location.begin(), location.end()); }
    std::wstring LocationName() const override { return std::wstring(); }
    IDispatch* Document() override { return nullptr; }
    HWND Window() const override { return nullptr; }

    std::string location;
    std::vector<NavigateCall> calls;
};

// A client site whose service provider answers the browser service.
class Site final : public IOleClientSite, public IServiceProvider {
public:
    // The two arguments break the lookup at different points. With provides false the site denies
    // having IServiceProvider at all; with a null browser the provider is there, but QueryService
    // refuses.
    Site(IWebBrowser2* browser, bool provides) : m_browser(browser), m_provides(provides) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        *object = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IOleClientSite))
            *object = static_cast<IOleClientSite*>(this);
        else if (m_provides && IsEqualIID(iid, IID_IServiceProvider))
            *object = static_cast<IServiceProvider*>(this);
        if (!*object)
            return E_NOINTERFACE;
        // Counted only after an interface was found. A refused query leaves the count alone, so
        // the caller owes no Release for it.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // The count never deletes the object. That lets tests keep a Site on the stack and still read
    // references after the code under test has finished with it.
    ULONG STDMETHODCALLTYPE Release() override { return --references; }
    HRESULT STDMETHODCALLTYPE SaveObject() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetContainer(IOleContainer**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowObject() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnShowWindow(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryService(REFGUID service, REFIID iid, void** object) override
    {
        *object = nullptr;
        const GUID browserApp = {0x0002DF05, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
        // Just this one service identifier is answered, and only if a browser was given. A lookup
        // that asked for another service would find nothing.
        if (!m_browser || !IsEqualGUID(service, browserApp))
            return E_NOINTERFACE;
        // The browser's own QueryInterface hands out the pointer, so the reference the caller
        // receives belongs to the browser and not to this site.
        return m_browser->QueryInterface(iid, object);
    }

    // Starts at 1 for the test's own hold on the object. A value of 1 after a call therefore means
    // that each AddRef made during the call was matched by a Release.
    ULONG references = 1;

private:
    IWebBrowser2* m_browser;
    bool m_provides;
};

std::string Environment()
{
    char buffer[4096];
    const DWORD length = GetEnvironmentVariableA(kFragmentUrlVariable, buffer, sizeof buffer);
    // GetEnvironmentVariableA returns 0 for a missing variable and the required size when the
    // buffer is too small. Both cases become "<unset>", and so does a variable that exists with an
    // empty value.
    return length && length < sizeof buffer ? std::string(buffer) : std::string("<unset>");
}

std::string UriFragmentSetting()
{
    // Zero-filled so that the result is an empty string if the read writes nothing into it.
    char buffer[256] = {};
    long capacity = sizeof buffer;
    IniGetString(kIniKeyUriFragment, kIniSectionAddOns, &capacity, buffer);
    return buffer;
}

// GetTempPathA ends its result with a backslash, so the name can follow directly. The process id
// keeps simultaneous runs apart, while the same name within one process gives the same folder
// again; an already existing folder is simply reused.
std::string TempFolder(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + name + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(path.c_str(), nullptr);
    return path;
}

// Each test starts with a fresh settings file, no hand-over and a browser
// on a drawing at file://d/a.cgm.
class Navigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_ini = TempFolder("navini") + "\\Lumeno.ini";
        // Mode "wb" creates the file or empties an existing one. The path is the same for each
        // test in this process, so settings from an earlier test would otherwise show up here.
        FILE* file = std::fopen(m_ini.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        ASSERT_TRUE(IniOpen(m_ini.c_str()));
        // The environment belongs to the whole process, so a hand-over left by another test would
        // still be visible.
        SetEnvironmentVariableA(kFragmentUrlVariable, nullptr);
        owner.location = "file://d/a.cgm";
        m_browser = new WebBrowser(&owner);
        // What the control holds: the browser its site's provider serves.
        Site site(m_browser, true);
        int designMode = -1;
        // The pointer returned here carries its own reference, separate from the one that new gave
        // m_browser, which is why TearDown releases both. The site is a local that ends with
        // SetUp; the browser pointer is used long after it is gone.
        browser = GetWebBrowser(&site, true, designMode);
        ASSERT_NE(browser, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a fatal failure in SetUp, and browser is still null if the
        // lookup there found nothing.
        if (browser)
            browser->Release();
        m_browser->Release();
        SetEnvironmentVariableA(kFragmentUrlVariable, nullptr);
        DeleteFileA(m_ini.c_str());
    }

    // The browser is given this object's address. TearDown drops the browser references before the
    // fixture's members are destroyed, so the owner is still there for those releases.
    RecordingOwner owner;
    IWebBrowser2* browser = nullptr;
    WebBrowser* m_browser = nullptr;

private:
    std::string m_ini;
};

// The first row is the complete chain from site to provider to browser, and each other row breaks
// it at one point. Design mode yields no browser even though the site could serve one.
TEST_F(Navigation, TheBrowserComesThroughTheSitesServiceProvider)
{
    struct Case {
        const char* name;
        bool site;
        bool provides;
        bool serves;
        bool userMode;
        bool found;
        // Expected value of the output argument: 1 only in the row where userMode is false. A
        // failed lookup in user mode still has to report 0.
        int designMode;
    } cases[] = {
        {"browser page", true, true, true, true, true, 0},
        {"design mode", true, true, true, false, false, 1},
        {"no client site", false, true, true, true, false, 0},
        {"site without provider", true, false, true, true, false, 0},
        {"provider without browser", true, true, false, true, false, 0},
    };
    for (const Case& c : cases) {
        Site site(c.serves ? m_browser : nullptr, c.provides);
        // Neither expected value is -1, so a call that left the argument unwritten would fail the
        // check.
        int designMode = -1;
        IWebBrowser2* found = GetWebBrowser(c.site ? &site : nullptr, c.userMode, designMode);
        EXPECT_EQ(found != nullptr, c.found) << c.name;
        EXPECT_EQ(designMode, c.designMode) << c.name;
        EXPECT_EQ(site.references, 1u) << c.name << ": the provider is released";
        if (found) {
            // The cast matters because an interface pointer to a C++ object need not have the same
            // address as the pointer to the object itself.
            EXPECT_EQ(found, static_cast<IWebBrowser2*>(m_browser)) << c.name;
            found->Release();
        }
    }
}

TEST_F(Navigation, LinksBecomeNavigateCalls)
{
    // Over 259 characters: combining fails and the URL goes on as given.
    const std::string longPath = "http://h/" + std::string(260, 'x');
    const std::string longDrive = "c:\\d\\" + std::string(260, 'y');
    struct Case {
        const char* name;
        // Host-page links may carry their fragment after a '%', which goes to the settings file.
        // The separator is neither simply the first '%' nor the last: "a%20b.htm%pictid(p1)"
        // splits at the second one, "n.htm%pictid(a%2Cb)" at the first, and "a%20b.htm" not at
        // all.
        bool hostPage;
        std::string base;
        std::string url;
        // The frame the link asks for. An empty target becomes "_self", and so does one that
        // merely contains "_replace", such as "x_replace"; other names are passed on unchanged.
        const char* target;
        std::string navigated;  // empty: the browser is not asked
        // The frame the browser must receive. It is null in the rows where no navigation happens,
        // and those rows never read it.
        const char* frame;
        const char* environment;
        const char* uriFragment;
    } cases[] = {
        {"into another drawing", false, "file://d/a.cgm", "b.cgm#pictid(p2)", "", "file://d/b.cgm", "_self",
         "file://d/b.cgm#pictid(p2)", ""},
        {"into the same drawing", false, "file://d/a.cgm", "a.cgm#pictseqno(3)", "_self", "file://d/a.cgm", "_self",
         "file://d/a.cgm#pictseqno(3)", ""},
        {"upper-case drawing suffix", false, "file://d/a.cgm", "B.CGM#id(x)", "main", "file://d/B.CGM", "main",
         "file://d/B.CGM#id(x)", ""},
        {"page anchor", false, "file://d/a.cgm", "page.htm#anchor", "", "file://d/page.htm#anchor", "_self",
         "<unset>", ""},
        {"'#' at position 4", false, "", ".cgm#x", "", ".cgm#x", "_self", "<unset>", ""},
        {"_replace", false, "file://d/a.cgm", "page.htm", "_replace", "file://d/page.htm", "_self", "<unset>", ""},
        {"holding _replace", false, "file://d/a.cgm", "page.htm", "x_replace", "file://d/page.htm", "_self",
         "<unset>", ""},
        {"named frame", false, "file://d/a.cgm", "http://h/p.htm", "right", "http://h/p.htm", "right", "<unset>",
         ""},
        {"host-page '%' form", true, "file://d/a.cgm", "next.htm%pictseqno(2,main)", "", "file://d/next.htm",
         "_self", "<unset>", "pictseqno(2,main)"},
        {"host-page backslashes", true, "", longDrive + "\\next.htm%pictid(p1)", "",
         "c:/d/" + std::string(260, 'y') + "/next.htm", "_self", "<unset>", "pictid(p1)"},
        {"host-page percent escape", true, "", longPath + "/a%20b.htm", "", longPath + "/a%20b.htm", "_self",
         "<unset>", ""},
        {"host-page escape and '%' form", true, "", longPath + "/a%20b.htm%pictid(p1)", "",
         longPath + "/a%20b.htm", "_self", "<unset>", "pictid(p1)"},
        {"host-page escape inside the fragment", true, "", longPath + "/n.htm%pictid(a%2Cb)", "",
         longPath + "/n.htm", "_self", "<unset>", "pictid(a%2Cb)"},
        {"script link", false, "file://d/a.cgm", "javascript:alert(1)", "", "", nullptr, "<unset>", ""},
        {"script drawing link", false, "file://d/a.cgm", "JavaScript:x.cgm#pictid(p2)", "", "", nullptr, "<unset>",
         ""},
        {"padded script link", false, "", "  vbscript:msgbox(1)", "", "", nullptr, "<unset>", ""},
        {"script scheme with a tab", false, "", "\x01java\tscript:alert(1)", "", "", nullptr, "<unset>", ""},
        {"host-page script link", true, "file://d/a.cgm", "javascript:go()%pictid(p1)", "", "", nullptr, "<unset>",
         ""},
        {"data link", false, "file://d/a.cgm", "data:text/html,<script>x()</script>", "", "", nullptr, "<unset>",
         ""},
    };
    for (const Case& c : cases) {
        // All three places outlive a single row, so each is cleared before the next link is
        // followed. Otherwise a row that expects nothing could see the result of the one before
        // it.
        owner.calls.clear();
        SetEnvironmentVariableA(kFragmentUrlVariable, nullptr);
        ASSERT_TRUE(IniSetString(kIniKeyUriFragment, "", kIniSectionAddOns));
        const bool navigated = NavigateTo(browser, c.base.c_str(), c.hostPage, c.url.c_str(), c.target);
        // The return value is tied to the browser being asked: true for a row with a navigated
        // URL, false for a refused link.
        EXPECT_EQ(navigated, !c.navigated.empty()) << c.name;
        if (!c.navigated.empty()) {
            // Must be a fatal check, because the lines after it index the first recorded call.
            ASSERT_EQ(owner.calls.size(), 1u) << c.name;
            EXPECT_EQ(owner.calls[0].url, c.navigated) << c.name;
            EXPECT_EQ(owner.calls[0].target, c.frame) << c.name;
            EXPECT_EQ(owner.calls[0].flags, 0) << c.name;
        } else {
            // The streamed message is evaluated only when the expectation fails, that is when
            // there is a first call to index. With an empty list calls[0] is never touched.
            EXPECT_TRUE(owner.calls.empty()) << c.name << ": " << owner.calls[0].url;
        }
        // Checked for refused links too: "JavaScript:x.cgm#pictid(p2)" looks like a drawing link,
        // yet it must leave neither a navigation nor a hand-over behind.
        EXPECT_EQ(Environment(), c.environment) << c.name;
        EXPECT_EQ(UriFragmentSetting(), c.uriFragment) << c.name;
    }
}

TEST_F(Navigation, WithoutBrowserNothingIsHandedOver)
{
    // The URL carries both kinds of fragment, '#' and '%', so one call shows that neither the
    // environment nor the settings file is written when there is no browser.
    EXPECT_FALSE(NavigateTo(nullptr, "file://d/a.cgm", true, "b.cgm#pictid(p2)%pictid(p3)", ""));
    EXPECT_EQ(Environment(), "<unset>");
    EXPECT_EQ(UriFragmentSetting(), "");
    CString handedOver;
    HandOverFragmentUrl("file://d/b.cgm#pictid(p2)");
    // Even an exactly matching hand-over that is already waiting gives an empty result when the
    // control has no browser.
    EXPECT_EQ(GetContainerUrl(nullptr, "file://d/b.cgm", handedOver), "");
}

TEST_F(Navigation, TheFragmentReachesTheTargetDrawingOnce)
{
    ASSERT_TRUE(NavigateTo(browser, "http://h/d/a.cgm", false, "b.cgm#pictid(p2)", ""));
    // The target page's control: its property load and then its window
    // creation ask; both get the hand-over.
    owner.location = "http://h/d/b.cgm";
    // Plays the part of one control's own memory. The first call empties the environment, so the
    // second can only get its answer from this string, which must be the same variable in both
    // calls.
    CString target;
    EXPECT_EQ(GetContainerUrl(browser, "", target), "http://h/d/b.cgm#pictid(p2)");
    EXPECT_EQ(Environment(), "<unset>") << "consumed";
    EXPECT_EQ(GetContainerUrl(browser, "http://h/d/b.cgm", target), "http://h/d/b.cgm#pictid(p2)");
    // A later page, and another control on it, have no fragment of that link.
    owner.location = "http://h/d/other.htm";
    // A fresh string stands for a different control, which has nothing remembered and finds the
    // environment already emptied.
    CString later;
    EXPECT_EQ(GetContainerUrl(browser, "c.cgm", later), "");
    EXPECT_EQ(GetContainerUrl(browser, "b.cgm", later), "");
    // A control whose src changes away from the drawing drops it too.
    EXPECT_EQ(GetContainerUrl(browser, "http://h/d/c.cgm", target), "");
}

TEST_F(Navigation, AHandOverWaitsForItsOwnDrawing)
{
    HandOverFragmentUrl("http://h/d/b.cgm#pictid(p2)");
    owner.location = "http://h/d/index.htm";
    // Two strings for two controls on the same page, so what one has been given cannot answer for
    // the other.
    CString bystander, reader;
    EXPECT_EQ(GetContainerUrl(browser, "menu.cgm", bystander), "");
    EXPECT_EQ(Environment(), "http://h/d/b.cgm#pictid(p2)") << "not taken by another drawing";
    EXPECT_EQ(GetContainerUrl(browser, "B.cgm", reader), "http://h/d/b.cgm#pictid(p2)") << "relative src";
    EXPECT_EQ(Environment(), "<unset>");
}

TEST_F(Navigation, ASrcWithFragmentHandsItToTheSameControl)
{
    // A script sets src to 'other.cgm#pictid(p2)': the control keeps
    // 'other.cgm' and its window creation asks for the hand-over.
    HandOverFragmentUrl("other.cgm#pictid(p2)");
    owner.location = "http://h/d/page.htm";
    CString own;
    // Hand-over and src are both relative here. They match as they stand, and the result stays
    // relative instead of being combined with the page's address.
    EXPECT_EQ(GetContainerUrl(browser, "other.cgm", own), "other.cgm#pictid(p2)");
}

// The frame name is the second argument of a waiting pictseqno: "pictseqno(2,main)" gives "main".
// Without a second argument, with pictid, or outside a host page the answer is "_self". A missing
// closing bracket gives an empty target, not "_self".
TEST_F(Navigation, LinkTargetsFromTheSettingsFile)
{
    struct Case {
        const char* value;
        bool hostPage;
        const char* target;
    } cases[] = {
        {"pictseqno(2,main)", true, "main"},
        {"pictseqno(2,main)", false, "_self"},
        {"pictseqno(2,main", true, ""},
        {"pictseqno(2)", true, "_self"},
        {"pictid(p1,main)", true, "_self"},
        {"", true, "_self"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IniSetString(kIniKeyUriFragment, c.value, kIniSectionAddOns));
        EXPECT_EQ(GetLinkTarget(c.hostPage), c.target) << c.value;
        // Asking for the target must not use up the entry, because GetUriFragment still has to
        // find it afterwards.
        EXPECT_EQ(UriFragmentSetting(), c.value) << "unchanged";
    }
}

TEST_F(Navigation, UriFragmentsFromTheSettingsFile)
{
    struct Case {
        const char* name;
        bool hostPage;
        const char* value;
        const char* documentUrl;
        // The fragment the control already has. It is kept when nothing is waiting or when there
        // is no host page, and replaced otherwise.
        const char* own;
        const char* fragment;
        // What remains in the settings file after the call. Only the row without a host page
        // leaves the entry waiting.
        const char* left;
    } cases[] = {
        {"named document", true, "a.cgm pictid(p1)", "http://h/show.asp?file=a.cgm", "", "pictid(p1)", ""},
        {"named document, case", true, "A.CGM pictid(p1)", "file://d/a.cgm", "", "pictid(p1)", ""},
        {"other document", true, "a.cgm pictid(p1)", "file://d/b.cgm", "", "a.cgm pictid(p1)", ""},
        {"without blank", true, "pictseqno(2,main)", "file://d/b.cgm", "", "pictseqno(2,main)", ""},
        {"nothing waiting", true, "", "file://d/b.cgm", "pictid(p3)", "pictid(p3)", ""},
        {"no host page", false, "pictid(p1)", "file://d/b.cgm", "pictid(p3)", "pictid(p3)", "pictid(p1)"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IniSetString(kIniKeyUriFragment, c.value, kIniSectionAddOns));
        // A copy is needed because the call writes its result back into this argument as well as
        // returning it.
        CString own = c.own;
        EXPECT_EQ(GetUriFragment(c.hostPage, c.documentUrl, own), c.fragment) << c.name;
        EXPECT_EQ(own, c.fragment) << c.name;
        EXPECT_EQ(UriFragmentSetting(), c.left) << c.name;
    }
}

TEST_F(Navigation, HostPageHandOverReachesTheNextInstance)
{
    ASSERT_TRUE(NavigateTo(browser, "file://d/a.cgm", true, "next.htm%pictseqno(2,main)", ""));
    // The target has to be read before the fragment: GetUriFragment clears the entry, after which
    // the same question yields "_self", as the last check shows.
    EXPECT_EQ(GetLinkTarget(true), "main");
    CString fragment;
    EXPECT_EQ(GetUriFragment(true, "file://d/b.cgm", fragment), "pictseqno(2,main)");
    EXPECT_EQ(UriFragmentSetting(), "");
    EXPECT_EQ(GetLinkTarget(true), "_self");
}

// A document URL that is complete in itself, including a drive path, is returned unchanged, even
// without a browser. A relative one or one starting with '/' is replaced by the browser's
// location, and the result is empty if that location also starts with '/' or there is no browser.
TEST_F(Navigation, DocumentLocation)
{
    struct Case {
        const char* documentUrl;
        const char* location;  // null: no browser
        const char* result;
    } cases[] = {
        {"file://d/a.cgm", "file://d/page.htm", "file://d/a.cgm"},
        {"a.cgm", "file://d/page.htm", "file://d/page.htm"},
        {"/a.cgm", "file://d/page.htm", "file://d/page.htm"},
        {"a.cgm", "/page.htm", ""},
        {"a.cgm", nullptr, ""},
        {"c:\\d\\a.cgm", nullptr, "c:\\d\\a.cgm"},
    };
    for (const Case& c : cases) {
        owner.location = c.location ? c.location : "";
        EXPECT_EQ(GetDocumentLocation(c.documentUrl, c.location ? browser : nullptr), c.result) << c.documentUrl;
    }
}

// The language library: a project-built resource module whose strings carry
// the control's identifiers in German.
class LanguageLibrary : public ::testing::Test {
protected:
    // The MFC resource handle is shared state that SelectLanguageModule changes on success. Saving
    // and restoring it keeps later tests from loading their strings out of the language library.
    void SetUp() override { m_saved = AfxGetResourceHandle(); }
    void TearDown() override { AfxSetResourceHandle(m_saved); }

    // Builds the layout the lookup expects, the library inside a "language" folder below the
    // install folder. The copy is checked with EXPECT because gtest's fatal assertions need a
    // function returning void. Passing FALSE lets the copy replace an existing file.
    static std::string Install(const std::string& installDir)
    {
        CreateDirectoryA(installDir.c_str(), nullptr);
        const std::string folder = installDir + "\\language";
        CreateDirectoryA(folder.c_str(), nullptr);
        const std::string path = folder + "\\" + kLanguageLibrary;
        EXPECT_TRUE(CopyFileA(LEXPACK_TEST_DLL, path.c_str(), FALSE)) << path;
        return path;
    }
    // LoadString searches through the current resource handle, so the text returned shows which
    // module is really serving strings.
    static CString Text()
    {
        CString text;
        text.LoadString(IDS_LOADING_DLLS);
        return text;
    }

    const LCID german = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), SORT_DEFAULT);
    // Shares the primary language with german and differs only in the sublanguage, so a comparison
    // of whole locale ids would miss it.
    const LCID swissGerman = MAKELCID(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), SORT_DEFAULT);
    const LCID english = MAKELCID(MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), SORT_DEFAULT);

private:
    HINSTANCE m_saved = nullptr;
};

TEST_F(LanguageLibrary, GermanUsersGetItsTexts)
{
    const std::string install = TempFolder("navlang");
    Install(install);
    // The install path must work both with and without a trailing backslash.
    for (const std::string& path : {install, install + "\\"}) {
        for (LCID locale : {german, swissGerman}) {
            // Back to the test program's own resources for each round; otherwise the library
            // chosen in the previous round could satisfy the text check.
            AfxSetResourceHandle(GetModuleHandleA(nullptr));
            HINSTANCE module = SelectLanguageModule(locale, path);
            ASSERT_NE(module, nullptr) << path << " " << locale;
            EXPECT_EQ(AfxGetResourceHandle(), module);
            EXPECT_EQ(Text(), LEXPACK_LOADING_TEXT);
        }
    }
}

// Covers two separate reasons for keeping the built-in texts: an English user although the library
// is installed, and a German user whose install folder has no library. Neither may move the
// resource handle.
TEST_F(LanguageLibrary, OtherUsersAndMissingLibrariesKeepTheControlsTexts)
{
    const std::string install = TempFolder("navlang2");
    Install(install);
    const std::string empty = TempFolder("navlang3");
    AfxSetResourceHandle(GetModuleHandleA(nullptr));
    EXPECT_EQ(SelectLanguageModule(english, install), nullptr);
    EXPECT_EQ(SelectLanguageModule(german, empty), nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
    EXPECT_EQ(Text(), "Loading DLLs...");
}

TEST_F(LanguageLibrary, OnlyTheInstallFolderIsSearched)
{
    // A relative install path would name a folder below whatever the
    // current directory is.
    const std::string work = TempFolder("navlangcwd");
    // Puts a real library exactly where a relative path would lead from the current directory.
    // Without it the lookup would fail anyway and the test would prove nothing.
    Install(work + "\\relative");
    char previous[MAX_PATH];
    GetCurrentDirectoryA(sizeof previous, previous);
    ASSERT_TRUE(SetCurrentDirectoryA(work.c_str()));
    AfxSetResourceHandle(GetModuleHandleA(nullptr));
    // Both lookups run while the work folder is current. Their results are judged only after the
    // previous directory is restored, since the current directory affects the whole process.
    HINSTANCE relative = SelectLanguageModule(german, "relative");
    HINSTANCE empty = SelectLanguageModule(german, "");
    SetCurrentDirectoryA(previous);
    EXPECT_EQ(relative, nullptr);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), GetModuleHandleA(nullptr));
}

TEST_F(LanguageLibrary, ItsCodeDoesNotRun)
{
    const std::string install = TempFolder("navlang4");
    Install(install);
    // Removed first, so that a value already in the environment cannot be mistaken for one set
    // while the library was loaded.
    SetEnvironmentVariableA(LEXPACK_RAN_VARIABLE, nullptr);
    ASSERT_NE(SelectLanguageModule(german, install), nullptr);
    // With no buffer the call returns the size needed, which is at least 1 for any existing
    // variable, even an empty one. Zero therefore means that the variable does not exist.
    EXPECT_EQ(GetEnvironmentVariableA(LEXPACK_RAN_VARIABLE, nullptr, 0), 0u) << "a resource module is only read";
    // Shows that the library was really in use, so the missing variable is not just the result of
    // a load that never happened.
    EXPECT_EQ(Text(), LEXPACK_LOADING_TEXT);
}

}  // namespace

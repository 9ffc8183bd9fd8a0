/*
 * Loads a page or drawing, creates its objects in one reused window, runs its scripts and pumps
 * messages until a quit is posted. Open first tears down the previous page through ClosePage, then
 * fetches, parses and creates the objects, and only then runs scripts, so script code finds the
 * objects in place. Object events come back through OnEvent to the functions that RunScripts
 * listed in m_handlers. Navigate does not load by itself: it leaves the URL in m_pending and posts
 * a message that WindowProc answers with Open. Reported errors add up in m_errors across pages and
 * decide what Run returns.
 */
#include "page_container.h"

#include "host_text.h"
#include "object_site.h"
#include "page_dom.h"
#include "page_url.h"
#include "property_bag.h"
#include "window_png.h"

#include <cguid.h>
#include <comcat.h>
#include <objsafe.h>
#include <olectl.h>

#include <algorithm>
#include <cctype>
#include <cwctype>

namespace {

const wchar_t kWindowClass[] = L"LumenoHostPage";
// Private to this window class; posted by Navigate and handled in WindowProc.
const UINT kNavigateMessage = WM_APP + 1;
const UINT_PTR kReadyTimer = 1;
// Passed to FetchUrl as the size limit for a page's text: 16 MiB.
const size_t kPageLimit = 16 * 1024 * 1024;
const int kMargin = 8;
// Size of the client area in pixels, without caption and borders.
const SIZE kViewport = {800, 600};

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which bytes
    // of UTF-8 text would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// An HTML length: pixels, or a percentage of `whole`; `fallback` otherwise.
int Length(const std::string& text, int fallback, int whole)
{
    // With 784 as the whole, "50%" gives 392, "150%" is capped at 100 and gives 784, and "20px"
    // gives 20 because only a percent sign right after the digits matters. Empty text, zero,
    // negative numbers and values above 10000 give the fallback.
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value <= 0 || value > 10000)
        return fallback;
    return *end == '%' ? static_cast<int>(whole * std::min(value, 100L) / 100) : static_cast<int>(value);
}

bool IsJScript(const std::string& language)
{
    std::string l = Lower(language);
    // A script that names no language counts as JScript, and the substring search also accepts
    // forms with a version or a MIME prefix, such as "JavaScript1.2" or "text/javascript".
    return l.empty() || l.find("javascript") != std::string::npos || l.find("jscript") != std::string::npos ||
           l.find("ecmascript") != std::string::npos;
}

// Safe for scripting and for initialising from the page, by the object's
// own word (IObjectSafety) or by its registered component categories.
bool IsSafeObject(IUnknown* object, const CLSID& clsid)
{
    // An object that has IObjectSafety is judged by its answer alone: both requests, for scripting
    // callers and for page data, must succeed. The registered categories are asked only when the
    // interface is missing.
    IObjectSafety* safety = nullptr;
    if (SUCCEEDED(object->QueryInterface(IID_IObjectSafety, reinterpret_cast<void**>(&safety)))) {
        bool safe = SUCCEEDED(safety->SetInterfaceSafetyOptions(IID_IDispatch, INTERFACESAFE_FOR_UNTRUSTED_CALLER,
                                                                INTERFACESAFE_FOR_UNTRUSTED_CALLER)) &&
                    SUCCEEDED(safety->SetInterfaceSafetyOptions(IID_IPersistPropertyBag,
                                                                INTERFACESAFE_FOR_UNTRUSTED_DATA,
                                                                INTERFACESAFE_FOR_UNTRUSTED_DATA));
        safety->Release();
        return safe;
    }
    ICatInformation* categories = nullptr;
    if (FAILED(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICatInformation, reinterpret_cast<void**>(&categories))))
        return false;
    CATID wanted[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
    // Compared with S_OK because S_FALSE, the answer for no match, would also pass SUCCEEDED.
    bool safe = categories->IsClassOfCategories(clsid, 2, wanted, 0, nullptr) == S_OK;
    categories->Release();
    return safe;
}

// The class registered for drawings, through their content type.
std::wstring DrawingClass()
{
    // Two lookups: the .cgm extension gives a content type, and the MIME database gives the class
    // id for that type. A missing value, or one too long for its buffer, gives an empty string,
    // which Open reports as no viewer.
    wchar_t type[256];
    DWORD bytes = sizeof type;
    if (RegGetValueW(HKEY_CLASSES_ROOT, L".cgm", L"Content Type", RRF_RT_REG_SZ, nullptr, type, &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    std::wstring key = std::wstring(L"MIME\\Database\\Content Type\\") + type;
    wchar_t clsid[64];
    // The first call overwrote the size with the length it read, so it must be set again for the
    // second buffer.
    bytes = sizeof clsid;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), L"CLSID", RRF_RT_REG_SZ, nullptr, clsid, &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    return clsid;
}

std::string AttributeText(const std::string& text)
{
    // Escapes what could end a double-quoted attribute or be read as an entity, so that a URL
    // containing a=1&b=2 comes through the HTML parser unchanged.
    std::string out;
    for (char c : text)
        out += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : c == '<' ? std::string("&lt;")
                                                                                           : std::string(1, c);
    return out;
}

// "Name(a, b)" -> "Name" and "a, b".
void SplitEvent(const std::string& event, std::string& name, std::string& parameters)
{
    size_t open = event.find('(');
    // With no parenthesis, open is npos and substr takes the whole text as the name. A missing
    // closing parenthesis makes everything after the opening one the parameters.
    name = event.substr(0, open);
    parameters.clear();
    if (open != std::string::npos) {
        size_t close = event.find(')', open);
        parameters = event.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    auto trim = [](std::string& s) {
        // For text that is all blanks this first erase empties the string; the next then finds
        // nothing, and npos + 1 wraps to 0, which is still a valid position.
        s.erase(0, s.find_first_not_of(" \t\r\n"));
        s.erase(s.find_last_not_of(" \t\r\n") + 1);
    };
    trim(name);
}

bool IsIdentifierList(const std::string& parameters)
{
    // The parameters are pasted into script source by RunScripts, so characters that could end the
    // parameter list, such as a parenthesis or brace, must not pass. An empty list passes, as for
    // an event without parameters.
    return std::all_of(parameters.begin(), parameters.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '$' || c == ',' || c == ' ' || c == '\t';
    });
}

}  // namespace

// Saving an image needs the ready check, so a PNG path turns on untilReady as well.
PageContainer::PageContainer(bool untilReady, const std::wstring& png)
    : m_untilReady(untilReady || !png.empty()), m_png(png)
{
}

PageContainer::~PageContainer()
{
    // Comes first, because closing the page still uses the window and the frame.
    ClosePage();
    // The window ends with the process, as the container is the process's
    // one: destroying a shown window makes Wine wait 2 s for a window
    // manager, which a headless display lacks. It no longer reaches us.
    if (m_window)
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    if (m_frame)
        m_frame->Release();
    if (m_browser) {
        m_browser->Detach();
        m_browser->Release();
    }
}

void PageContainer::Print(const std::string& line)
{
    std::string text = line;
    // Keeps one report on one line, even when an alert or error text has line breaks of its own.
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    text += '\n';
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void PageContainer::Error(int line, const std::string& text)
{
    // Counting here is what turns the exit status to 1. A line of 0 or less means the error
    // belongs to no line, and the number is left out of the message.
    ++m_errors;
    Print("error: " + Utf8FromWide(m_url) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text);
}

bool PageContainer::EnsureWindow()
{
    // The window, frame and browser are made once and shared by every page opened later.
    if (m_window)
        return true;
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    RECT frame = {0, 0, kViewport.cx, kViewport.cy};
    // Grows the wanted client size by the borders and caption. The left and top edges become
    // negative, so the window size has to be taken as a difference.
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // WS_CLIPCHILDREN keeps the page's background from being painted over the objects' windows.
    // The last argument carries the container to WM_NCCREATE in WindowProc.
    m_window = CreateWindowExW(0, kWindowClass, L"Lumeno", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                               CW_USEDEFAULT, frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                               windowClass.hInstance, this);
    if (!m_window)
        return false;
    m_frame = new InPlaceFrame(m_window);
    m_browser = new WebBrowser(this);
    return true;
}

LRESULT CALLBACK PageContainer::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The container's pointer is stored with this message. Messages that come before it, or after
    // the destructor has cleared the pointer, find null and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<PageContainer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Loading a page allocates; running out of memory leaves the page as it is.
    if (self) try {
        switch (message) {
        case kNavigateMessage: {
            std::wstring url;
            // Taking the URL out leaves m_pending empty. If Navigate ran twice before this message
            // arrived, the first message opens the later URL and the second finds nothing to do.
            url.swap(self->m_pending);
            // A page that cannot be shown leaves nothing to wait for.
            if (!url.empty() && !self->Open(url) && self->m_untilReady)
                PostQuitMessage(0);
            return 0;
        }
        case WM_SIZE:
            self->Relayout();
            return 0;
        case WM_TIMER:
            if (wparam == kReadyTimer)
                self->CheckReady();
            return 0;
        case WM_CLOSE:
            PostQuitMessage(0);
            return 0;
        default:
            break;
        }
    } catch (...) {
        // A C++ exception must not travel through the system's window dispatch, so it ends here.
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Stacks the objects top to bottom with a margin of 8 around them. In the 800 by 600 view,
// percentages are taken of 784 and 584; two objects without sizes become 300 by 150, the first
// from y 8 to 158 and the second from 166 to 316. The result has one rectangle for each declared
// object, in page order.
std::vector<RECT> PageContainer::Layout(const HtmlPage& page, SIZE view)
{
    std::vector<RECT> positions;
    int y = kMargin;
    for (const PageObject& object : page.objects) {
        int width = Length(object.width, 300, std::max(0, static_cast<int>(view.cx) - 2 * kMargin));
        int height = Length(object.height, 150, std::max(0, static_cast<int>(view.cy) - 2 * kMargin));
        positions.push_back(RECT{kMargin, y, kMargin + width, y + height});
        y += height + kMargin;
    }
    return positions;
}

void PageContainer::Relayout()
{
    // Resizing can happen before a page is loaded or while its objects are still to be created;
    // there is nothing to move then.
    if (!m_page || m_objects.empty())
        return;
    RECT client;
    GetClientRect(m_window, &client);
    std::vector<RECT> positions = Layout(*m_page, SIZE{client.right, client.bottom});
    for (Object& object : m_objects) {
        // Objects that could not be created are absent from m_objects, so its own index would not
        // fit. If the first of two failed, m_objects[0].declared is 1 and takes the second
        // rectangle.
        const RECT& position = positions[object.declared];
        // The site has to know the new place as well, since GetWindowContext hands it out on a
        // later activation.
        object.site->OnPosRectChange(&position);
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(object.unknown->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            inPlace->SetObjectRects(&position, &client);
            inPlace->Release();
        }
    }
}

bool PageContainer::Open(const std::wstring& url)
{
    // The old page goes before the new one is fetched, so a failed load leaves no page behind. The
    // URL is set next because Error prints it.
    ClosePage();
    m_url = url;
    std::string text;
    if (IsDrawingUrl(url)) {
        // A drawing on its own is shown by the class registered for drawings.
        std::wstring clsid = DrawingClass();
        if (clsid.empty()) {
            Error(0, "no viewer is registered for drawings");
            return false;
        }
        // The drawing is wrapped in a small page whose single object fills the view, so everything
        // after this point works the same for both kinds.
        text = "<html><body><object id=\"drawing\" classid=\"clsid:" + Utf8FromWide(clsid) +
               "\" width=\"100%\" height=\"100%\"><param name=\"src\" value=\"" + AttributeText(Utf8FromWide(url)) +
               "\"></object></body></html>";
    } else {
        std::string problem;
        if (!FetchUrl(url, text, problem, kPageLimit)) {
            Error(0, problem);
            return false;
        }
    }
    // Made only after the text has arrived, so a first page that cannot be fetched opens no
    // window.
    if (!EnsureWindow()) {
        Error(0, "cannot create the page window");
        return false;
    }
    auto page = std::make_shared<HtmlPage>(ParseHtmlPage(text));
    m_page = page;
    std::wstring title = WideFromUtf8(page->title.empty() ? Utf8FromWide(url) : page->title);
    SetWindowTextW(m_window, title.c_str());
    RECT client;
    GetClientRect(m_window, &client);
    std::vector<RECT> positions = Layout(*page, SIZE{client.right, client.bottom});
    ShowWindow(m_window, SW_SHOW);

    // The lookup reads m_objects at the time of the call, so it also finds objects created after
    // the document. Ids are compared exactly, the first match wins, and the caller receives its
    // own reference.
    m_document = new PageDocument(page, url, [this](const std::string& id) -> IDispatch* {
        for (const Object& object : m_objects)
            if (object.id == id && object.dispatch) {
                object.dispatch->AddRef();
                return object.dispatch;
            }
        return nullptr;
    });
    m_scriptWindow = new PageWindow(this);
    if (!m_script.Start()) {
        Error(0, m_script.LastError());
        return false;
    }
    // Script errors carry their own source and line, so they are counted and printed here instead
    // of through Error, which would put the page's URL in front.
    m_script.OnError([this](const ScriptError& error) {
        ++m_errors;
        Print("error: " + error.source + ":" + std::to_string(error.line) + ": " + error.text);
    });
    m_script.AddGlobalObject(L"window", m_scriptWindow->GetIDispatch(false));
    // The index is kept with each object so that Relayout can find its rectangle again, even when
    // an earlier object failed.
    for (size_t i = 0; i < page->objects.size(); ++i)
        CreateObject(page->objects[i], i, positions[i]);
    // Paints the window now, before scripts that may take long.
    UpdateWindow(m_window);
    RunScripts();
    m_scriptsRan = true;
    // Ticks every 50 ms until CheckReady finds every object ready and stops the timer.
    if (m_untilReady)
        SetTimer(m_window, kReadyTimer, 50, nullptr);
    return true;
}

void PageContainer::CreateObject(const PageObject& declared, size_t index, const RECT& position)
{
    // CLSIDFromString needs braces, so they are added when the class id comes without them, as it
    // usually does in HTML.
    std::wstring name = WideFromUtf8(declared.classId);
    if (!name.empty() && name.front() != L'{')
        name = L"{" + name + L"}";
    CLSID clsid;
    if (name.empty() || FAILED(CLSIDFromString(name.c_str(), &clsid))) {
        Error(declared.line, "object without a class id");
        return;
    }
    Object object;
    object.id = declared.id;
    object.declared = index;
    HRESULT status = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object.unknown));
    if (FAILED(status)) {
        Error(declared.line, "cannot create the object " + Utf8FromWide(name) + " (" + HexStatus(status) + ")");
        return;
    }
    // Checked before the object receives a site, any parameters or a script name. This early exit
    // must release the object itself, since it is not yet in m_objects for ClosePage to handle.
    if (!IsSafeObject(object.unknown, clsid)) {
        Error(declared.line, "the object " + Utf8FromWide(name) + " is not safe for a page");
        object.unknown->Release();
        return;
    }
    // COM sets the pointer to null on failure, and an object without IOleObject then skips the
    // site and activation steps but can still be scripted.
    object.unknown->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object.ole));
    object.site = new ObjectSite(m_window, position, m_frame, m_browser, m_url);
    DWORD misc = 0;
    if (object.ole)
        object.ole->GetMiscStatus(DVASPECT_CONTENT, &misc);
    // Objects with this flag want their site before their state is loaded, for instance to read
    // ambient properties meanwhile. The others receive it after loading; the two tests are
    // opposites, so it is set once.
    if (object.ole && (misc & OLEMISC_SETCLIENTSITEFIRST))
        object.ole->SetClientSite(object.site);

    IPersistPropertyBag* persist = nullptr;
    IPersistStreamInit* stream = nullptr;
    if (SUCCEEDED(object.unknown->QueryInterface(IID_IPersistPropertyBag, reinterpret_cast<void**>(&persist)))) {
        auto* bag = new ParamBag(declared.params);
        status = persist->Load(bag, nullptr);
        bag->Release();
        persist->Release();
        // A failed load or activation is counted as an error, but the object stays on the page,
        // reachable from scripts and closed with the others.
        if (FAILED(status))
            Error(declared.line, "the object did not load its parameters (" + HexStatus(status) + ")");
    } else if (SUCCEEDED(object.unknown->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&stream)))) {
        // An object that takes no property bag still has to be told to start from its default
        // state.
        stream->InitNew();
        stream->Release();
    }
    if (object.ole && !(misc & OLEMISC_SETCLIENTSITEFIRST))
        object.ole->SetClientSite(object.site);
    if (object.ole) {
        // DoVerb gets a copy of the rectangle.
        RECT place = position;
        status = object.ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, object.site, 0, m_window, &place);
        if (FAILED(status))
            Error(declared.line, "the object did not activate (" + HexStatus(status) + ")");
    }
    object.unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object.dispatch));
    object.events = std::make_unique<EventConnection>();
    // The callback holds its own copy of the id, because the local object is moved into the list
    // and does not outlive this method.
    std::string id = object.id;
    object.events->Connect(object.unknown, [this, id](const std::wstring& event, DISPPARAMS* arguments) {
        OnEvent(id, event, arguments);
    });
    // An object without an id has no name that script code could use, so it is not added.
    if (object.dispatch && !object.id.empty())
        m_script.AddObject(WideFromUtf8(object.id), object.dispatch);
    m_objects.push_back(std::move(object));
}

void PageContainer::RunScripts()
{
    std::string source = Utf8FromWide(m_url);
    for (const PageScript& script : m_page->scripts) {
        if (script.external) {
            Error(script.line, "scripts from other files are not run");
            continue;
        }
        if (!IsJScript(script.language)) {
            Error(script.line, "the script language \"" + script.language + "\" is not run");
            continue;
        }
        std::string code = script.code;
        // A block with both a FOR id and an event becomes a handler function; any other block runs
        // as it stands. A first handler with event "Pick(x, y)" becomes "function
        // lumenoHandler0(x, y) {" followed by its code, and is listed under the event "pick".
        if (!script.forId.empty() && !script.event.empty()) {
            std::string event;
            std::string parameters;
            SplitEvent(script.event, event, parameters);
            if (event.empty() || !IsIdentifierList(parameters)) {
                Error(script.line, "malformed event \"" + script.event + "\"");
                continue;
            }
            // A function of its own, opened on the block's first line so
            // that error lines stay those of the page.
            std::wstring function = L"lumenoHandler" + std::to_wstring(m_handlers.size());
            // The closing brace goes on a line of its own, so that a // comment at the end of the
            // code cannot swallow it.
            code = "function " + Utf8FromWide(function) + "(" + parameters + ") {" + code + "\n}";
            m_handlers.push_back(Handler{script.forId, Lower(event), function});
        }
        // For a handler this only defines the function; its body runs when OnEvent calls it. The
        // starting line is at least 1.
        m_script.RunBlock(code, source, static_cast<unsigned>(std::max(script.line, 1)));
    }
}

void PageContainer::OnEvent(const std::string& objectId, const std::wstring& event, DISPPARAMS* arguments)
{
    // Event names match without regard to case, as RunScripts stored them in lower case, while
    // object ids must match exactly. Several handlers for one event run in page order.
    std::string name = Lower(Utf8FromWide(event));
    // Handlers may navigate or close; the list stays as it is meanwhile.
    std::vector<std::wstring> functions;
    for (const Handler& handler : m_handlers)
        if (handler.objectId == objectId && handler.event == name)
            functions.push_back(handler.function);
    for (const std::wstring& function : functions)
        m_script.CallFunction(function, arguments);
}

void PageContainer::CheckReady()
{
    // KillTimer does not take back a tick that is already queued, so one may still arrive while
    // the next page is being loaded.
    if (!m_scriptsRan)
        return;
    for (const Object& object : m_objects) {
        if (!object.dispatch)
            continue;
        VARIANT state;
        VariantInit(&state);
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        // An object without a ready state counts as ready.
        if (SUCCEEDED(object.dispatch->Invoke(DISPID_READYSTATE, IID_NULL, LOCALE_USER_DEFAULT,
                                              DISPATCH_PROPERTYGET, &none, &state, nullptr, nullptr))) {
            VARIANT number;
            VariantInit(&number);
            // The state may come in another numeric type, so it is converted first. A value that
            // cannot be converted counts as not ready.
            bool ready = SUCCEEDED(VariantChangeType(&number, &state, 0, VT_I4)) && number.lVal == READYSTATE_COMPLETE;
            VariantClear(&state);
            // One unfinished object is enough to wait for the next tick.
            if (!ready)
                return;
        }
    }
    // Stopped first, so that no further tick can save the image a second time.
    KillTimer(m_window, kReadyTimer);
    if (!m_png.empty())
        SaveObjectWindow();
    PostQuitMessage(0);
}

void PageContainer::SaveObjectWindow()
{
    // Set even when nothing is saved, so that Run does not report the image again as never tried.
    m_pngTried = true;
    // A page that reported errors shows nothing worth keeping.
    if (m_errors) {
        Print("not saved: " + Utf8FromWide(m_png) + ": the page had errors");
        return;
    }
    // Takes the first object in page order that has a window; objects without one are passed over.
    HWND shown = nullptr;
    for (const Object& object : m_objects) {
        IOleInPlaceObject* inPlace = nullptr;
        if (SUCCEEDED(object.unknown->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
            if (FAILED(inPlace->GetWindow(&shown)))
                shown = nullptr;
            inPlace->Release();
        }
        if (shown)
            break;
    }
    std::string problem = "the page has no object with a window";
    // The preset text is what gets printed when no window was found. Error also raises the count,
    // so a failed save ends with exit status 1.
    if (!shown || !SaveWindowPng(shown, m_png, problem))
        Error(0, "cannot save " + Utf8FromWide(m_png) + ": " + problem);
}

// Works on an empty container too, as Open calls it before the first page. The order matters:
// events are cut off first so that no handler is called during the teardown, then the script
// engine closes while the objects still exist, and only then are the objects closed and released.
void PageContainer::ClosePage()
{
    if (m_window)
        KillTimer(m_window, kReadyTimer);
    m_scriptsRan = false;
    m_handlers.clear();
    for (Object& object : m_objects)
        object.events->Disconnect();
    m_script.Close();
    for (Object& object : m_objects) {
        if (object.ole) {
            object.ole->Close(OLECLOSE_NOSAVE);
            // Asks the object to let go of its site, which breaks the circle of references between
            // the two.
            object.ole->SetClientSite(nullptr);
            object.ole->Release();
        }
        if (object.dispatch)
            object.dispatch->Release();
        // The object may still hold the site after this, so the site is emptied first and not just
        // released.
        object.site->Detach();
        object.site->Release();
        object.unknown->Release();
    }
    m_objects.clear();
    // An object that stayed UI-active is gone with its page.
    if (m_frame)
        m_frame->SetActiveObject(nullptr, nullptr);
    if (m_scriptWindow) {
        m_scriptWindow->Detach();
        m_scriptWindow->ExternalRelease();
        m_scriptWindow = nullptr;
    }
    if (m_document) {
        // Detached before the release, because others may hold references handed out by Document.
        m_document->Detach();
        m_document->Release();
        m_document = nullptr;
    }
    m_page.reset();
}

int PageContainer::Run()
{
    MSG message;
    // The comparison also ends the loop on -1, which GetMessage returns on failure; a plain truth
    // test would go on with an invalid message.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The active object is offered keys first. One it takes must not be dispatched as well, or
        // it would act twice.
        if (m_frame && m_frame->TranslateKey(&message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // Closed by a script before every object was ready: no image, and no success.
    if (!m_png.empty() && !m_pngTried) {
        ++m_errors;
        Print("not saved: " + Utf8FromWide(m_png) + ": the page closed before it was ready");
    }
    return m_errors ? 1 : 0;
}

void PageContainer::Navigate(const std::wstring& url, const std::wstring& target, long flags)
{
    std::wstring scheme = UrlScheme(url);
    // Relative addresses and the three listed schemes are resolved against the current page; other
    // schemes are passed on as they are. The target and flags are printed but do not affect where
    // the page opens.
    std::wstring resolved = scheme.empty() || scheme == L"http" || scheme == L"https" || scheme == L"file"
                                ? ResolveUrl(m_url, url)
                                : url;
    Print("navigate: " + Utf8FromWide(resolved) + (target.empty() ? std::string() : " target=" + Utf8FromWide(target)) +
          (flags ? " flags=" + std::to_string(flags) : std::string()));
    // The request has been printed by now, so a refused one shows both lines. Refusal is not
    // counted as an error.
    if (resolved.empty() || !MayLoad(m_url, resolved)) {
        Print("refused: " + Utf8FromWide(url));
        return;
    }
    // Other kinds of address are only reported, and the current page stays.
    if (!IsPageUrl(resolved) && !IsDrawingUrl(resolved))
        return;
    // Carried out after the caller (a control's method) has returned: the
    // page and its objects must outlive the call.
    m_pending = resolved;
    PostMessageW(m_window, kNavigateMessage, 0, 0);
}

std::wstring PageContainer::LocationName() const
{
    // Falls back to the URL when the page has no title or none is loaded.
    return m_page && !m_page->title.empty() ? WideFromUtf8(m_page->title) : m_url;
}

IDispatch* PageContainer::Document()
{
    if (!m_document)
        return nullptr;
    // The reference is for the caller, who must release it.
    m_document->AddRef();
    return m_document;
}

void PageContainer::Alert(const std::string& utf8)
{
    Print(utf8);
}

void PageContainer::CloseWindow()
{
    // Only ends the message loop. The page is taken down later by the destructor, so the script
    // that called this can still return normally.
    PostQuitMessage(0);
}

// The control's WebCGM document object with the control hosted in this
// process on an S1000D drawing served over http (http_serve.sh): mouse
// events handed to the control reach the listeners of a JScript engine
// that sees the control as "c"; a listener reloading src; the control
// closing with listeners registered.
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "install_path_scope.h"
#include "lm_ctrl.h"
#include "lm_ctrl_property_cache.h"
#include "object_site.h"
#include "property_bag.h"
#include "script_host.h"
#include "web_browser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

CommLMApp theApp;

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Pumps the thread's messages for up to `ms` or until the condition holds,
// asked after every message so that no passing state is missed.
template <typename F>
bool PumpUntil(F done, DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    while (!done()) {
        if (GetTickCount() > end)
            return false;
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else {
            Sleep(5);
        }
    }
    return true;
}

// The control active in place in a window, on plain.cgm of the served folder.
class Hosted {
public:
    explicit Hosted(HWND window) : m_window(window)
    {
        const char* port = std::getenv("CGM_HTTP_PORT");
        std::string page = std::string("http://127.0.0.1:") + (port ? port : "0") + "/page.htm";
        RECT place = {0, 0, 400, 300};
        m_frame = new InPlaceFrame(window);
        m_browser = new WebBrowser(nullptr);
        m_site = new ObjectSite(window, place, m_frame, m_browser, Wide(page));
        control = new CLmCtrl;
        ole = static_cast<IOleObject*>(control);
        ole->SetClientSite(m_site);
        auto* bag = new ParamBag(std::vector<std::pair<std::string, std::string>>{{"src", "plain.cgm"}});
        control->Load(bag, nullptr);
        bag->Release();
        ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site, 0, m_window, &place);
    }
    ~Hosted()
    {
        Close();
        ole->Release();
        m_site->Release();
        m_frame->Release();
        m_browser->Release();
    }
    void Close()
    {
        if (m_closed)
            return;
        m_closed = true;
        ole->Close(OLECLOSE_NOSAVE);
        ole->SetClientSite(nullptr);
        m_site->Detach();
    }
    bool WaitReady()
    {
        return PumpUntil([this] { return control->GetReadyState() == READYSTATE_COMPLETE; }, 20000);
    }
    // The structure's automation object, as the picture window hands it over.
    IDispatch* Structure(int index)
    {
        CLmDocCgm* document = control->GetDocument();
        CLmPic* picture = document ? document->GetCurrentPicture() : nullptr;
        if (!picture || index >= picture->GetAllAps().GetSize())
            return nullptr;
        return picture->GetAllAps().GetAt(index)->GetIDispatch(false);
    }
    CString StructureId(int index)
    {
        CLmPic* picture = control->GetDocument()->GetCurrentPicture();
        return picture->GetAllAps().GetAt(index)->GetId();
    }
    int Fire(const char* type, IDispatch* target, short button = 0, long presses = 1, float x = 0, float y = 0)
    {
        return control->FireWebCGMEvent(type, target, button, presses, x, y, 0, 0, 0, 0);
    }

    CLmCtrl* control;
    IOleObject* ole;

private:
    HWND m_window;
    InPlaceFrame* m_frame;
    WebBrowser* m_browser;
    ObjectSite* m_site;
    bool m_closed = false;
};

class WebCGMControl : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OleInitialize(nullptr);
        WNDCLASSA cls = {};
        cls.lpfnWndProc = DefWindowProcA;
        cls.hInstance = GetModuleHandleA(nullptr);
        cls.lpszClassName = "WebCGMControlPage";
        RegisterClassA(&cls);
    }
    void SetUp() override
    {
        PropertyCache::Clear();
        baseline = CCmdTarget::LiveObjects();
        m_window = CreateWindowExA(0, "WebCGMControlPage", "page", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 420,
                                   340, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(nullptr, m_window);
        hosted = new Hosted(m_window);
        ASSERT_TRUE(hosted->WaitReady());
        ASSERT_NE(nullptr, hosted->Structure(1));
        ASSERT_TRUE(script.Start());
        ASSERT_TRUE(script.AddObject(L"c", hosted->control->GetIDispatch(false)));
        ASSERT_TRUE(script.Run("var d = c.getWebCGMDocument(); var log = [];"
                               "function note(name) { return function (e) { log.push(name + ' ' + e.type + ' ' +"
                               " e.target.apsId); }; }"))
            << script.LastError();
    }
    void TearDown() override
    {
        script.Close();
        delete hosted;
        DestroyWindow(m_window);
        EXPECT_EQ(baseline, CCmdTarget::LiveObjects()) << "every object is gone with the control and the engine";
    }
    std::string Eval(const std::string& expression)
    {
        std::string text;
        if (!script.EvaluateText(expression, text))
            return "error: " + script.LastError();
        return text;
    }
    // The log since the last call, and cleared.
    std::string Log() { return Eval("(function () { var t = log.join('; '); log = []; return t; })()"); }

    InstallPathScope m_install{CGM_STAGING_DIR};
    HWND m_window = nullptr;
    long baseline = 0;
    Hosted* hosted = nullptr;
    ScriptHost script;
};

struct DeliveryRow {
    std::string setup;
    const char* type;
    int structure;  // index among the picture's structures; -1 for none
    std::string log;
    int prevented;
};

TEST_F(WebCGMControl, MouseEventsReachTheListenersOfTheirType)
{
    const std::string a = hosted->StructureId(0).str(), b = hosted->StructureId(1).str();
    const DeliveryRow rows[] = {
        {"", "click", 0, "", 0},
        {"A = note('A'); B = note('B'); d.addEventListener('click', A); d.addEventListener('click', B)", "click", 0,
         "A click " + a + "; B click " + a, 0},
        // Added again it moves to the end, and is still called once.
        {"d.addEventListener('click', A)", "click", 1, "B click " + b + "; A click " + b, 0},
        {"", "mouseup", 1, "", 0},
        {"d.addEventListener('mouseup', A)", "mouseup", 0, "A mouseup " + a, 0},
        // No structure under the mouse: no listener is called.
        {"", "click", -1, "", 0},
        {"d.removeEventListener('click', B)", "click", 0, "A click " + a, 0},
        // A listener that throws does not stop the next one.
        {"d.addEventListener('click', function (e) { throw 1; }); d.addEventListener('click', B)", "click", 0,
         "A click " + a + "; B click " + a, 0},
        // A listener cancels the window's handling of its event only.
        {"d.addEventListener('mousedown', function (e) { c.preventDefaultBehavior = true; })", "mousedown", 0, "",
         1},
        {"", "click", 0, "A click " + a + "; B click " + a, 0},
        {"d.addEventListener('mousedown', note('C'))", "mousedown", 1, "C mousedown " + b, 1},
    };
    for (const DeliveryRow& row : rows) {
        ASSERT_TRUE(script.Run(row.setup)) << row.setup << ": " << script.LastError();
        IDispatch* target = row.structure < 0 ? nullptr : hosted->Structure(row.structure);
        EXPECT_EQ(row.prevented, hosted->Fire(row.type, target)) << row.setup << " / " << row.type;
        EXPECT_EQ(row.log, Log()) << row.setup << " / " << row.type;
    }
}

TEST_F(WebCGMControl, TheEventCarriesTheMouseState)
{
    ASSERT_TRUE(script.Run("d.addEventListener('click', function (e) { kept = e; })")) << script.LastError();
    EXPECT_EQ(0, hosted->control->FireWebCGMEvent("click", hosted->Structure(1), 2, 2, 12.5f, -3.25f, 1, 0, 1, 0));
    EXPECT_EQ(
        "click " + hosted->StructureId(1).str() + " 2 2 12.5 -3.25 true false true false",
        Eval("[kept.type, kept.target.apsId, kept.button, kept.numPressed, kept.clientX, kept.clientY, kept.ctrlKey,"
             " kept.shiftKey, kept.altKey, kept.metaKey].join(' ')"));
    EXPECT_EQ("true", Eval("kept.target === d.firstPicture.getAppStructureById(kept.target.apsId)"));
}

// A listener that loads another drawing: the delivery ends on the drawing it
// began on, and the new one comes after it.
TEST_F(WebCGMControl, AListenerSettingSrcReloadsAfterTheDelivery)
{
    for (const char* write : {"c.src = 'gzipped.cgm'", "d.src = 'gzipped.cgm'"}) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(script.Run(std::string("R = function (e) { ") + write + "; }; d.addEventListener('click', R);"
                               "S = function (e) { log.push([d.src, d.firstPicture !== null, e.target.apsId]"
                               ".join(' ')); }; d.addEventListener('click', S);"))
            << script.LastError();
        CLmDocCgm* before = hosted->control->GetDocument();
        const std::string id = hosted->StructureId(0).str();
        hosted->Fire("click", hosted->Structure(0));
        EXPECT_EQ(before, hosted->control->GetDocument());
        EXPECT_EQ(std::string(strstr(write, "c.src") ? "gzipped.cgm" : "plain.cgm") + " true " + id, Log());
        ASSERT_TRUE(PumpUntil([&] { return hosted->control->GetReadyState() != READYSTATE_COMPLETE; }, 20000));
        ASSERT_TRUE(hosted->WaitReady());
        EXPECT_EQ("gzipped.cgm", Eval("d.src"));
        EXPECT_EQ("true", Eval("d.firstPicture.firstChild.apsId.length > 0"));
        ASSERT_TRUE(script.Run("d.removeEventListener('click', R); d.removeEventListener('click', S);"
                               "c.src = 'plain.cgm'"));
        ASSERT_TRUE(PumpUntil([&] { return hosted->control->GetReadyState() != READYSTATE_COMPLETE; }, 20000));
        ASSERT_TRUE(hosted->WaitReady());
    }
}

// The control closes while listeners that refer to it are registered.
TEST_F(WebCGMControl, ClosingTheControlLetsGoOfItsListeners)
{
    ASSERT_TRUE(script.Run("d.addEventListener('click', function (e) { kept = e; c.preventDefaultBehavior = true; });"
                           "d.addEventListener('mouseup', note('A'));"))
        << script.LastError();
    EXPECT_EQ(1, hosted->Fire("click", hosted->Structure(0)));
    hosted->Close();
    // The object kept by the script reads neutral values and calls no one.
    EXPECT_EQ("|0|", Eval("[d.src, d.metafileVersion, d.firstPicture].join('|')"));
    ASSERT_TRUE(script.Run("d.addEventListener('mouseup', note('B'))")) << script.LastError();
    EXPECT_EQ(0, hosted->Fire("mouseup", hosted->Structure(0)));
    EXPECT_EQ("", Log());
}

}  // namespace

// The control's WebCGM document object with the control hosted in this
// process on an S1000D drawing served over http (http_serve.sh): mouse
// events handed to the control reach the listeners of a JScript engine
// that sees the control as "c"; a listener reloading src; the control
// closing with listeners registered.
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "hosted_control.h"
#include "lm_ctrl.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hosted::PumpUntil;

// The control active in place in a window, on plain.cgm of the served folder.
class Hosted : public hosted::HostedControl {
public:
    explicit Hosted(HWND window) : HostedControl(window, hosted::PageUrl(), {{"src", "plain.cgm"}})
    {
        Activate();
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
};

class WebCGMControl : public hosted::ControlPageTest {
protected:
    void SetUp() override
    {
        ControlPageTest::SetUp();
        if (HasFatalFailure())
            return;
        baseline = CCmdTarget::LiveObjects();
        hosted = new Hosted(Page());
        ASSERT_TRUE(hosted->WaitReady());
        ASSERT_NE(nullptr, hosted->Structure(1));
        ASSERT_TRUE(script.Start());
        ASSERT_TRUE(script.AddObject(L"c", hosted->Dispatch()));
        ASSERT_TRUE(script.Run("var d = c.getWebCGMDocument(); var log = [];"
                               "function note(name) { return function (e) { log.push(name + ' ' + e.type + ' ' +"
                               " e.target.apsId); }; }"))
            << script.LastError();
    }
    void TearDown() override
    {
        script.Close();
        delete hosted;
        ControlPageTest::TearDown();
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

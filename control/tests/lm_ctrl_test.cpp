// The control object hosted in this process as a page would host it: a
// client site naming the page, parameters from a property bag, in-place
// activation in a window, events through the connection point, the
// download over http from 127.0.0.1 (http_serve.sh) into the document.
#include "document/lm_doc_cgm.h"
#include "hosted_control.h"
#include "install_path_scope.h"
#include "lm_ctrl.h"
#include "lumeno_prop_page.h"
#include "modal_driver.h"
#include "property_bag.h"

#include <commctrl.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using hosted::HttpBase;
using hosted::PageUrl;
using hosted::Params;
using hosted::PumpUntil;
using hosted::ServedFile;
using hosted::Wide;

// A file that cannot be opened gives a marker text, so it is not mistaken for an empty one.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One control on a page, with what these tests read back of it.
class Hosted : public hosted::HostedControl {
public:
    using HostedControl::HostedControl;
    // The saved parameters, by name.
    std::map<std::string, std::string> Saved()
    {
        // The control writes into an empty bag. The last argument asks for every property,
        // including those still at their defaults, which the default cases rely on.
        auto* bag = new ParamBag({});
        control->Save(bag, FALSE, TRUE);
        std::map<std::string, std::string> values;
        for (const char* name : {"src", "picPath", "picWidth", "picHeight", "bars", "fixed", "background",
                                 "viewport", "mapping", "halign", "valign", "vpLeft"}) {
            VARIANT value;
            VariantInit(&value);
            // The type set beforehand tells the bag that a string is wanted.
            value.vt = VT_BSTR;
            std::wstring wide = Wide(name);
            if (SUCCEEDED(bag->Read(wide.c_str(), &value, nullptr)) && value.vt == VT_BSTR) {
                std::wstring text(value.bstrVal, SysStringLen(value.bstrVal));
                // Characters are narrowed one by one, which is right for ASCII only. A name the
                // control did not save gets no entry.
                values[name] = std::string(text.begin(), text.end());
            }
            VariantClear(&value);
        }
        bag->Release();
        return values;
    }
    HENHMETAFILE Drawing() const
    {
        // The control may have no document, so a null result means either no document or a
        // document without a drawing.
        CLmDocCgm* document = control->GetDocument();
        return document ? document->GetMetafile() : nullptr;
    }
};

class ControlTest : public hosted::ControlPageTest {};

// A page with the file scheme counts as local, which matters for picPath, and the tests using it
// need no server for the page.
const char kFilePage[] = "file:///C:/pages/page.htm";

// The second member holds only the names to compare, so a case says nothing about the other
// parameters.
struct ParamCase {
    Params params;
    std::map<std::string, std::string> saved;
};

TEST_F(ControlTest, PageParametersReadBackBySaving)
{
    // Saved texts are in normal form: "1.5 2" becomes four numbers with six decimals, missing ones
    // being 0, and a percentage keeps its sign. Alignment words are matched without regard to
    // case, and "center" for valign is saved as "middle". An unknown word such as "off" for
    // background gives the default.
    const ParamCase cases[] = {
        {{{"viewport", "10% 20% 50% 60%"}}, {{"viewport", "10% 20% 50% 60%"}}},
        {{{"viewport", "1.5 2"}}, {{"viewport", "1.500000 2.000000 0.000000 0.000000"}}},
        {{{"viewport", "  3%   4  "}}, {{"viewport", "3% 4.000000 0.000000 0.000000"}}},
        // Tokens that do not scan, or scan to no finite number, are 0.
        {{{"viewport", "x nan inf 7%"}}, {{"viewport", "0.000000 0.000000 0.000000 7%"}}},
        {{{"halign", "JUSTIFIED"}, {"valign", "center"}}, {{"halign", "justified"}, {"valign", "middle"}}},
        {{{"halign", "Left"}, {"valign", "BOTTOM"}}, {{"halign", "left"}, {"valign", "bottom"}}},
        {{{"halign", "right"}, {"valign", "top"}}, {{"halign", "right"}, {"valign", "top"}}},
        {{}, {{"fixed", "no"}, {"background", "enable"}, {"mapping", "fit"}, {"halign", "middle"},
              {"valign", "middle"}, {"viewport", "0.000000 0.000000 0.000000 0.000000"}, {"bars", ""}}},
        {{{"fixed", "No"}}, {{"fixed", "no"}}},
        {{{"fixed", "0"}}, {{"fixed", "yes"}}},
        {{{"background", "DISABLE"}, {"mapping", "Fill"}}, {{"background", "disable"}, {"mapping", "fill"}}},
        {{{"background", "off"}, {"mapping", "stretch"}}, {{"background", "enable"}, {"mapping", "fit"}}},
        // Unknown names are ignored; malformed numbers keep the default.
        {{{"zoom", "7"}, {"picWidth", "abc"}, {"picHeight", "12"}}, {{"picWidth", "0"}, {"picHeight", "12"}}},
        {{{"bars", "NO"}}, {{"bars", ""}}},
    };
    for (const ParamCase& c : cases) {
        Hosted hosted(Page(), kFilePage, c.params);
        ASSERT_EQ(S_OK, hosted.loaded);
        std::map<std::string, std::string> saved = hosted.Saved();
        // The lookup yields an empty string for a name that was not saved, so an expected "" fits
        // both an absent and an empty value.
        for (const auto& want : c.saved)
            EXPECT_EQ(want.second, saved[want.first]) << want.first << " after " << c.params.size() << " params";
        // "NO" for bars is saved as an empty text, so its effect can only be seen by asking the
        // control.
        bool hides = c.params == Params{{"bars", "NO"}};
        EXPECT_EQ(hides ? 1 : 0, hosted.control->AreBarsHidden());
    }
}

TEST_F(ControlTest, AControlWithoutSrcTakesTheSrcSavedOnItsPageOnly)
{
    Hosted first(Page(), PageUrl(), {{"src", "plain.cgm"}});
    // Called for its side effect: saving is what records the src for this page, and the returned
    // values are not needed.
    first.Saved();
    Hosted second(Page(), PageUrl(), {});
    EXPECT_EQ(first.control->GetDocumentUrl(), second.control->GetDocumentUrl());
    EXPECT_EQ("plain.cgm", std::string(second.control->GetDocumentUrl()));
    // Another page on the same server, which shows that the saved src belongs to the full page
    // address and not to the host.
    Hosted other(Page(), HttpBase() + "other.htm", {});
    EXPECT_EQ("", std::string(other.control->GetDocumentUrl()));
    // Nothing to load: complete at once.
    EXPECT_EQ(READYSTATE_COMPLETE, other.control->GetReadyState());
}

TEST_F(ControlTest, DrawingsPlainAndGzippedReachTheDocumentByteIdentical)
{
    const std::string original = ReadFile(ServedFile("plain.cgm"));
    for (const char* name : {"plain.cgm", "gzipped.cgm"}) {
        // Each name runs through the same steps. The local copy must hold the inflated bytes, so
        // the gzipped file is compared with the plain original too.
        Hosted hosted(Page(), PageUrl(), {{"src", name}});
        ASSERT_EQ(S_OK, hosted.Activate()) << name;
        ASSERT_TRUE(hosted.WaitReady()) << name;
        EXPECT_EQ(original, ReadFile(std::string(hosted.control->GetLocalCopy()))) << name;
        EXPECT_NE(nullptr, hosted.Drawing()) << name << "\n" << hosted.control->Log().GetText();
        // The title is the name given in src, not that of the local copy.
        EXPECT_EQ(name, std::string(hosted.control->GetDocument()->GetTitle()));
        // Complete only once the drawing is in the document.
        EXPECT_EQ((std::vector<long>{READYSTATE_LOADING, READYSTATE_INTERACTIVE, READYSTATE_LOADING,
                                     READYSTATE_COMPLETE}),
                  hosted.ReadyStates())
            << name;
        // A drawing that arrived but left an error in the log would still be a failure.
        EXPECT_EQ(0, hosted.control->Log().GetErrorCount()) << hosted.control->Log().GetText();
    }
}

TEST_F(ControlTest, PercentEscapesInSrcAreDecodedOnce)
{
    const std::string original = ReadFile(ServedFile("plain.cgm"));
    // In the src below "%25" stands for "%", so one decoding gives "p%41.cgm", the copy made here.
    // A second decoding would give "pA.cgm", which holds text that is not a drawing, so the
    // mistake would show.
    const std::string escaped = ServedFile("p%41.cgm");
    const std::string decodedTwice = ServedFile("pA.cgm");
    ASSERT_TRUE(CopyFileA(ServedFile("plain.cgm").c_str(), escaped.c_str(), FALSE));
    std::ofstream(decodedTwice) << "not a drawing";
    // The same src is resolved once against an http page and once against a file page, since both
    // kinds of address must decode it the same way.
    for (const std::string& page : {PageUrl(), "file:///" + ServedFile("page.htm")}) {
        Hosted hosted(Page(), page, {{"src", "p%2541.cgm"}});
        ASSERT_EQ(S_OK, hosted.Activate()) << page;
        ASSERT_TRUE(hosted.WaitReady()) << page;
        // Compared inside EXPECT_TRUE, so a mismatch prints the page and not two binary files.
        EXPECT_TRUE(original == ReadFile(std::string(hosted.control->GetLocalCopy()))) << page;
        EXPECT_NE(nullptr, hosted.Drawing()) << page << "\n" << hosted.control->Log().GetText();
    }
    DeleteFileA(escaped.c_str());
    DeleteFileA(decodedTwice.c_str());
}

// The second member is a part of the log text, searched for and not compared as a whole.
struct FailureCase {
    std::string src;
    const char* logged;
};

TEST_F(ControlTest, FailedDownloadsEndCompleteLoggedWithNothingDrawn)
{
    // One mebibyte, so that bomb.cgm passes the limit early. The setting is static and holds for
    // every control in the process, which is why it is raised to one gibibyte at the end of the
    // test.
    CLmCtrl::SetInflateLimit(1 << 20);
    // A port nothing listens on: the server's own plus one thousand.
    std::string refused = "http://127.0.0.1:" + std::to_string(std::atoi(std::getenv("CGM_HTTP_PORT")) % 60000 + 1000) +
                          "/plain.cgm";
    // The remainder keeps the refused port within range: a server on 8080 gives 9080, one on 61000
    // gives 2000, and the highest possible result is 60999.
    const FailureCase cases[] = {
        {"missing.cgm", "The server answered 404."},
        {refused, "The download failed"},
        {"truncated.cgm", "could not be decompressed"},
        {"notcgm.cgm", "Import failed."},
        {"empty.cgm", "The drawing is empty."},
        {"bomb.cgm", "larger than the control accepts"},
        // An http page reaches no local file and runs no script scheme.
        {"file:///" + ServedFile("plain.cgm"), "may not open"},
        {"javascript:alert(1)", "may not open"},
    };
    for (const FailureCase& c : cases) {
        Hosted hosted(Page(), PageUrl(), {{"src", c.src}});
        ASSERT_EQ(S_OK, hosted.Activate()) << c.src;
        // A failed download must reach the complete state too, or a page waiting for it would wait
        // for good.
        ASSERT_TRUE(hosted.WaitReady()) << c.src;
        EXPECT_EQ(nullptr, hosted.Drawing()) << c.src;
        EXPECT_GE(hosted.control->Log().GetErrorCount(), 1) << c.src;
        EXPECT_NE(std::string::npos, std::string(hosted.control->Log().GetText()).find(c.logged))
            << c.src << ": " << hosted.control->Log().GetText();
        EXPECT_EQ(READYSTATE_COMPLETE, hosted.ReadyStates().back()) << c.src;
    }
    // Later tests in this process run with this limit.
    CLmCtrl::SetInflateLimit(1ull << 30);
}

TEST_F(ControlTest, AControlDestroyedDuringItsDownloadLeavesNothing)
{
    // The count is taken before the control exists, so that other objects alive in the process do
    // not disturb the comparison.
    long before = CCmdTarget::LiveObjects();
    CString copy;
    {
        Hosted hosted(Page(), PageUrl(), {{"src", "plain.cgm"}});
        ASSERT_EQ(S_OK, hosted.Activate());
        // The name must be fetched now, as the control is gone when the file is looked for.
        copy = hosted.control->GetLocalCopy();
        // If the download were already complete, the destruction below would not interrupt
        // anything.
        EXPECT_NE(READYSTATE_COMPLETE, hosted.control->GetReadyState());
    }
    // Whatever urlmon still delivers finds nobody.
    PumpUntil([] { return false; }, 1500);
    // The pump above has a condition that is always false, so it runs its full 1500 ms and gives
    // late callbacks time to arrive. An object kept alive for them would raise this count.
    EXPECT_EQ(before, CCmdTarget::LiveObjects());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(copy));
}

TEST_F(ControlTest, PicturePathOnlyFromALocalPage)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA returns a path ending in a backslash, so the name is simply appended.
    std::string path = std::string(folder) + "ctrl_test_picture.emf";
    HDC recorder = CreateEnhMetaFileA(nullptr, path.c_str(), nullptr, nullptr);
    ASSERT_NE(nullptr, recorder);
    Rectangle(recorder, 0, 0, 10, 10);
    // Closing writes the file and returns a handle. Deleting the handle releases it but leaves the
    // file on disk, where the controls below look for it.
    DeleteEnhMetaFile(CloseEnhMetaFile(recorder));
    {
        Hosted local(Page(), kFilePage, {{"picPath", path}});
        EXPECT_NE(nullptr, local.control->GetPictureMetafile());
    }
    {
        // The file and the parameter are the same as before and only the page differs, so the null
        // result is due to the page being remote.
        Hosted remote(Page(), PageUrl(), {{"picPath", path}});
        EXPECT_EQ(nullptr, remote.control->GetPictureMetafile());
    }
    DeleteFileA(path.c_str());
}

// Pixels IViewObject::Draw inks into a white 200 x 150 bitmap; -1 when it
// does not draw.
int InkedPixels(CLmCtrl* control)
{
    IViewObject* view = nullptr;
    if (FAILED(control->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view))))
        return -1;
    // Starts as a failure, so the function returns -1 if the drawing callback is not run.
    HRESULT drawn = E_FAIL;
    const hosted::Image image = hosted::Capture(200, 150, [&](HDC dc) {
        RECTL bounds = {0, 0, 200, 150};
        drawn = view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0);
    });
    view->Release();
    if (drawn != S_OK)
        return -1;
    int inked = 0;
    for (DWORD pixel : image.pixels)
        inked += (pixel & 0xFFFFFF) != 0xFFFFFF;
    return inked;
}

TEST_F(ControlTest, TheContainerDrawsTheDocumentOnlyOnceItHoldsADrawing)
{
    // The bitmap has 30000 pixels. The check asks for more than 100 inked ones, which shows a
    // drawing without depending on its exact lines.
    Hosted drawn(Page(), PageUrl(), {{"src", "plain.cgm"}});
    ASSERT_EQ(S_OK, drawn.Activate());
    ASSERT_TRUE(drawn.WaitReady());
    EXPECT_GT(InkedPixels(drawn.control), 100);
    Hosted failed(Page(), PageUrl(), {{"src", "notcgm.cgm"}});
    ASSERT_EQ(S_OK, failed.Activate());
    ASSERT_TRUE(failed.WaitReady());
    // Zero and not -1: Draw succeeds for a control without a drawing, and leaves the bitmap white.
    EXPECT_EQ(0, InkedPixels(failed.control));
}

TEST_F(ControlTest, ThePagesViewNumbersAtTheFloatLimitsDrawNothingAndNoHarm)
{
    // The edges are near the float limit of about 3.4e38, so the width, 3e38 minus -3e38,
    // overflows float to infinity. The picture height is the largest int. Drawing must cope with
    // both and still return S_OK, since the helper would otherwise give -1.
    Hosted hosted(Page(), kFilePage,
                  {{"vpLeft", "-3e38"}, {"vpTop", "-3e38"}, {"vpRight", "3e38"}, {"vpBottom", "3e38"},
                   {"picWidth", "100"}, {"picHeight", "2147483647"}, {"vpOrgX", "3e38"}, {"vpOrgY", "-3e38"}});
    EXPECT_EQ(0, InkedPixels(hosted.control));
}

TEST_F(ControlTest, TheFirstControlDeletesTheFiltersLogTheLastThePrintFile)
{
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    std::string install = std::string(folder) + "ctrl_test_install";
    CreateDirectoryA(install.c_str(), nullptr);
    std::string errors = install + "\\lm_errs.log";
    // A backslash is added only where the temporary path lacks one.
    std::string print = std::string(folder) + (std::string(folder).back() == '\\' ? "" : "\\") + "LMPRINT.DAT";
    auto touch = [](const std::string& path) {
        std::ofstream(path) << "x";
    };
    // Must come before the first control, which looks for the log in this folder while it is being
    // constructed.
    InstallPathScope scope(install);
    touch(errors);
    touch(print);
    // Made without a host, because construction and the last release are what is tested. No other
    // control may be alive in the process here, or this would not be the first one.
    auto* first = new CLmCtrl;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(errors.c_str()));
    // The file is made again so that the second control would have something to delete.
    touch(errors);
    auto* second = new CLmCtrl;
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(errors.c_str())) << "only the first control deletes it";
    // The cast chooses one of the control's COM bases for the call. This gives up the reference
    // the object was created with.
    static_cast<IOleObject*>(first)->Release();
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(print.c_str())) << "deleted before the last control went";
    static_cast<IOleObject*>(second)->Release();
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(print.c_str()));
    DeleteFileA(errors.c_str());
    RemoveDirectoryA(install.c_str());
}

// Global because a timer procedure has no argument for the test's own data. An empty string also
// means that the dialog has not been read yet.
std::string messagesDetails;

// Reads the message dialog's details and closes it, from inside its own loop.
void CALLBACK CloseMessages(HWND, UINT, UINT_PTR, DWORD)
{
    // "#32770" is the window class of standard Windows dialogs, so title and class together pick
    // out the message box.
    HWND dialog = FindWindowA("#32770", "Error");
    // The timer keeps firing until it is killed. Ticks before the dialog appears, and those after
    // its text was read, do nothing.
    if (!dialog || !messagesDetails.empty())
        return;
    char text[1024] = "";
    GetDlgItemTextA(dialog, 803, text, sizeof text);
    messagesDetails = text;
    // Posted, not sent, so that the timer procedure returns before the dialog's own loop closes
    // it.
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
}

TEST_F(ControlTest, TheMessagesCommandShowsTheLogAndClearsIt)
{
    Hosted hosted(Page(), kFilePage, {});
    ASSERT_EQ(S_OK, hosted.Activate());
    hosted.control->Log().AddEntry("a.cgm", "12", "-35", "x", 2);
    messagesDetails.clear();
    // The timer must run before the command is sent: SendMessageA does not return until the dialog
    // is closed, and the dialog's message loop is what delivers the ticks.
    UINT_PTR timer = SetTimer(nullptr, 0, 100, CloseMessages);
    SendMessageA(hosted.control->GetSafeHwnd(), WM_COMMAND, 33011, 0);
    KillTimer(nullptr, timer);
    EXPECT_EQ("----------------Lumeno - Messages----------------\r\na.cgm(12) : Error -35: x\r\n\r\n"
              "Lumeno - 1 error(s), 0 warning(s)",
              messagesDetails);
    // The dialog showed one error, so a count of 0 means that showing the log has also emptied it.
    EXPECT_EQ(0, hosted.control->Log().GetErrorCount());
    EXPECT_EQ("", std::string(hosted.control->Log().GetText()));
}

int idleUpdates = 0;

// Counts message 0x0363 when wParam is 1 and hands everything on to the default procedure, so the
// window behaves normally otherwise.
LRESULT CALLBACK IdleSpy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == 0x0363 && wParam == 1)
        ++idleUpdates;
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(ControlTest, ProgressTakesTheBarsPlaceAndIdleUpdatesReachEveryWindow)
{
    Hosted hosted(Page(), kFilePage, {});
    ASSERT_EQ(S_OK, hosted.Activate());
    HWND frame = hosted.FrameWindow();
    ASSERT_NE(nullptr, frame);
    // The argument doubles as a command: -1 puts up the progress window, a value such as 40 sets
    // its position, and -2 takes it down again.
    hosted.control->ShowProgress(-1);
    HWND progress = GetDlgItem(frame, 59906);
    ASSERT_NE(nullptr, progress);
    hosted.control->ShowProgress(40);
    EXPECT_EQ(40, SendMessageA(progress, PBM_GETPOS, 0, 0));
    hosted.control->ShowProgress(-2);
    // Null means that the window is destroyed and not merely hidden, since GetDlgItem finds hidden
    // children too.
    EXPECT_EQ(nullptr, GetDlgItem(frame, 59906));

    WNDCLASSA cls = {};
    cls.lpfnWndProc = IdleSpy;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = "ControlTestIdleSpy";
    // The result is not checked here. If the class could not be used, the assertion on the created
    // window would fail.
    RegisterClassA(&cls);
    // The spy is a child of the picture window and unknown to the control, so it gets the updates
    // only if they are passed down to the windows below.
    HWND spy = CreateWindowExA(0, "ControlTestIdleSpy", "", WS_CHILD, 0, 0, 1, 1, hosted.PictureWindow(), nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(nullptr, spy);
    // Three updates take about 600 ms at this pace. The 2000 ms allowed leave room for a slow
    // machine.
    idleUpdates = 0;
    // Every 200 ms.
    EXPECT_TRUE(PumpUntil([] { return idleUpdates >= 3; }, 2000));
}

TEST_F(ControlTest, TheFramesKeyTableTakesItsKeysOnly)
{
    Hosted hosted(Page(), kFilePage, {});
    ASSERT_EQ(S_OK, hosted.Activate());
    HWND frame = hosted.FrameWindow();
    ASSERT_NE(nullptr, frame);
    HWND view = hosted.PictureWindow();
    auto* active = static_cast<IOleInPlaceActiveObject*>(hosted.control);
    // Page Down is tried as its own key and as the numeric pad's 3. S_OK tells the container that
    // the key was used up.
    for (WPARAM key : {WPARAM{VK_F5}, WPARAM{VK_NEXT}, WPARAM{VK_NUMPAD3}, WPARAM{'Z'}}) {
        // The message is built by hand and not queued. Its window handle counts: the control takes
        // the key because the handle is that of its view.
        MSG message = {view, WM_KEYDOWN, key, 0, 0, {0, 0}};
        EXPECT_EQ(S_OK, active->TranslateAccelerator(&message)) << key;
    }
    MSG other = {view, WM_KEYDOWN, 'Q', 0, 0, {0, 0}};
    // S_FALSE leaves the key to the container, so the page can still act on it.
    EXPECT_EQ(S_FALSE, active->TranslateAccelerator(&other));
    // Keys of windows outside the control are not its own.
    MSG outside = {Page(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    EXPECT_EQ(S_FALSE, active->TranslateAccelerator(&outside));
}

TEST_F(ControlTest, AboutBoxRunsTheAboutDialogModally)
{
    Hosted hosted(Page(), kFilePage, {});
    ASSERT_EQ(S_OK, hosted.Activate());
    IDispatch* dispatch = hosted.Dispatch();
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    HRESULT status = E_FAIL;
    // Size and owner are copied out while the box exists, because it is gone when the call returns
    // and the checks run.
    SIZE client = {0, 0};
    HWND owner = nullptr;
    bool ran = DriveModal("About Box",
                          [&] { status = dispatch->Invoke(23, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr,
                                                          nullptr); },
                          [&](HWND box) {
                              RECT rect;
                              GetClientRect(box, &rect);
                              client = {rect.right, rect.bottom};
                              owner = GetWindow(box, GW_OWNER);
                              // Posted so that this callback can return first and the box ends in
                              // its own modal loop, which lets the blocked Invoke come back.
                              PostMessageA(box, WM_COMMAND, IDOK, 0);
                          });
    ASSERT_TRUE(ran);
    EXPECT_EQ(S_OK, status);
    // The box is the picture with the OK button below it, owned by the control's top window.
    EXPECT_GT(client.cx, 0);
    EXPECT_GT(client.cy, 0);
    EXPECT_EQ(GetAncestor(hosted.control->GetSafeHwnd(), GA_ROOT), owner);
}

TEST_F(ControlTest, SettingSrcWithAFragmentHandsItOverAndReloads)
{
    // The variable belongs to the whole process, so a fragment left by something earlier would
    // otherwise be taken by this control.
    SetEnvironmentVariableA("_webCGMFragmentURL", nullptr);
    Hosted hosted(Page(), PageUrl(), {{"src", "plain.cgm"}});
    ASSERT_EQ(S_OK, hosted.Activate());
    ASSERT_TRUE(hosted.WaitReady());
    // Forgets the states of the first load, so the list below holds only what setting src causes.
    hosted.ReadyStates().clear();
    IDispatch* dispatch = hosted.Dispatch();
    auto put = [&](const wchar_t* text) {
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(text);
        // A property put must pass its value as an argument named DISPID_PROPERTYPUT, so there is
        // one argument and it is a named one.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        HRESULT status = dispatch->Invoke(4, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
        SysFreeString(value.bstrVal);
        return status;
    };
    // A fragment alone stays in the shown drawing: no reload.
    ASSERT_EQ(S_OK, put(L"#pictid(p2)"));
    EXPECT_EQ("plain.cgm", std::string(hosted.control->GetDocumentUrl()));
    EXPECT_TRUE(hosted.ReadyStates().empty());
    ASSERT_EQ(S_OK, put(L"gzipped.cgm#pictid(p2)"));
    // The fragment is split off: the document address holds only the file, and the part after "#"
    // is checked on its own further down.
    EXPECT_EQ("gzipped.cgm", std::string(hosted.control->GetDocumentUrl()));
    // 4 is READYSTATE_COMPLETE. The test for an empty list comes first, because back() on an empty
    // vector is undefined.
    ASSERT_TRUE(PumpUntil([&] { return !hosted.ReadyStates().empty() && hosted.ReadyStates().back() == 4; }, 20000));
    EXPECT_EQ((std::vector<long>{READYSTATE_INTERACTIVE, READYSTATE_LOADING, READYSTATE_COMPLETE}),
              hosted.ReadyStates());
    EXPECT_NE(nullptr, hosted.Drawing());
    // The reloaded control took the handed-over fragment, and no one else can.
    EXPECT_EQ("pictid(p2)", std::string(hosted.control->GetUriFragment()));
    char handed[256] = "";
    // A length of 0 means that the variable is gone: the control removed it when it took the
    // fragment.
    EXPECT_EQ(0u, GetEnvironmentVariableA("_webCGMFragmentURL", handed, sizeof handed)) << handed;
    SetEnvironmentVariableA("_webCGMFragmentURL", nullptr);
}

TEST_F(ControlTest, ThePropertyPageEditsSrc)
{
    Hosted hosted(Page(), kFilePage, {{"src", "first.cgm"}});
    CAUUID pages = {};
    ASSERT_EQ(S_OK, static_cast<ISpecifyPropertyPages*>(hosted.control)->GetPages(&pages));
    ASSERT_EQ(1u, pages.cElems);
    EXPECT_TRUE(IsEqualCLSID(CLSID_LmPropPage, pages.pElems[0]));
    // The array was allocated for the caller, who has to free it with the COM allocator.
    CoTaskMemFree(pages.pElems);
    auto* page = new CLmPropPage;
    IUnknown* object = static_cast<IOleObject*>(hosted.control);
    // The object is set before the page is activated, so the field can be filled from the
    // control's src.
    ASSERT_EQ(S_OK, page->SetObjects(1, &object));
    PROPPAGEINFO info = {};
    ASSERT_EQ(S_OK, page->GetPageInfo(&info));
    EXPECT_STREQ(L"General", info.pszTitle);
    EXPECT_STREQ(L"Lumeno ActiveX control properties", info.pszDocString);
    EXPECT_STREQ(L"lumeno.hlp", info.pszHelpFile);
    // The page information hands over three separately allocated strings, and the caller frees
    // each one.
    for (LPOLESTR text : {info.pszTitle, info.pszDocString, info.pszHelpFile})
        CoTaskMemFree(text);
    RECT place = {0, 0, 300, 100};
    ASSERT_EQ(S_OK, page->Activate(Page(), &place, TRUE));
    char text[256] = "";
    GetDlgItemTextA(page->GetSafeHwnd(), 613, text, sizeof text);
    EXPECT_STREQ("first.cgm", text);
    // Filling the field during activation must not count as an edit, so the page starts out clean.
    // Only the new text below makes it dirty.
    EXPECT_EQ(S_FALSE, page->IsPageDirty());
    SetDlgItemTextA(page->GetSafeHwnd(), 613, "second.cgm");
    EXPECT_EQ(S_OK, page->IsPageDirty());
    // The control keeps the old src until this call, which carries the edited text over.
    ASSERT_EQ(S_OK, page->Apply());
    EXPECT_EQ("second.cgm", std::string(hosted.control->GetDocumentUrl()));
    page->Deactivate();
    // Makes the page let go of the control before its own last release, while the control is still
    // alive.
    page->SetObjects(0, nullptr);
    page->Release();
}

struct MethodCase {
    const wchar_t* name;
    UINT command;
};

TEST_F(ControlTest, MethodsPostTheirCommandsToTheView)
{
    Hosted hosted(Page(), kFilePage, {});
    ASSERT_EQ(S_OK, hosted.Activate());
    HWND frame = hosted.FrameWindow();
    ASSERT_NE(nullptr, frame);
    HWND view = hosted.PictureWindow();
    ASSERT_NE(nullptr, view);
    // The numbers are the command ids expected in wParam, so a changed id has to be changed here
    // as well.
    const MethodCase cases[] = {
        {L"viewRefresh", 33012}, {L"zoomReset", 33201},       {L"zoomIn", 33202},        {L"zoomOut", 33203},
        {L"pageLeft", 33305},    {L"pageRight", 33307},       {L"pageUp", 33306},        {L"pageDown", 33308},
        {L"lineLeft", 33301},    {L"lineRight", 33303},       {L"lineUp", 33302},        {L"lineDown", 33304},
        {L"fileSaveAs", 57604},  {L"filePageSetup", 57605},   {L"filePrintPreview", 57609},
        {L"filePrint", 57607},   {L"importOptions", 33010},   {L"IMPORTAGAIN", 32001},
    };
    IDispatch* dispatch = hosted.Dispatch();
    for (const MethodCase& c : cases) {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(c.name);
        ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id));
        DISPPARAMS none = {nullptr, nullptr, 0, 0};
        ASSERT_EQ(S_OK, dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
        MSG message;
        // The command is taken out of the queue before it is dispatched. Dialogs such as the one
        // for printing therefore do not open, and the next round cannot find an old message. It
        // also shows that the method posts its command and does not send it.
        ASSERT_TRUE(PeekMessageA(&message, view, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << c.command;
        EXPECT_EQ(c.command, message.wParam);
        EXPECT_EQ(0, message.lParam);
    }
}

TEST_F(ControlTest, DispatchIdsAgreeWithTheTypeLibrary)
{
    Hosted hosted(Page(), kFilePage, {});
    IDispatch* dispatch = hosted.Dispatch();
    UINT count = 0;
    ASSERT_EQ(S_OK, dispatch->GetTypeInfoCount(&count));
    // For IDispatch a count of 1 means that type information is available, which the next call
    // needs.
    ASSERT_EQ(1u, count);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(S_OK, dispatch->GetTypeInfo(0, 0, &info));
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attributes));
    EXPECT_TRUE(IsEqualGUID(DIID_DLumeno, attributes->guid));
    int checked = 0;
    // An assertion inside this lambda leaves only the lambda. A member that fails there is not
    // counted, so the total at the end fails too.
    auto check = [&](MEMBERID member) {
        BSTR name = nullptr;
        UINT names = 0;
        ASSERT_EQ(S_OK, info->GetNames(member, &name, 1, &names));
        std::wstring text(name, SysStringLen(name));
        SysFreeString(name);
        // These two names are left out of the comparison and out of the total of 28.
        if (text == L"_src" || text == L"showScrollbars")
            return;
        DISPID id = 0;
        LPOLESTR asked = const_cast<LPOLESTR>(text.c_str());
        ASSERT_EQ(S_OK, dispatch->GetIDsOfNames(IID_NULL, &asked, 1, 0, &id)) << std::string(text.begin(), text.end());
        // The id found by name must equal the one in the type library, since a caller may bind by
        // either.
        EXPECT_EQ(member, id) << std::string(text.begin(), text.end());
        ++checked;
    };
    // Variables and functions are listed separately in the type information, so two loops are
    // needed to reach both.
    for (UINT i = 0; i < attributes->cVars; ++i) {
        VARDESC* var = nullptr;
        ASSERT_EQ(S_OK, info->GetVarDesc(i, &var));
        check(var->memid);
        info->ReleaseVarDesc(var);
    }
    for (UINT i = 0; i < attributes->cFuncs; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(S_OK, info->GetFuncDesc(i, &function));
        check(function->memid);
        info->ReleaseFuncDesc(function);
    }
    info->ReleaseTypeAttr(attributes);
    info->Release();
    // The fixed total catches a member added to or dropped from the type library, which the loops
    // alone would accept.
    EXPECT_EQ(28, checked);
}

TEST_F(ControlTest, ReadOnlyPropertiesRefuseWrites)
{
    Hosted hosted(Page(), kFilePage, {});
    IDispatch* dispatch = hosted.Dispatch();
    // -525 is DISPID_READYSTATE, the standard id of the ready state.
    for (DISPID id : {2, 3, -525}) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = 1;
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params = {&value, &named, 1, 1};
        // The call itself reports only DISP_E_EXCEPTION. The real reason is in scode, and the two
        // strings belong to the caller; SysFreeString accepts null for either.
        EXCEPINFO exception = {};
        EXPECT_EQ(DISP_E_EXCEPTION,
                  dispatch->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYPUT, &params, nullptr, &exception, nullptr))
            << id;
        EXPECT_EQ(CTL_E_SETNOTSUPPORTED, exception.scode) << id;
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
    }
}

// A stream that hands out at most one byte per read.
class TrickleStream final : public IStream {
public:
    // Takes its own reference to the inner stream, so the caller may release that stream at any
    // time.
    explicit TrickleStream(IStream* inner) : m_inner(inner) { m_inner->AddRef(); }
    ~TrickleStream() { m_inner->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IStream) || IsEqualIID(iid, IID_ISequentialStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        ULONG count = --m_references;
        if (count == 0)
            delete this;
        return count;
    }
    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override
    {
        // Succeeds with one byte even when more were asked for. A loader that takes success for a
        // full read would go on with a buffer mostly unfilled, so it has to look at the count and
        // read again.
        return m_inner->Read(buffer, count ? 1 : 0, read);
    }
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override
    {
        return m_inner->Write(buffer, count, written);
    }
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override
    {
        // Passed straight on, so the position is that of the inner stream and stays in step with
        // the single-byte reads.
        return m_inner->Seek(move, origin, position);
    }
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    // Starts at 1 for whoever created the object, so one Release without any AddRef destroys it.
    ULONG m_references = 1;
    IStream* m_inner;
};

TEST_F(ControlTest, StreamPersistenceReadsPastShortReads)
{
    // The src is long enough to need many single-byte reads, and "bottom" differs from the default
    // "middle", so it can only have come through the stream.
    Hosted first(Page(), kFilePage, {{"src", "a long enough name.cgm"}, {"valign", "bottom"}});
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_EQ(S_OK, static_cast<IPersistStreamInit*>(first.control)->Save(stream, TRUE));
    LARGE_INTEGER start = {};
    // Saving leaves the position behind the last byte, so the stream is wound back before it is
    // loaded.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    auto* trickle = new TrickleStream(stream);
    Hosted second(Page(), "file:///C:/pages/trickle.htm", {});
    ASSERT_EQ(S_OK, static_cast<IPersistStreamInit*>(second.control)->Load(trickle));
    EXPECT_EQ("bottom", second.Saved()["valign"]);
    trickle->Release();
    stream->Release();
}

TEST_F(ControlTest, StreamPersistenceRoundTrip)
{
    // The three parameters differ from their defaults, so a load that did nothing would be
    // noticed. "1" for fixed comes back as "yes".
    Hosted first(Page(), kFilePage, {{"viewport", "10% 20% 50% 60%"}, {"halign", "right"}, {"fixed", "1"}});
    IStream* stream = nullptr;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_EQ(S_OK, static_cast<IPersistStreamInit*>(first.control)->Save(stream, TRUE));
    LARGE_INTEGER start = {};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    Hosted second(Page(), "file:///C:/pages/other.htm", {});
    ASSERT_EQ(S_OK, static_cast<IPersistStreamInit*>(second.control)->Load(stream));
    std::map<std::string, std::string> saved = second.Saved();
    EXPECT_EQ("10% 20% 50% 60%", saved["viewport"]);
    EXPECT_EQ("right", saved["halign"]);
    EXPECT_EQ("yes", saved["fixed"]);
    // A stream cut short loads nothing.
    ULARGE_INTEGER size = {};
    // Seeking to the end is used to learn the length of the stream.
    stream->Seek(start, STREAM_SEEK_END, &size);
    ULARGE_INTEGER cut;
    // Only the last three bytes go, so most of the stream is still readable and the load must
    // notice the loss at the very end.
    cut.QuadPart = size.QuadPart - 3;
    stream->SetSize(cut);
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    Hosted third(Page(), "file:///C:/pages/third.htm", {});
    // The short stream has to be reported as a failure and not accepted with the remaining values
    // at their defaults.
    EXPECT_EQ(E_FAIL, static_cast<IPersistStreamInit*>(third.control)->Load(stream));
    stream->Release();
}

}  // namespace

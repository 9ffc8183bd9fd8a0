// The shared interfaces: temporary files, the control's own state, the
// import queue and busy flag, the event object and the message log.
#include "app_state.h"
#include "comm_lm.h"
#include "document/aps.h"
#include "script_host.h"

#include <gtest/gtest.h>

#include <objbase.h>
#include <olectl.h>

#include <vector>

namespace {

// The control's side, recording the events it is asked to fire.
class RecordingControl : public CommLMCtrl {
public:
    // Making itself the sink means that whatever its own event object fires arrives in FireEvent
    // below.
    RecordingControl() { m_event.SetSink(this); }
    void ShowProgress(int) override {}
    void NavigateTo(const CString&, const CString&) override {}
    CString GetLinkTarget() override { return "_self"; }
    CString GetUriFragment() override { return m_fragment; }
    HWND GetControlHwnd() const override { return nullptr; }
    NameValueList* GetNameValueList() override { return &list; }
    CString GetContainerUrl() override { return CString(); }
    COLORREF GetAmbientBackColor() override { return GetSysColor(COLOR_WINDOW); }
    // Keeps the id and drops the argument, so the tests compare the order of events and nothing
    // else.
    void FireEvent(DISPID id, const void*) override { fired.push_back(id); }
    void SetMessageText(const CString&) override {}
    LRESULT SendControlMessage(UINT, WPARAM, LPARAM) override { return 0; }
    void SetSrc(const CString& src) override { SetDocumentUrl(src); }
    CString GetImportOption(const CString&) override { return CString(); }
    void SetImportOption(const CString&, const CString&) override {}
    CString GetInstallPath() override { return CString(); }

    NameValueList list;
    std::vector<DISPID> fired;
};

bool Exists(const CString& path)
{
    // Asks for the attributes without opening the file, so a file someone still holds open counts
    // as existing. A folder would count too.
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

TEST(TempFileManager, FilesGoWithTheirOwner)
{
    // Declared outside the inner scope so that the paths outlive the manager that made the files.
    CString first, second;
    {
        TempFileManager owner;
        ASSERT_NE(owner.CreateTempFileName(first, "lm1"), 0u);
        // The second way of making a file fills a plain buffer instead of a string, yet both end
        // up in the same list, which is why the count below is 2.
        char buffer[MAX_PATH];
        ASSERT_NE(owner.CreateTempFile(buffer, "lm4"), 0u);
        second = buffer;
        EXPECT_TRUE(Exists(first));
        EXPECT_TRUE(Exists(second));
        EXPECT_NE(first.Find("lm1"), -1) << first;
        EXPECT_EQ(owner.Files().GetCount(), 2);
        DeleteFileA(second);  // someone else deleted it: no error later
    }
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
}

TEST(CommLMCtrl, OwnState)
{
    RecordingControl control;
    EXPECT_EQ(control.GetAlignment(), 0x0101);
    control.SetAlignment(0x0302);
    EXPECT_EQ(control.GetAlignment(), 0x0302);
    // The base url is the address up to the first # with backslashes turned into slashes. A query
    // stays: view.asp?f=a.cgm#pictid(p1) loses just #pictid(p1). An empty address stays empty.
    struct Case {
        const char* url;
        const char* base;
    } cases[] = {
        {"file://d/e/view.asp?f=a.cgm#pictid(p1)", "file://d/e/view.asp?f=a.cgm"},
        {"a.cgm#x", "a.cgm"},
        {"C:\\d\\a.cgm", "C:/d/a.cgm"},
        {"", ""},
    };
    for (const Case& c : cases) {
        control.SetDocumentUrl(c.url);
        EXPECT_EQ(control.GetBaseUrl(), c.base) << c.url;
    }
    EXPECT_EQ(control.IsBackgroundEnabled(), 1);
    EXPECT_EQ(control.IsMappingFit(), 1);
    EXPECT_FALSE(control.GetTempDirectory().IsEmpty());
}

TEST(CommLMApp, QueueBusyFlagAndPrinterBlocks)
{
    // Constructing the object is enough for TheCommLMApp to return it.
    CommLMApp app;
    ASSERT_EQ(TheCommLMApp(), &app);
    // Two logs serve as arbitrary CObject pointers; the queue uses them as identities and does not
    // look inside.
    CObject* first = new CLmLog;
    CObject* second = new CLmLog;
    EXPECT_EQ(app.PopQueuedDocument(), nullptr);
    // The result is the number of entries already waiting: 0 for the first, 1 for the second.
    EXPECT_EQ(app.QueueDocument(first), 0);
    EXPECT_EQ(app.QueueDocument(second), 1);
    {
        // The first control goes while its frame waits: the queue forgets it.
        RecordingControl control;
        // The control's destructor takes its frame out of the queue, so one entry is left and the
        // next pop gives the second object, not a pointer to a frame whose control is gone.
        control.SetFrame(first);
    }
    EXPECT_EQ(app.QueueLength(), 1);
    EXPECT_EQ(app.PopQueuedDocument(), second);
    EXPECT_EQ(app.PopQueuedDocument(), nullptr);
    // Neither the queue nor the control owned these, so the test deletes them.
    delete first;
    delete second;

    // Going busy raises the wait cursor depth by one and going idle brings it back, so the two
    // calls have to be paired.
    app.SetImportBusy(1);
    EXPECT_EQ(app.IsImportBusy(), 1);
    EXPECT_EQ(AfxWaitCursorDepth(), 1);
    app.SetImportBusy(0);
    EXPECT_EQ(AfxWaitCursorDepth(), 0);

    HGLOBAL oldMode = GlobalAlloc(GMEM_MOVEABLE, 64);
    HGLOBAL newMode = GlobalAlloc(GMEM_MOVEABLE, 64);
    // SetDevMode takes the handle over: it frees the block it replaces, and the test must not free
    // it again. Setting the same handle twice therefore has to be recognised, or the block in use
    // would be freed.
    app.SetDevMode(oldMode);
    app.SetDevMode(oldMode);
    EXPECT_NE(GlobalSize(oldMode), 0u) << "setting the same handle again keeps it";
    app.SetDevMode(newMode);
    EXPECT_EQ(app.GetDevMode(), newMode);
    EXPECT_EQ(GlobalFlags(oldMode), static_cast<UINT>(GMEM_INVALID_HANDLE)) << "the replaced block is freed";
}

TEST(CLmLog, Entries)
{
    // The line reads file(context) : kind code: message. An empty or null context leaves out the
    // brackets, trailing blanks of the message are trimmed, and the code is copied as text, so
    // %s%n comes out unchanged. Severity 2 gives Error, 1 gives Warning, and 0 prints the message
    // alone.
    struct Case {
        const char* file;
        const char* context;
        const char* code;
        const char* message;
        int severity;
        const char* line;
    } cases[] = {
        {"a.cgm", "12", "-35", "x", 2, "a.cgm(12) : Error -35: x\r\n"},
        {"a.cgm", "", "7", "look  \t", 1, "a.cgm : Warning 7: look\r\n"},
        {"a.cgm", nullptr, "%s%n", "m", 2, "a.cgm : Error %s%n: m\r\n"},
        {"a.cgm", "3", "1", "only the message", 0, "only the message\r\n"},
    };
    CLmLog log;
    CString all;
    for (const Case& c : cases) {
        log.AddEntry(c.file, c.context, c.code, c.message, c.severity);
        all += c.line;
    }
    EXPECT_EQ(log.GetText(), all);
    // Rows one and three have severity 2, row two has 1, and the row with 0 counts as neither.
    EXPECT_EQ(log.GetErrorCount(), 2);
    EXPECT_EQ(log.GetWarningCount(), 1);
    log.AddResourceLine(12406);
    // The expected line is 17 characters long: 15 of text and the CRLF.
    EXPECT_EQ(log.GetText().Right(17), "Loading DLLs...\r\n");
    log.Clear();
    EXPECT_EQ(log.GetText(), "");
    EXPECT_EQ(log.GetErrorCount(), 0);
}

TEST(CLmEvent, FiresUnlessFrozen)
{
    RecordingControl control;
    CLmEvent& event = control.Event();
    event.Fire(1);
    event.SetFrozen(1);
    event.SetClientXY(5, 6);
    // Dropped, not postponed: after thawing, the record goes from 1 straight to 3.
    event.Fire(2);
    event.SetFrozen(0);
    event.Fire(3);
    EXPECT_EQ(control.fired, (std::vector<DISPID>{1, 3}));
    EXPECT_EQ(event.GetClientXY().x, 5) << "a frozen event still changes the object";
    CLmEvent lonely;
    lonely.Fire(4);  // no sink: nothing
}

TEST(CLmEvent, HoldsItsSourceElement)
{
    // Counts are compared with a baseline, since other tests in the process may have left objects
    // alive.
    long baseline = CCmdTarget::LiveObjects();
    CLmEvent* event = new CLmEvent;
    CLmAps* aps = new CLmAps;
    // GetIDispatch(false) adds no reference, so the event has to take one itself; without it the
    // next line would destroy the structure.
    event->SetSrcElement(aps->GetIDispatch(false));
    aps->ExternalRelease();  // the document goes: the event still holds the structure
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline + 2);
    ASSERT_NE(event->GetSrcElement(), nullptr);
    // Reset gives up the last reference, so the structure goes at once and the event alone
    // remains.
    event->Reset();
    EXPECT_EQ(event->GetSrcElement(), nullptr);
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline + 1);
    event->ExternalRelease();
    EXPECT_EQ(CCmdTarget::LiveObjects(), baseline);
}

TEST(CLmEvent, ScriptMembers)
{
    // The inner block makes sure that the script host and the control are destroyed before
    // CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        RecordingControl control;
        CLmAps* aps = new CLmAps;
        aps->SetId("hot");
        // The state before anything is set: coordinates of -1 and no source element. Assigning to
        // clientX must raise a script error, whose number the function returns.
        struct Row {
            const char* expression;
            const char* expected;
        } rows[] = {
            {"event.clientX + ',' + event.clientY", "-1,-1"},
            {"event.srcElement", "null"},
            {"(function(){ try { event.clientX = 3 } catch (e) { return e.number } })()", "-2146827905"},
        };
        ScriptHost script;
        ASSERT_TRUE(script.Start()) << script.LastError();
        ASSERT_TRUE(script.AddObject(L"event", control.Event().GetIDispatch(false)));
        for (const Row& row : rows) {
            std::string text;
            ASSERT_TRUE(script.EvaluateText(row.expression, text)) << row.expression << ": " << script.LastError();
            EXPECT_EQ(text, row.expected) << row.expression;
        }
        control.Event().SetSrcElement(aps->GetIDispatch(false));
        // 70000 is 65536 + 4464, so the script sees 4464.
        control.Event().SetClientXY(70000, 12);
        control.Event().SetButton(1);
        control.Event().SetShiftKey(1);
        struct Row after[] = {
            {"event.srcElement.id", "hot"},
            {"event.clientX + ',' + event.clientY", "4464,12"},  // the low 16 bits
            {"event.button + ' ' + event.shiftKey + ' ' + event.altKey", "1 true false"},
        };
        for (const Row& row : after) {
            std::string text;
            ASSERT_TRUE(script.EvaluateText(row.expression, text)) << row.expression << ": " << script.LastError();
            EXPECT_EQ(text, row.expected) << row.expression;
        }
        // The script host closes while the objects it can reach still exist. Reset then drops the
        // event's reference to the structure, and ExternalRelease drops the test's own.
        script.Close();
        control.Event().Reset();
        aps->ExternalRelease();
    }
    CoUninitialize();
}

}  // namespace

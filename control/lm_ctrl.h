// CLmCtrl: the viewer control a page embeds. Its script surface, persisted
// parameters and ready state (lm_ctrl.cpp, lm_ctrl_persist.cpp), its window
// with frame, document and view and the download of src
// (lm_ctrl_window.cpp), and what it offers its documents and views through
// CommLMCtrl.
#pragma once

#include "comm_lm.h"
#include "archive.h"
#include "data_src.h"
#include "document/webcgm/script_type_info.h"
#include "document/webcgm/site.h"
#include "ole_control.h"
#include "ole_factory.h"
#include "view/xform_f.h"

#include <exdisp.h>

class CDocument;
class CFrameWnd;
class CLmDocCgm;
class CView;
class WebCGMMetafile;

// The control's identity.
extern const CLSID CLSID_Lumeno;
extern const IID DIID_DLumeno;
extern const IID DIID_DLumenoEvents;

class CLmCtrl : public COleControl, public CommLMCtrl {
    DECLARE_DYNCREATE(CLmCtrl)
    DECLARE_DISPATCH_MAP()
public:
    CLmCtrl();
    ~CLmCtrl() override;

    class CLmCtrlFactory : public COleObjectFactory {
    public:
        CLmCtrlFactory();
        bool UpdateRegistry(bool reg) override;
    };

    virtual int GetBrowserVersion() const { return m_browserVersion; }
    virtual IWebBrowser2* GetWebBrowser();
    // The current document, when the frame's active document is one.
    CLmDocCgm* GetDocument() const;
    CView* GetActiveView() const;

    // CommLMCtrl: what documents and views reach of the control.
    void ShowProgress(int value) override;
    void NavigateTo(const CString& url, const CString& target) override;
    CString GetLinkTarget() override;
    CString GetUriFragment() override;
    HWND GetControlHwnd() const override { return GetSafeHwnd(); }
    NameValueList* GetNameValueList() override { return &m_pageCallouts; }
    CString GetContainerUrl() override;
    CString GetDocumentLocation() const override;
    COLORREF GetAmbientBackColor() override { return TranslateColor(AmbientBackColor()); }
    int FireWebCGMEvent(const CString& type, IDispatch* target, short button, long numPressed, float clientX,
                        float clientY, int ctrlKey, int shiftKey, int altKey, int metaKey) override;
    void FireEvent(DISPID id, const void* parameters) override;
    void SetMessageText(const CString& text) override;
    LRESULT SendControlMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void SetSrc(const CString& src) override;
    CString GetImportOption(const CString& name) override;
    void SetImportOption(const CString& name, const CString& value) override;
    CString GetInstallPath() override { return m_installPath; }
    // Loads the user-interface language library for German-speaking users.
    void OnSetClientSite() override;

    // The download's end: copies the received data into the local copy and
    // opens it in the document (loading); storing is the class library's.
    void Serialize(CArchive& archive);
    // Part of the download's end, for the data path: a failed binding.
    void OnDownloadFailed(const CString& reason);

    // The most a downloaded drawing may inflate to.
    static ULONGLONG InflateLimit();
    static void SetInflateLimit(ULONGLONG bytes);

    // COleControl
    void DoPropExchange(CPropExchange* px) override;
    void OnResetState() override;
    void OnFreezeEvents(bool frozen) override;
    void OnAmbientPropertyChanged(DISPID id) override;
    void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override;
    DWORD GetControlMiscStatus() const override { return 0x20191; }
    UINT GetUserTypeNameID() const override { return 1; }
    std::vector<CLSID> GetPropPageIDs() const override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(MSG* message) override;
    // The page lets go of the control: the script model lets go of its
    // listeners, which may hold the page's engine and through it the control.
    HRESULT STDMETHODCALLTYPE Close(DWORD option) override;

    // The WebCGM document object, made on first use and bound to this control.
    WebCGMMetafile* GetWebCGMMetafile();

    // The local copy that receives the downloaded drawing.
    const CString& GetLocalCopy() const { return m_localCopy; }
    // The picture made from picPath: its metafile, or null.
    HENHMETAFILE GetPictureMetafile() const { return m_pictureMetafile; }

protected:
    // Script members.
    bool ScriptGetPreventDefault() { return m_preventDefaultBehavior != 0; }
    void ScriptSetPreventDefault(bool value);
    IDispatch* ScriptGetDoc();
    IDispatch* ScriptGetEvent() { return m_event.GetIDispatch(true); }
    CString ScriptGetSrc() { return m_documentUrl; }
    void ScriptSetSrc(CString value) { SetSrc(value); }
    void ViewRefresh() { PostViewCommand(33012); }
    void ZoomReset() { PostViewCommand(33201); }
    void ZoomIn() { PostViewCommand(33202); }
    void ZoomOut() { PostViewCommand(33203); }
    void PageLeft() { PostViewCommand(33305); }
    void PageRight() { PostViewCommand(33307); }
    void PageUp() { PostViewCommand(33306); }
    void PageDown() { PostViewCommand(33308); }
    void LineLeft() { PostViewCommand(33301); }
    void LineRight() { PostViewCommand(33303); }
    void LineUp() { PostViewCommand(33302); }
    void LineDown() { PostViewCommand(33304); }
    void FileSaveAs() { PostViewCommand(57604); }
    void FilePageSetup() { PostViewCommand(57605); }
    void FilePrintPreview() { PostViewCommand(57609); }
    void FilePrint() { PostViewCommand(57607); }
    void ImportOptions() { PostViewCommand(33010); }
    void ImportAgain() { PostViewCommand(32001); }
    void AboutBox();
    void ShowLumenoBars(short show);
    IDispatch* ScriptGetWebCGMDocument();
    void DisableRedLinerBar();
    void EnableRedLinerBar();

private:
    // What the WebCGM document object asks of this control.
    class ScriptSite final : public WebCGMSite {
    public:
        explicit ScriptSite(CLmCtrl& control) : m_control(control) {}
        CLmDocCgm* GetWebCGMDocument() override;
        CString GetSourceUrl() override;
        void SetSrc(const CString& src) override;
        bool IsDefaultPrevented() override;
        void SetDefaultPrevented(bool prevented) override;

    private:
        CLmCtrl& m_control;
    };
    // The script model lets go of this control; a later request makes a new one.
    void ReleaseWebCGMMetafile();

    void PostViewCommand(UINT id);
    // Window creation and its messages.
    int OnCreate();
    void OnTimer(UINT_PTR id);
    void OnSize();
    void OnDestroy();
    void OnShowMessages();
    bool CreateFrame();
    void DestroyFrame();
    void OpenDataPath();
    // Parameters of the load.
    void ExchangePicture(CPropExchange* px, bool loading);
    void ExchangeLayout(CPropExchange* px);
    // The picture window's view at this moment: its viewport factors,
    // rotation, visible rectangle and shown size, when the frame's view is
    // a scroll view.
    void TakeSnapshot();
    void AppendPrintLine();
    // The copy of a finished download into the local copy; false with the
    // reason when it failed.
    bool CopyDownload(CArchive& archive, CString& reason);
    void ReportDownloadError(const CString& reason);
    // The page this control is on, as its site names it.
    CString PageUrl() const;

    IWebBrowser2* m_browser = nullptr;
    // The fragment URL this control took over from a followed link.
    CString m_handedOverUrl;
    CDataSrc m_dataPath;
    HWND m_progress = nullptr;
    CString m_localCopy;
    CString m_pageFile;
    int32_t m_eventsFrozen = 0;
    int32_t m_designMode = 0;
    NameValueList m_pageCallouts;
    HENHMETAFILE m_pictureMetafile = nullptr;
    float m_vpFactors[4] = {0, 0, 0, 0};
    int32_t m_picWidth = 0;
    int32_t m_picHeight = 0;
    float m_visible[4] = {0, 0, 0, 0};
    float m_shownSize[2] = {0, 0};
    XFormF m_snapshotTransform;
    int32_t m_browserVersion = 0;
    int32_t m_preventDefaultBehavior = 0;
    CString m_installPath;
    CString m_settingsPath;
    CLmDocCgm* m_document = nullptr;
    CFrameWnd* m_frameWnd = nullptr;
    bool m_creatingWindow = false;
    ScriptSite m_scriptSite{*this};
    WebCGMMetafile* m_webcgm = nullptr;
    int m_deliveringWebCGMEvent = 0;
};

// Posted to the control window: destroy it and create it again.
inline constexpr UINT kRecreateWindow = WM_APP + 0x125;

// The control's shared interfaces: what documents, views and the frame
// reach of the control (CommLMCtrl) and of the application (CommLMApp),
// and the temporary files every owner deletes when it goes.
#pragma once

#include "collections.h"
#include "host_page.h"
#include "lm_event.h"
#include "lm_log.h"
#include "narrow_string.h"

#include <windows.h>

// Deletes every temporary file it created when it is destroyed.
class TempFileManager {
public:
    TempFileManager() = default;
    TempFileManager(const TempFileManager&) = delete;
    TempFileManager& operator=(const TempFileManager&) = delete;
    virtual ~TempFileManager();

    // A new empty file with the prefix (up to three characters) in the
    // system's temporary folder; its name into `buffer` (260 bytes). The
    // system call's result: 0 on failure, and nothing is listed then.
    UINT CreateTempFile(char* buffer, const char* prefix);
    UINT CreateTempFileName(CString& name, const char* prefix);
    const CStringList& Files() const { return m_files; }

private:
    CStringList m_files;
};

// What the control shares with its documents and views. The operations the
// control class implements are pure here.
class CommLMCtrl : public TempFileManager {
public:
    CommLMCtrl() = default;
    ~CommLMCtrl() override;

    // Low byte horizontal, high byte vertical alignment.
    virtual void SetAlignment(WORD alignment);
    virtual WORD GetAlignment() const;
    virtual void GetViewport(float viewport[4]) const;
    virtual void GetViewportPercent(int32_t percent[4]) const;
    virtual int IsFixed() const { return m_fixed; }
    virtual int IsBackgroundEnabled() const { return m_background; }
    virtual int IsMappingFit() const { return m_mapping; }
    virtual void SetDocumentUrl(const CString& url) { m_documentUrl = url; }
    virtual CString GetDocumentUrl() const { return m_documentUrl; }
    virtual CString GetSourceUrl() const { return m_documentUrl; }
    virtual CString GetDocumentLocation() const { return m_documentUrl; }
    // The frame window; set when the control window is created and cleared
    // (null) when it goes, which also takes it out of the import queue.
    virtual CObject* GetFrame() const { return m_frame; }
    void SetFrame(CObject* frame);
    virtual void SetFragment(const CString& fragment) { m_fragment = fragment; }
    virtual int IsHostPageEnabled() const { return m_hostPage; }
    virtual int AreBarsHidden() const { return m_barsHidden; }
    virtual int IsSpotgenEnabled() const { return m_spotgen; }
    // The document URL without its fragment.
    virtual CString GetBaseUrl() const;
    virtual CString GetTempDirectory() const;
    virtual void AdjustFontMap(char*) {}

    virtual void ShowProgress(int value) = 0;
    virtual void NavigateTo(const CString& url, const CString& target) = 0;
    virtual CString GetLinkTarget() = 0;
    virtual CString GetUriFragment() = 0;
    virtual HWND GetControlHwnd() const = 0;
    virtual NameValueList* GetNameValueList() = 0;
    virtual CString GetContainerUrl() = 0;
    virtual COLORREF GetAmbientBackColor() = 0;
    // A mouse event for the script listeners; whether a listener prevented
    // the window's own handling. Without a script model nothing is prevented.
    virtual int FireWebCGMEvent(const CString&, IDispatch*, short, long, float, float, int, int, int, int)
    {
        return 0;
    }
    virtual void FireEvent(DISPID id, const void* parameters) = 0;
    virtual void SetMessageText(const CString& text) = 0;
    virtual LRESULT SendControlMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void SetSrc(const CString& src) = 0;
    virtual CString GetImportOption(const CString& name) = 0;
    virtual void SetImportOption(const CString& name, const CString& value) = 0;
    virtual CString GetInstallPath() = 0;

    CLmEvent& Event() { return m_event; }
    CLmLog& Log() { return m_log; }

protected:
    int32_t m_horizontalAlignment = 1;
    int32_t m_verticalAlignment = 1;
    float m_viewport[4] = {0, 0, 0, 0};
    int32_t m_viewportPercent[4] = {0, 0, 0, 0};
    int32_t m_fixed = 0;
    int32_t m_background = 1;
    int32_t m_mapping = 1;
    CString m_documentUrl;
    CObject* m_frame = nullptr;
    CString m_fragment;
    int32_t m_hostPage = 0;
    CLmEvent m_event;
    CLmLog m_log;
    int32_t m_barsHidden = 0;
    int32_t m_spotgen = 0;
    CStringArray m_highlightedIds;
};

// The application's share: the controls waiting to import, the import
// busy flag with the wait cursor, printer settings, margins, header and
// footer. One per process, reached through TheCommLMApp().
class CommLMApp {
public:
    CommLMApp();
    virtual ~CommLMApp();
    CommLMApp(const CommLMApp&) = delete;
    CommLMApp& operator=(const CommLMApp&) = delete;

    // The oldest waiting frame, taken out of the queue; null when none.
    virtual CObject* PopQueuedDocument();
    // Appends the frame; its index.
    virtual int QueueDocument(CObject* frame);
    // Takes a frame out of the queue, for a control that goes while it waits.
    void RemoveQueuedDocument(CObject* frame);
    // Non-zero begins the wait cursor, zero ends it.
    virtual void SetImportBusy(int busy);
    virtual HGLOBAL GetDevMode() const { return m_devMode; }
    virtual HGLOBAL GetDevNames() const { return m_devNames; }
    // The replaced handle is freed: the application owns its printer blocks.
    virtual void SetDevMode(HGLOBAL devMode);
    virtual void SetDevNames(HGLOBAL devNames);
    int IsImportBusy() const { return m_importBusy; }
    int QueueLength() const { return m_waiting.GetSize(); }

    int32_t m_toolbarPlacement = 0;
    RECT m_margins = {500, 500, 500, 500};
    CString m_header;
    CString m_footer;

private:
    CObArray m_waiting;
    int32_t m_importBusy = 0;
    HGLOBAL m_devMode = nullptr;
    HGLOBAL m_devNames = nullptr;
};

// The application's CommLMApp; null before the application object exists.
CommLMApp* TheCommLMApp();

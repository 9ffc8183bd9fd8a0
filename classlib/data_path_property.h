// CDataPathProperty: a control's asynchronous download of one URL through
// urlmon, relative to the container's moniker. The arriving data is copied,
// as it arrives, into a spool file of its own; the control reads it from
// there once the binding stops. Destroying the property or closing it
// aborts a binding that runs, and no notification reaches it afterwards.
#pragma once

#include "file.h"
#include "narrow_string.h"

#include <ocidl.h>
#include <urlmon.h>

class COleControl;

class CDataPathProperty {
public:
    explicit CDataPathProperty(COleControl* control = nullptr) : m_control(control) {}
    virtual ~CDataPathProperty();
    CDataPathProperty(const CDataPathProperty&) = delete;
    CDataPathProperty& operator=(const CDataPathProperty&) = delete;

    void SetControl(COleControl* control) { m_control = control; }
    COleControl* GetControl() const { return m_control; }
    // Starts the download; false (and nothing started) when the URL or the
    // binding is refused.
    bool Open(const char* url, COleControl* control);
    void Close();
    bool IsBinding() const { return m_callback != nullptr; }
    // Discards the data received so far.
    virtual void ResetData();

    // Notifications, on the control's thread, in the order urlmon gives them.
    virtual void OnStartBinding() {}
    virtual void OnProgress(ULONG progress, ULONG maximum, ULONG status, const wchar_t* text);
    // Copies all the data available now into the spool file; a stream
    // error marks the download failed.
    virtual void OnDataAvailable(DWORD size, DWORD flags);
    virtual void OnStopBinding(HRESULT result, const wchar_t* text);

    // The received bytes, readable from the start; null before any data.
    // Only meaningful inside or after OnStopBinding.
    CFile* OpenReceivedData();
    ULONGLONG ReceivedBytes() const { return m_received; }
    // A read of the download's stream failed: the data is incomplete.
    bool HadReadError() const { return m_readError; }
    // The status an http server answered with, 0 for other schemes.
    DWORD HttpStatus() const { return m_httpStatus; }

private:
    class Callback;
    friend class Callback;
    void Detach();
    bool EnsureSpool();

    COleControl* m_control;
    Callback* m_callback = nullptr;
    IStream* m_stream = nullptr;
    CString m_spoolPath;
    CFile m_spool;
    CFile m_reader;
    ULONGLONG m_received = 0;
    bool m_readError = false;
    DWORD m_httpStatus = 0;
};

// The URL of the container's document (its moniker's display name), or
// the empty text when the site has none.
CString AfxGetContainerUrl(IOleClientSite* site);

/*
 * Downloads a URL through urlmon into a temporary spool file and opens that file for reading. Open
 * builds a moniker and starts the binding with a Callback, which urlmon calls as the transfer
 * proceeds. The Callback keeps the stream in the property and calls its OnDataAvailable, which
 * drains the stream into the spool. At the stop the Callback detaches itself first, then delivers
 * the last data and OnStopBinding, so that handler may start another download. Property and
 * Callback point at each other, and either side breaks the link through Detach.
 */
#include "data_path_property.h"

#include "app_state.h"
#include "ole_control.h"
#include "variant_text.h"

#include <wininet.h>

#include <string>

namespace {

// Converts ANSI text to UTF-16 in two calls, the first only to measure. Text that cannot be
// converted gives an empty string.
std::wstring Wide(const char* text)
{
    int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, &out[0], length);
    // With -1 as the input length the count includes the terminator: "abc" gives 4, and the string
    // is cut back to 3.
    out.resize(static_cast<size_t>(length - 1));
    return out;
}

// The caller owns the returned reference. ONLYIFTHERE asks for a moniker that already exists and
// does not have the site make one.
IMoniker* ContainerMoniker(IOleClientSite* site)
{
    IMoniker* moniker = nullptr;
    if (!site || FAILED(site->GetMoniker(OLEGETMONIKER_ONLYIFTHERE, OLEWHICHMK_CONTAINER, &moniker)))
        return nullptr;
    return moniker;
}

}  // namespace

// The binding's callback: a COM object of its own, so that urlmon may keep
// it after the property has gone; detached, it drops every notification.
class CDataPathProperty::Callback final : public IBindStatusCallback {
public:
    // The application lock lasts as long as this object, not the property, because urlmon can hold
    // its reference longer. The destructor gives the lock back.
    explicit Callback(CDataPathProperty* owner) : m_owner(owner) { AfxOleLockApp(); }
    ~Callback()
    {
        if (m_binding)
            m_binding->Release();
        AfxOleUnlockApp();
    }
    void Detach()
    {
        // The owner is cleared before Abort, because Abort may call OnStopBinding from inside this
        // call, and that must find no property to notify.
        m_owner = nullptr;
        if (m_binding) {
            // The member is emptied first for the same reason: a nested OnStopBinding would
            // otherwise release the binding a second time.
            IBinding* binding = m_binding;
            m_binding = nullptr;
            binding->Abort();
            binding->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IBindStatusCallback)) {
            *object = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object no longer exists after the delete.
        LONG count = InterlockedDecrement(&m_references);
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    HRESULT STDMETHODCALLTYPE OnStartBinding(DWORD, IBinding* binding) override
    {
        // E_ABORT tells urlmon to give up a binding whose property has already detached.
        if (!m_owner)
            return E_ABORT;
        // The new binding is referenced before the old one is released, so receiving the same
        // pointer twice does not destroy it.
        if (binding)
            binding->AddRef();
        if (m_binding)
            m_binding->Release();
        m_binding = binding;
        return Guard([&] { m_owner->OnStartBinding(); });
    }
    HRESULT STDMETHODCALLTYPE GetPriority(LONG* priority) override
    {
        if (!priority)
            return E_POINTER;
        *priority = THREAD_PRIORITY_NORMAL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnLowResource(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnProgress(ULONG progress, ULONG maximum, ULONG status, LPCWSTR text) override
    {
        if (!m_owner)
            return E_ABORT;
        return Guard([&] { m_owner->OnProgress(progress, maximum, status, text); });
    }
    HRESULT STDMETHODCALLTYPE OnStopBinding(HRESULT result, LPCWSTR text) override
    {
        // The status has to be read while the binding is still held; it is released just below.
        if (m_binding && m_owner)
            m_owner->m_httpStatus = HttpStatus(m_binding);
        if (m_binding) {
            m_binding->Release();
            m_binding = nullptr;
        }
        // Detach clears m_owner, so the rest of the method works through this local copy.
        CDataPathProperty* owner = m_owner;
        if (!owner)
            return S_OK;
        // The property is free for a new download, and may even go, while
        // it handles this one's end: nothing of it is touched afterwards.
        AddRef();
        // This drops the property's reference to the callback, and the AddRef above keeps the
        // object alive until the end. The binding is already null here, so nothing is aborted.
        // IsBinding is false from now on.
        owner->Detach();
        HRESULT status = Guard([&] {
            // A last drain picks up bytes that arrived without a notification of their own. A
            // failed download skips it.
            if (SUCCEEDED(result) && owner->m_stream)
                owner->OnDataAvailable(0, BSCF_LASTDATANOTIFICATION);
            // The stream goes before OnStopBinding runs, so a download started by that handler
            // begins with an empty m_stream.
            if (owner->m_stream) {
                owner->m_stream->Release();
                owner->m_stream = nullptr;
            }
            owner->OnStopBinding(result, text);
        });
        Release();
        return status;
    }
    HRESULT STDMETHODCALLTYPE GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        if (!flags || !info)
            return E_POINTER;
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE | BINDF_PULLDATA | BINDF_GETNEWESTVERSION |
                 BINDF_NOWRITECACHE;
        // cbSize is set by urlmon and tells how large its structure is. It is saved across the
        // clearing, so that exactly that many bytes are zeroed and the size survives.
        DWORD size = info->cbSize;
        ZeroMemory(info, size);
        info->cbSize = size;
        info->dwBindVerb = BINDVERB_GET;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OnDataAvailable(DWORD flags, DWORD size, FORMATETC*, STGMEDIUM* medium) override
    {
        if (!m_owner)
            return E_ABORT;
        // The medium belongs to urlmon, so keeping its stream takes a reference. Later
        // notifications find m_stream set and do not take another.
        if (medium && medium->tymed == TYMED_ISTREAM && medium->pstm && !m_owner->m_stream) {
            m_owner->m_stream = medium->pstm;
            m_owner->m_stream->AddRef();
        }
        CDataPathProperty* owner = m_owner;
        return Guard([&] { owner->OnDataAvailable(size, flags); });
    }
    HRESULT STDMETHODCALLTYPE OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

private:
    // An error page arrives like any body: its status tells it apart.
    static DWORD HttpStatus(IBinding* binding)
    {
        // A binding without this interface, as for a scheme other than http, reports 0.
        IWinInetHttpInfo* info = nullptr;
        if (FAILED(binding->QueryInterface(IID_IWinInetHttpInfo, reinterpret_cast<void**>(&info))))
            return 0;
        DWORD status = 0;
        DWORD size = sizeof status;
        // The NUMBER flag makes wininet write a DWORD such as 404 instead of its text.
        if (FAILED(info->QueryInfo(HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr,
                                   nullptr)))
            status = 0;
        info->Release();
        return status;
    }

    template <typename F>
    static HRESULT Guard(F&& step)
    {
        // A C++ exception must not cross a COM call into urlmon, so anything the property throws
        // becomes E_FAIL.
        try {
            step();
            return S_OK;
        } catch (...) {
            return E_FAIL;
        }
    }

    // The first reference belongs to the creator and is released by CDataPathProperty::Detach.
    LONG m_references = 1;
    // Not counted; null once detached, which the notifications test before they touch the
    // property.
    CDataPathProperty* m_owner;
    IBinding* m_binding = nullptr;
};

// Each failing step leaves the text empty. The display name passes through a BSTR because
// FromSysString takes one, and the name itself is task memory that the caller must free.
CString AfxGetContainerUrl(IOleClientSite* site)
{
    IMoniker* moniker = ContainerMoniker(site);
    if (!moniker)
        return CString();
    CString url;
    IBindCtx* context = nullptr;
    if (SUCCEEDED(CreateBindCtx(0, &context))) {
        LPOLESTR name = nullptr;
        if (SUCCEEDED(moniker->GetDisplayName(context, nullptr, &name)) && name) {
            BSTR text = SysAllocString(name);
            url = FromSysString(text);
            SysFreeString(text);
            CoTaskMemFree(name);
        }
        context->Release();
    }
    moniker->Release();
    return url;
}

CDataPathProperty::~CDataPathProperty()
{
    // The binding must end before the files go, or a late notification could write to a closed
    // spool. The virtual ResetData resolves to this class's version here, not to an override.
    Close();
    ResetData();
}

void CDataPathProperty::Detach()
{
    if (m_callback) {
        Callback* callback = m_callback;
        // Cleared before the callback is told, so a nested call during Abort finds no binding left
        // to detach.
        m_callback = nullptr;
        callback->Detach();
        callback->Release();
    }
}

// Ends the transfer but keeps the spool file and the counters; ResetData discards those.
void CDataPathProperty::Close()
{
    Detach();
    if (m_stream) {
        m_stream->Release();
        m_stream = nullptr;
    }
}

bool CDataPathProperty::Open(const char* url, COleControl* control)
{
    // The previous download is dropped before the arguments are checked, so a refused call also
    // loses the old data.
    Close();
    ResetData();
    // A null control keeps the one set earlier.
    if (control)
        m_control = control;
    if (!url || !*url || !m_control)
        return false;
    std::wstring wide = Wide(url);
    // A relative URL is resolved against the container's moniker. Without one the base is null and
    // the URL must be absolute.
    IMoniker* base = ContainerMoniker(m_control->GetClientSite());
    IMoniker* moniker = nullptr;
    HRESULT status = CreateURLMonikerEx(base, wide.c_str(), &moniker, URL_MK_UNIFORM);
    if (base)
        base->Release();
    if (FAILED(status))
        return false;
    // Stored before the binding starts, because urlmon may send notifications, even the stop, from
    // inside BindToStorage.
    m_callback = new Callback(this);
    IBindCtx* context = nullptr;
    status = CreateAsyncBindCtx(0, m_callback, nullptr, &context);
    IStream* stream = nullptr;
    if (SUCCEEDED(status))
        status = moniker->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
    // OnDataAvailable may already hold the stream from a notification during the call; then this
    // second reference is surplus.
    if (stream) {
        if (!m_stream) {
            m_stream = stream;
        } else {
            stream->Release();
        }
    }
    if (context)
        context->Release();
    moniker->Release();
    // A binding that ended at once has already reported its stop.
    return SUCCEEDED(status) || status == MK_S_ASYNCHRONOUS;
}

void CDataPathProperty::ResetData()
{
    // Both handles are closed before the delete, since Windows refuses to delete a file that is
    // open without delete sharing.
    m_reader.Close();
    m_spool.Close();
    if (!m_spoolPath.IsEmpty())
        DeleteFileA(m_spoolPath);
    m_spoolPath.Empty();
    m_received = 0;
    m_readError = false;
    m_httpStatus = 0;
}

bool CDataPathProperty::EnsureSpool()
{
    if (m_spool.IsOpen())
        return true;
    char directory[MAX_PATH];
    char path[MAX_PATH];
    // A result of MAX_PATH or more is the size needed, meaning the directory did not fit the
    // buffer.
    DWORD length = GetTempPathA(MAX_PATH, directory);
    if (length == 0 || length >= MAX_PATH || !GetTempFileNameA(directory, "dp", 0, path))
        return false;
    // GetTempFileNameA has already created the file, so its path is recorded before the open.
    // Should the open fail, ResetData still deletes it.
    m_spoolPath = path;
    return m_spool.Open(path, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyWrite);
}

void CDataPathProperty::OnProgress(ULONG, ULONG, ULONG, const wchar_t*) {}

void CDataPathProperty::OnDataAvailable(DWORD, DWORD)
{
    // After one error nothing more is spooled until ResetData clears the flag, so the file never
    // has a gap in the middle.
    if (!m_stream || m_readError)
        return;
    if (!EnsureSpool()) {
        m_readError = true;
        return;
    }
    BYTE buffer[4096];
    // Everything there is now: a short read is not the end.
    for (;;) {
        ULONG read = 0;
        HRESULT status = m_stream->Read(buffer, sizeof buffer, &read);
        // Bytes are stored before the status is looked at, because a read can return data together
        // with S_FALSE. With 10000 bytes ready the reads may give 4096, 4096 and 1808, then
        // E_PENDING or the end.
        if (read > 0) {
            try {
                m_spool.Write(buffer, read);
            } catch (const CFileException&) {
                m_readError = true;
                return;
            }
            m_received += read;
        }
        // E_PENDING means more will come with a later notification; the other two cases mean the
        // end. None of them is an error.
        if (status == E_PENDING || status == S_FALSE || (status == S_OK && read == 0))
            return;
        if (FAILED(status)) {
            m_readError = true;
            return;
        }
    }
}

void CDataPathProperty::OnStopBinding(HRESULT, const wchar_t*) {}

CFile* CDataPathProperty::OpenReceivedData()
{
    if (m_spoolPath.IsEmpty())
        return nullptr;
    // The reader has its own handle and would miss bytes still buffered in m_spool.
    m_spool.Flush();
    m_reader.Close();
    // Sharing must allow writing because m_spool is still open for it. The returned file stays the
    // property's own and is closed by the next call here or by ResetData.
    if (!m_reader.Open(m_spoolPath, CFile::modeRead | CFile::shareDenyNone))
        return nullptr;
    return &m_reader;
}

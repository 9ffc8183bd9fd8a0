/*
 * Holds the state that controls and the application share. The CommLMApp constructor registers the
 * object that TheCommLMApp returns, and its destructor takes it back. Frames wait for import in
 * its queue, first in, first out; a control that changes or loses its frame removes the old one,
 * so the queue keeps no pointer to it. Temporary files are listed as they are made and deleted
 * with their manager.
 */
#include "comm_lm.h"

#include "app_state.h"
#include "url_utils.h"

#include <cstdio>

namespace {
CommLMApp* commLMApp = nullptr;
}

// --- TempFileManager

TempFileManager::~TempFileManager()
{
    for (const CString& file : m_files)
        std::remove(file);
}

UINT TempFileManager::CreateTempFile(char* buffer, const char* prefix)
{
    char folder[MAX_PATH];
    if (!GetTempPathA(sizeof folder, folder))
        return 0;
    // With 0 as the unique number the system picks a free name and creates the file, so the name
    // is taken from here on.
    UINT result = GetTempFileNameA(folder, prefix, 0, buffer);
    if (result)
        m_files.AddTail(buffer);
    return result;
}

UINT TempFileManager::CreateTempFileName(CString& name, const char* prefix)
{
    char buffer[MAX_PATH];
    UINT result = CreateTempFile(buffer, prefix);
    if (result)
        name = buffer;
    return result;
}

// --- CommLMCtrl

CommLMCtrl::~CommLMCtrl()
{
    SetFrame(nullptr);
}

void CommLMCtrl::SetFrame(CObject* frame)
{
    // Setting the same frame again keeps its place in the queue. The application object may be
    // gone already, hence the test of TheCommLMApp.
    if (m_frame && m_frame != frame && TheCommLMApp())
        TheCommLMApp()->RemoveQueuedDocument(m_frame);
    m_frame = frame;
}

void CommLMCtrl::SetAlignment(WORD alignment)
{
    m_horizontalAlignment = LOBYTE(alignment);
    m_verticalAlignment = HIBYTE(alignment);
}

WORD CommLMCtrl::GetAlignment() const
{
    // The reverse of SetAlignment: horizontal 1 and vertical 2 give 0x0201. The masks keep each
    // value within its own byte.
    return static_cast<WORD>(((m_verticalAlignment & 0xFF) << 8) | (m_horizontalAlignment & 0xFF));
}

void CommLMCtrl::GetViewport(float viewport[4]) const
{
    for (int i = 0; i < 4; ++i)
        viewport[i] = m_viewport[i];
}

void CommLMCtrl::GetViewportPercent(int32_t percent[4]) const
{
    for (int i = 0; i < 4; ++i)
        percent[i] = m_viewportPercent[i];
}

CString CommLMCtrl::GetBaseUrl() const
{
    CString scheme, directory, file, query, fragment;
    if (!SplitUrl(m_documentUrl, scheme, directory, file, query, fragment))
        return CString();
    CString base = scheme + directory + file;
    // The question mark is put back only with a query, so a plain URL does not end in one.
    if (!query.IsEmpty())
        base += "?" + query;
    return base;
}

CString CommLMCtrl::GetTempDirectory() const
{
    char folder[MAX_PATH] = {};
    GetTempPathA(sizeof folder, folder);
    return folder;
}

// --- CommLMApp

CommLMApp::CommLMApp()
{
    commLMApp = this;
}

CommLMApp::~CommLMApp()
{
    // A newer object may have registered itself since; its entry must stay.
    if (commLMApp == this)
        commLMApp = nullptr;
    if (m_devMode)
        GlobalFree(m_devMode);
    if (m_devNames)
        GlobalFree(m_devNames);
}

CObject* CommLMApp::PopQueuedDocument()
{
    if (m_waiting.IsEmpty())
        return nullptr;
    CObject* frame = m_waiting[0];
    m_waiting.RemoveAt(0);
    return frame;
}

int CommLMApp::QueueDocument(CObject* frame)
{
    return m_waiting.Add(frame);
}

void CommLMApp::RemoveQueuedDocument(CObject* frame)
{
    // Runs backwards because RemoveAt moves later entries down. Every occurrence goes: removing A
    // from A, B, A takes index 2, then index 0, and leaves B.
    for (int i = m_waiting.GetSize() - 1; i >= 0; --i)
        if (m_waiting[i] == frame)
            m_waiting.RemoveAt(i);
}

void CommLMApp::SetImportBusy(int busy)
{
    m_importBusy = busy;
    // There is no test for an unchanged state: two calls with 1 begin the wait cursor twice.
    if (busy)
        AfxBeginWaitCursor();
    else
        AfxEndWaitCursor();
}

void CommLMApp::SetDevMode(HGLOBAL devMode)
{
    // Passing the handle already held must not free it, since it stays in use. The handle must
    // come from GlobalAlloc, as it is released with GlobalFree.
    if (m_devMode && m_devMode != devMode)
        GlobalFree(m_devMode);
    m_devMode = devMode;
}

void CommLMApp::SetDevNames(HGLOBAL devNames)
{
    if (m_devNames && m_devNames != devNames)
        GlobalFree(m_devNames);
    m_devNames = devNames;
}

CommLMApp* TheCommLMApp()
{
    return commLMApp;
}

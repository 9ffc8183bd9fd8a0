/*
 * Feeds a download to the control. The first data notification clears what an earlier download
 * left, progress reports move the bar, and the end of the binding either has the control read the
 * data or reports one reason for failure. Each override except the constructor's setup also passes
 * its call to the base class.
 */
#include "data_src.h"

#include "archive.h"
#include "lm_ctrl.h"

#include <cstdio>

CDataSrc::CDataSrc(CLmCtrl* control) : CDataPathProperty(control), m_ctrl(control) {}

void CDataSrc::OnDataAvailable(DWORD size, DWORD flags)
{
    if (flags & BSCF_FIRSTDATANOTIFICATION)
        ResetData();
    CDataPathProperty::OnDataAvailable(size, flags);
}

void CDataSrc::OnProgress(ULONG progress, ULONG maximum, ULONG status, const wchar_t* text)
{
    switch (status) {
    case BINDSTATUS_BEGINDOWNLOADDATA:
        m_ctrl->ShowProgress(-1);
        break;
    case BINDSTATUS_DOWNLOADINGDATA:
        // The product is formed in 64 bits, since 50,000,000 * 100 would overflow a ULONG. 30 of
        // 120 bytes give 25; a maximum of 0, for an unknown size, shows 0 instead of dividing by
        // it.
        m_ctrl->ShowProgress(maximum == 0 ? 0 : static_cast<int>(static_cast<ULONGLONG>(progress) * 100 / maximum));
        break;
    case BINDSTATUS_ENDDOWNLOADDATA:
        m_ctrl->ShowProgress(-2);
        break;
    default:
        break;
    }
    CDataPathProperty::OnProgress(progress, maximum, status, text);
}

void CDataSrc::OnStopBinding(HRESULT result, const wchar_t* text)
{
    // The bar goes with the download, however it ended.
    m_ctrl->ShowProgress(-2);
    // The tests run from the outermost cause inwards, so one failure is reported once. A binding
    // can succeed and still bring a server's error page, which the status test keeps away from
    // Serialize.
    if (FAILED(result)) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "The download failed (0x%08lX).", static_cast<unsigned long>(result));
        m_ctrl->OnDownloadFailed(reason);
    } else if (HttpStatus() >= 400) {
        char reason[64];
        std::snprintf(reason, sizeof reason, "The server answered %lu.", static_cast<unsigned long>(HttpStatus()));
        m_ctrl->OnDownloadFailed(reason);
    } else if (HadReadError()) {
        m_ctrl->OnDownloadFailed("The downloaded data could not be read completely.");
    } else {
        CFile* data = OpenReceivedData();
        if (!data) {
            m_ctrl->OnDownloadFailed("The download is empty.");
        } else {
            // The archive lives only in this block, so it is gone before ResetData discards the
            // data it reads.
            CArchive archive(data, CArchive::load);
            m_ctrl->Serialize(archive);
        }
    }
    CDataPathProperty::OnStopBinding(result, text);
    ResetData();
}

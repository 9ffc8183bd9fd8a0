// CDataSrc: the download of the control's src. Progress goes to the
// control's progress bar; the end hands the received data to the control's
// Serialize, a failure (of the binding or of reading its data) to the
// control's error report.
#pragma once

#include "data_path_property.h"

class CLmCtrl;

class CDataSrc : public CDataPathProperty {
public:
    explicit CDataSrc(CLmCtrl* control);

    void OnDataAvailable(DWORD size, DWORD flags) override;
    void OnProgress(ULONG progress, ULONG maximum, ULONG status, const wchar_t* text) override;
    void OnStopBinding(HRESULT result, const wchar_t* text) override;

private:
    CLmCtrl* m_ctrl;
};

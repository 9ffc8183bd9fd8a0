// CDlgError: the message dialog (template 800): a short notice above the
// divider, the details and the clear-log choice below it.
#pragma once

#include "dlg_expand.h"

inline constexpr UINT kDialogError = 800;
inline constexpr int kErrorDivider = 801;
inline constexpr int kErrorToggle = 802;
inline constexpr int kErrorDetails = 803;
inline constexpr int kErrorClearLog = 806;

class CDlgError : public CDlgExpand {
public:
    explicit CDlgError(HWND parent);

    CString m_details;
    int m_clearLog = 1;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

private:
    CFont m_detailsFont;
};

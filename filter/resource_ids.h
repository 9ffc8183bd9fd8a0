// Identifiers of the dialogs, controls and strings of Gravfilt.rc.
#pragma once

#define IDD_ERRORS 101
#define IDD_PROGRESS 114
#define IDD_HIDDEN 115

// Progress dialog.
#define IDC_BAR_PLACE 101
#define IDC_CGM_NAME 1002
#define IDC_VERSION 1030
#define IDC_NOTICE_1 1102
#define IDC_NOTICE_2 1103
#define IDC_PROGRESS_BAR 3000
#define IDC_BAR_FRAME 3001

// Error summary.
#define IDC_ERROR_CGM 1038
#define IDC_ERROR_LOG 1039

// Strings.
#define IDS_VERSION 1
#define IDS_NOTICE_1 1102
#define IDS_NOTICE_2 1103

// Resource identifiers of the class library's printing and preview: the
// module that links them carries print_resources.rc.
#pragma once

#define AFX_IDS_PRINTONPORT 61504
#define AFX_IDS_PRINTTOFILE 61513
#define AFX_IDS_PRINTPAGENUM 61507
#define AFX_IDS_PREVIEWPAGEDESC 61508
#define AFX_IDP_FAILED_TO_START_PRINT 61702
#define AFX_IDP_COMMAND_FAILURE 61705
#define AFX_IDS_IDLEMESSAGE 57345

// The printing status dialog and its texts.
#define AFX_IDD_PRINTDLG 30720
#define AFX_IDC_PRINT_DOCNAME 30721
#define AFX_IDC_PRINT_PRINTERNAME 30722
#define AFX_IDC_PRINT_PORTNAME 30723
#define AFX_IDC_PRINT_PAGENUM 30724

// Commands of the print preview and its windows.
#define ID_FILE_PRINT 57607
#define AFX_ID_PREVIEW_CLOSE 58112
#define AFX_ID_PREVIEW_NUMPAGE 58113
#define AFX_ID_PREVIEW_NEXT 58114
#define AFX_ID_PREVIEW_PREV 58115
#define AFX_ID_PREVIEW_PRINT 58116
// The preview's keys, which replace the frame's while it previews.
#define AFX_IDR_PREVIEW_ACCEL 30997
#define AFX_IDW_PREVIEW_BAR 0xE802
#define AFX_IDW_PANE_FIRST 0xE900

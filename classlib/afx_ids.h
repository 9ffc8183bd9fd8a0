// Resource identifiers of the class library's own messages; the module that
// links the library carries their strings.
#pragma once

#define AFX_IDP_FAILED_TO_OPEN_DOC 61697
#define AFX_IDP_FAILED_TO_SAVE_DOC 61698

// Child-window identifiers of a frame: its toolbar, its first view pane and
// the shared scroll bars and size box of that pane.
#define AFX_IDW_TOOLBAR 0xE800
#define AFX_IDW_PANE_FIRST 0xE900
#define AFX_IDW_HSCROLL_FIRST 0xEA00
#define AFX_IDW_VSCROLL_FIRST 0xEA10
#define AFX_IDW_SIZE_BOX 0xEA20

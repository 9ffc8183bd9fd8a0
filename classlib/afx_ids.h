// Resource identifiers of the class library's own messages; the module that
// links the library carries their strings.
#pragma once

#define AFX_IDP_FAILED_TO_OPEN_DOC 61697
#define AFX_IDP_FAILED_TO_SAVE_DOC 61698

// The first pane of a frame: the child window that fills its client area.
#define AFX_IDW_PANE_FIRST 59648

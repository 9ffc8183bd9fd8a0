// Resource identifiers of the picture window's cursors and status texts.
#pragma once

#define IDC_LINK_ONE 50
#define IDC_LINK_MANY 51
#define IDC_PAN 53
#define IDC_PAN_DRAG 54
#define IDC_ZOOM_IN 619
#define IDC_ZOOM_OUT 620
#define IDC_ZOOM_RECT 621

#define IDS_STATUS_DONE 11500
#define IDS_STATUS_ZOOM 11501
#define IDS_STATUS_PAN 11502
#define IDS_STATUS_MANY_LINKS 11503
#define IDS_STATUS_MAGNIFY 11504

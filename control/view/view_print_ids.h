// The picture window's printing texts (view_print.rc).
#pragma once

#define IDS_MAX_PRINT_ZOOM_ASK 11102
#define IDS_MAX_PRINT_ZOOM_ABORT 11103

// Print without the print dialog where a printer is given; the control has
// none, so it is the print command.
#define ID_FILE_PRINT_DIRECT 57608

/*
 * Ids of the string resources that the utility tests load.
 */
#pragma once

#define IDS_ZOOM_IN 41001
#define IDS_NO_LINE 41002
#define IDS_TWO_LINES 41003
#define IDS_STATUS 41004
#define IDS_ABSENT 41099

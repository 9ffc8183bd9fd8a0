/*
 * Resource numbers that the bitmap tests pass to LoadDibResource.
 */
#pragma once

#define IDB_DIB4_FULL 201
#define IDB_DIB4_USED3 202
#define IDB_DIB8_USED2 203
#define IDB_DIB24 204
#define IDB_DIB4_CUT 205
#define IDB_DIB4_USED17 206

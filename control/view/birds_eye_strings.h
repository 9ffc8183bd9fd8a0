// The string ids of the overview's popup menu texts.
#pragma once

#define IDS_BIRDSEYE_HIDE 13000
#define IDS_BIRDSEYE_MAKE_POPUP 33103
#define IDS_BIRDSEYE_MAKE_CHILD 33104

// The control module's version, as its version resource and the about box
// show it.
#pragma once

#define LUMENO_VERSION 1, 0, 0, 0
#define LUMENO_VERSION_TEXT "1.0.0.0"

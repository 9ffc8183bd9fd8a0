// The test's language library: what its start-up would leave behind if it
// ran, and the control string it carries in German.
#pragma once

#define LEXPACK_RAN_VARIABLE "NavigationTestLexpackRan"
#define LEXPACK_LOADING_TEXT "Lade DLLs..."

// CLumenoApp: the control module's application object. It reads the print
// settings of the user's profile when the module is loaded and writes them
// back when it is unloaded.
#pragma once

#include "comm_lm.h"

class CLumenoApp : public CommLMApp {
public:
    CLumenoApp();
    bool InitInstance();
    void ExitInstance();
};

// The profile key of the application's sections under HKEY_CURRENT_USER.
extern const char kProfileKey[];

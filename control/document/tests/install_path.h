// The document tests find the built libraries through "Install Path"; they
// run in a Wine prefix of their own.
#pragma once

#include <string>

#include "install_path_scope.h"

// The staging folder, where the built Gravfilt.dll and Spotgen.dll are.
inline std::string StagingFolder()
{
    return CGM_STAGING_DIR;
}

// "Install Path" under HKLM Software\Tervano\Lumeno pointed at a folder for
// the life of the object, then set back. Tests using it run in a Wine
// prefix of their own.
#pragma once

#include <string>

class InstallPathScope {
public:
    explicit InstallPathScope(const std::string& folder);
    ~InstallPathScope();
    InstallPathScope(const InstallPathScope&) = delete;
    InstallPathScope& operator=(const InstallPathScope&) = delete;

private:
    std::string m_previous;
    bool m_hadPrevious = false;
};

// The staging folder, where the built Gravfilt.dll and Spotgen.dll are.
inline std::string StagingFolder()
{
    return CGM_STAGING_DIR;
}

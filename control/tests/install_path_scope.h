// "Install Path" under HKLM Software\Tervano\Lumeno pointed at a folder for
// the life of the object, then set back. Tests using it hold the prefix or
// the ctest resource lock "lumeno_install_path".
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

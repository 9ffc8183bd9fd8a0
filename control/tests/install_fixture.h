// A temporary install directory named by "Install Path" in the registry,
// removed with its files afterwards. Tests using it hold the ctest resource
// lock "lumeno_install_path".
#pragma once

#include <string>

#include "install_path_scope.h"

class InstallFixture {
public:
    InstallFixture();
    ~InstallFixture();
    const std::string& Directory() const { return m_directory; }
    std::string Path(const char* name) const { return m_directory + "\\" + name; }
    // The file's bytes, or "<missing>".
    std::string Read(const char* name) const;
    void Write(const char* name, const std::string& bytes) const;

private:
    std::string m_directory;
    InstallPathScope m_installPath;
};

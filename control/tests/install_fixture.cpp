/*
 * Makes a folder under the temporary folder, points "Install Path" at it while the object lives,
 * and reads and writes files there as raw bytes. The process id in the folder name keeps processes
 * running side by side apart. The destructor deletes the files directly in the folder, then the
 * folder.
 */
#include "install_fixture.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {
// A new folder of this process under the temporary folder.
std::string MadeDirectory()
{
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    const std::string directory = std::string(temp) + "lumeno-install-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(directory.c_str(), nullptr);
    return directory;
}
}  // namespace

// The order matters: the folder must exist and be named before the registry is pointed at it, so
// m_directory has to stay declared before m_installPath.
InstallFixture::InstallFixture() : m_directory(MadeDirectory()), m_installPath(m_directory) {}

InstallFixture::~InstallFixture()
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((m_directory + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            std::string file = m_directory + "\\" + found.cFileName;
            // DeleteFileA refuses read-only files, and a file left behind would keep the folder
            // from being removed.
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(m_directory.c_str());
}

std::string InstallFixture::Read(const char* name) const
{
    std::ifstream in(Path(name), std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void InstallFixture::Write(const char* name, const std::string& bytes) const
{
    std::ofstream(Path(name), std::ios::binary) << bytes;
}

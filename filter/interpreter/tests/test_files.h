// Files for tests: temporary fixtures, the shared corpus and the metafiles
// the build generates with third-party tools.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace testfiles {

// A folder per test process, removed when it ends: test processes of other
// trees and checkouts run at the same time and use the same file names.
struct ProcessTempFolder {
    std::filesystem::path dir;
    ProcessTempFolder()
    {
        std::random_device random;
        dir = std::filesystem::temp_directory_path() /
              ("cgm-tests-" + std::to_string(random()) + "-" + std::to_string(random()));
        std::filesystem::create_directories(dir);
    }
    ~ProcessTempFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

inline std::string tempPath(const std::string& name)
{
    static ProcessTempFolder folder;
    return (folder.dir / name).string();
}

inline std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::string path = tempPath(name);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // scripts/fuzz seeds its targets with the fixtures the tests write.
    if (const char* seeds = std::getenv("CGM_FUZZ_SEED_DIR")) {
        std::ofstream copy(std::filesystem::path(seeds) / name, std::ios::binary);
        copy.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    return path;
}

inline std::string writeTemp(const std::string& name, const std::string& text)
{
    return writeTemp(name, std::vector<uint8_t>(text.begin(), text.end()));
}

inline std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> filesIn(const std::string& dir, const std::vector<std::string>& endings)
{
    std::vector<std::string> files;
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        std::string name = entry.path().filename().string();
        std::string lower = name;
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (const auto& ending : endings) {
            if (lower.size() >= ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0) {
                files.push_back(entry.path().string());
                break;
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Real metafiles no one here wrote; empty when the corpus is absent.
inline std::vector<std::string> corpusFiles() { return filesIn(CGM_CORPUS_DIR, {".cgm"}); }

// Metafiles made by plotutils and gnuplot at build time.
inline std::vector<std::string> generatedFiles() { return filesIn(CGM_GENERATED_DIR, {".cgm"}); }

inline std::string baseName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}

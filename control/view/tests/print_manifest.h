// What the printing tests expect of the PDFs their jobs make, written for
// the script that runs them (environment PRINT_VIEW_MANIFEST), one line each:
//   pdf <stem> <pages> | absent <stem> | text <stem> <page> <top|bottom> <left|centre|right> <word>
//   tiles <stem> <across> <down> <left> <top> <width> <height> <image>
// (tiles: the page p shows tile p of <image>, a PGM of the whole picture in
// the work folder (PRINT_VIEW_WORK) at 30 dpi, tiles <width> x <height>, each
// at <left>, <top> on its page)
// A job's name is its stem: the run's tag (PRINT_VIEW_RUN) and the case.
#pragma once

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class Manifest {
public:
    static Manifest& Get()
    {
        static Manifest manifest;
        return manifest;
    }
    void ExpectPdf(const std::string& stem, int pages) { Line("pdf " + stem + " " + std::to_string(pages)); }
    void ExpectNoPdf(const std::string& stem) { Line("absent " + stem); }
    void ExpectText(const std::string& stem, int page, const char* band, const char* column, const std::string& word)
    {
        Line("text " + stem + " " + std::to_string(page) + " " + band + " " + column + " " + word);
    }

    void ExpectTiles(const std::string& stem, int across, int down, const RECT& tile, const std::string& image)
    {
        Line("tiles " + stem + " " + std::to_string(across) + " " + std::to_string(down) + " " +
             std::to_string(tile.left) + " " + std::to_string(tile.top) + " " + std::to_string(tile.right - tile.left) +
             " " + std::to_string(tile.bottom - tile.top) + " " + image);
    }
    // The work folder's path for a file of that name; "" without one.
    static std::string WorkPath(const std::string& name)
    {
        const char* work = std::getenv("PRINT_VIEW_WORK");
        return work ? std::string(work) + "\\" + name : std::string();
    }

private:
    Manifest()
    {
        const char* path = std::getenv("PRINT_VIEW_MANIFEST");
        m_file = path ? std::fopen(path, "ab") : nullptr;
    }
    ~Manifest()
    {
        if (m_file)
            std::fclose(m_file);
    }
    void Line(const std::string& line)
    {
        if (!m_file)
            return;
        std::fprintf(m_file, "%s\n", line.c_str());
        std::fflush(m_file);
    }
    std::FILE* m_file;
};

inline std::string JobStem(const char* name)
{
    const char* run = std::getenv("PRINT_VIEW_RUN");
    return std::string(run ? run : "lmprint") + "-" + name;
}

inline std::string FirstWord(const std::string& text)
{
    return text.substr(0, text.find(' '));
}

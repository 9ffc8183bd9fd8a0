// What the printing tests expect of the PDFs their jobs make, written for
// the script that runs them (environment PRINT_VIEW_MANIFEST), one line each:
//   pdf <stem> <pages> | absent <stem> | text <stem> <page> <top|bottom> <left|centre|right> <word>
// A job's name is its stem: the run's tag (PRINT_VIEW_RUN) and the case.
#pragma once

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

private:
    Manifest()
    {
        const char* path = std::getenv("PRINT_VIEW_MANIFEST");
        m_file = path ? std::fopen(path, "a") : nullptr;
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

// Windows side of the end-to-end print test (print_e2e.sh):
//   print_helper fixtures <folder>           writes wide.cgm, two.cgm, empty.cgm
//   print_helper devcaps <printer> <paper> <orientation>
//       prints LOGPIXELSX LOGPIXELSY HORZRES VERTRES PHYSICALOFFSETX
//       PHYSICALOFFSETY PHYSICALWIDTH PHYSICALHEIGHT of that page set-up
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "arguments.h"
#include "print_fixtures.h"
#include "print_job.h"

namespace {

// Binary mode keeps the bytes as they are; text mode would put a carriage return before each byte
// of value 10. Closing counts towards success because buffered data may reach the disk only then,
// and the file is closed even after a short write.
bool Write(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
}

// Exits with 0 on success, 1 when a file or the printer could not be opened or written, and 2 for
// a wrong command line.
int main(int argc, char** argv)
{
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "fixtures" && argc == 3) {
        std::string folder = argv[2];
        bool ok = Write(folder + "\\wide.cgm", printfixtures::WideRectangle()) &&
                  Write(folder + "\\two.cgm", printfixtures::TwoPictures()) &&
                  Write(folder + "\\empty.cgm", printfixtures::EmptyPicture());
        return ok ? 0 : 1;
    }
    if (command == "devcaps" && argc == 5) {
        Settings settings;
        settings.printerName = argv[2];
        settings.paperSize = PaperSizeFromName(argv[3]);
        // 2 for landscape and 1 for portrait; any other word gives 0.
        settings.orientation = std::strcmp(argv[4], "landscape") == 0 ? 2 : std::strcmp(argv[4], "portrait") == 0 ? 1 : 0;
        // Opens the printer through the same function as the print job, so the numbers describe
        // the page as the program sets it up.
        HDC dc = OpenPrinterDc(settings);
        if (!dc)
            return 1;
        // The order here is the order of the numbers in the output line.
        const int caps[] = {LOGPIXELSX, LOGPIXELSY, HORZRES, VERTRES,
                            PHYSICALOFFSETX, PHYSICALOFFSETY, PHYSICALWIDTH, PHYSICALHEIGHT};
        for (int cap : caps)
            std::printf("%d ", GetDeviceCaps(dc, cap));
        std::printf("\n");
        DeleteDC(dc);
        return 0;
    }
    std::fprintf(stderr, "usage: print_helper fixtures <folder> | devcaps <printer> <paper> <orientation>\n");
    return 2;
}

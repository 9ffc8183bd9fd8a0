// The command line: words to settings, with the program's warnings and its
// usage error.
#pragma once
#include <functional>
#include <string>

struct Settings {
    std::string cgmFile;     // -f, unchanged
    std::string printerName; // -p, else the default printer
    int orientation = 0;     // 0 the driver's, 1 portrait, 2 landscape
    int paperSize = 0;       // 0 the driver's, else a device-mode paper size
    double margin = 0.0;     // inches on all four sides
};

enum class DefaultPrinterStatus { Found, NoneSet, Failed };

struct DefaultPrinter {
    DefaultPrinterStatus status = DefaultPrinterStatus::Failed;
    std::string name;
};

// What parsing needs from the system; tests supply their own.
struct ArgumentServices {
    std::function<void()> listPrinters;             // -plist
    std::function<DefaultPrinter()> defaultPrinter; // when -p is missing
};

// Device-mode paper size for a name ("letter", "A4", ...), 0 when unknown.
int PaperSizeFromName(const std::string& name);

// Fills settings from the words; false after an error (already reported).
bool ParseArguments(int argc, const char* const* argv, Settings& settings,
                    const ArgumentServices& services);

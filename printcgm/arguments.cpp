/*
 * Turns the command line into Settings in one pass over the words. ParseArguments hands each
 * option with its value to ApplyValue, which stores it or warns and falls back to 0; unknown words
 * only bring a warning. After the pass a missing file ends in the usage error, and a missing
 * printer name is filled from the services.
 */
#include "arguments.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "messages.h"

namespace {
struct PaperName {
    const char* name;
    int size;
};

// The Windows device-mode paper-size values.
constexpr PaperName PaperNames[] = {
    {"letter", 1}, {"legal", 5}, {"A4", 9}, {"A3", 8}, {"10X14", 16}, {"11X17", 17},
};

const char* const UsageFormat =
    "No -f argument.\n\nUsage:\n%s -f <cgm_file> [-p <printer_name>] [-o landscape | portrait] "
    "[-m <margins>] [-s <paper_size>] [-plist]\n"
    "Paper sizes supported: letter, legal, A4, A3, 10X14, 11X17\n\n";

// -plist is absent here because it takes no value; ParseArguments tests for it first.
bool TakesValue(const char* word)
{
    for (const char* option : {"-f", "-p", "-o", "-m", "-s"})
        if (std::strcmp(word, option) == 0)
            return true;
    return false;
}

// A repeated option overwrites the earlier value, even when the later one is rejected: -s A4 -s
// foo leaves paperSize at 0.
void ApplyValue(const std::string& option, const char* value, Settings& settings, bool& haveFile,
                bool& havePrinter)
{
    if (option == "-f") {
        settings.cgmFile = value;
        haveFile = true;
    } else if (option == "-p") {
        settings.printerName = value;
        havePrinter = true;
    } else if (option == "-o") {
        if (std::strcmp(value, "landscape") == 0) {
            settings.orientation = 2;
        } else if (std::strcmp(value, "portrait") == 0) {
            settings.orientation = 1;
        } else {
            ReportWarning("Unknown orientation: %s, ignored", value);
            settings.orientation = 0;
        }
    } else if (option == "-m") {
        // atof returns 0 for text without a leading number, so "abc" fails the test below just as
        // 0 does. The negated comparison also catches NaN.
        double margin = std::atof(value);
        // A negative or non-finite margin has no meaning either; it would
        // also overflow the pixel arithmetic.
        if (!(margin > 0.0) || !std::isfinite(margin)) {
            ReportWarning("Wrong margins: %s, ignored", value);
            margin = 0.0;
        }
        settings.margin = margin;
    } else if (option == "-s") {
        settings.paperSize = PaperSizeFromName(value);
        if (settings.paperSize == 0)
            ReportWarning("Unknown paper size: %s, ignored", value);
    }
}
}

// The comparison is exact, so case matters: "A4" gives 9, "a4" gives 0.
int PaperSizeFromName(const std::string& name)
{
    for (const auto& paper : PaperNames)
        if (name == paper.name)
            return paper.size;
    return 0;
}

bool ParseArguments(int argc, const char* const* argv, Settings& settings,
                    const ArgumentServices& services)
{
    bool haveFile = false;
    bool havePrinter = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (std::strcmp(word, "-plist") == 0) {
            if (services.listPrinters)
                services.listPrinters();
        } else if (TakesValue(word) && i + 1 < argc) {
            // The next word is the value whatever it looks like: -f -p stores "-p" as the file. An
            // option standing last has no value and falls to the unknown-argument warning.
            ApplyValue(word, argv[i + 1], settings, haveFile, havePrinter);
            ++i;
        } else {
            ReportWarning("Unknown argument: %s, ignored", word);
        }
    }
    if (!haveFile) {
        ReportError(UsageFormat, argc > 0 && argv[0] ? argv[0] : "printcgm");
        return false;
    }
    if (!havePrinter) {
        // An empty service yields the default status Failed, which ends in the GetDefaultPrinter
        // error.
        DefaultPrinter found = services.defaultPrinter ? services.defaultPrinter() : DefaultPrinter{};
        if (found.status == DefaultPrinterStatus::NoneSet) {
            ReportError("There is no default printer");
            return false;
        }
        if (found.status != DefaultPrinterStatus::Found) {
            ReportError("GetDefaultPrinter failed");
            return false;
        }
        settings.printerName = found.name;
    }
    return true;
}

// printcgm: prints one picture of one CGM file on one printer page.
#include <windows.h>

#include "arguments.h"
#include "import_filter.h"
#include "print_job.h"
#include "printers.h"

int main(int argc, char** argv)
{
    // Libraries are never looked up in the current directory.
    SetDllDirectoryA("");

    Settings settings;
    ArgumentServices services;
    services.listPrinters = [] { ListPrinters(); };
    services.defaultPrinter = QueryDefaultPrinter;
    if (!ParseArguments(argc, argv, settings, services))
        return -1;

    ImportFilter filter;
    if (!LoadImportFilter(filter))
        return -1;
    // Declared after the filter, so the file goes before the library.
    TempMetafile metafile;
    if (!ImportCgmToEmf(filter, settings.cgmFile, metafile))
        return -1;
    if (!PrintMetafile(settings, metafile.path()))
        return -1;
    return 0;
}

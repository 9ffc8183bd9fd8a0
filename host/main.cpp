// lumeno-host <page.htm | drawing.cgm | URL> [--until-ready | --png <file.png>]
// Shows the page as a browser would; prints alerts, script errors and
// navigations one per line; exits 1 after any error, 2 when the page
// cannot be shown at all. --png saves the first object's window once every
// object is ready, and ends there.
#include "page_container.h"
#include "page_url.h"

#include <ole2.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

int main()
{
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring page;
    std::wstring png;
    bool untilReady = false;
    bool usage = false;
    for (int i = 1; arguments && i < count; ++i) {
        std::wstring argument = arguments[i];
        if (argument == L"--until-ready")
            untilReady = true;
        else if (argument == L"--png" && i + 1 < count && png.empty())
            png = arguments[++i];
        else if (page.empty() && !argument.empty() && argument[0] != L'-')
            page = argument;
        else
            usage = true;
    }
    LocalFree(arguments);
    if (page.empty() || usage) {
        std::fputs("usage: lumeno-host <page.htm | drawing.cgm | URL> [--until-ready | --png <file.png>]\n", stderr);
        return 2;
    }
    if (FAILED(OleInitialize(nullptr))) {
        std::fputs("lumeno-host: OLE did not start\n", stderr);
        return 2;
    }
    int result = 2;
    {
        PageContainer container(untilReady, png);
        std::wstring url = UrlFromArgument(page);
        if (!url.empty() && container.Open(url))
            result = container.Run();
        else if (url.empty())
            std::fputs("lumeno-host: not a path or URL\n", stderr);
    }
    OleUninitialize();
    return result;
}

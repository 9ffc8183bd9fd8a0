// One printed page: the spooler calls behind a small interface, so that the
// failure paths (every one after StartDoc aborts the job) can be tested.
#pragma once
#include <windows.h>

#include <string>

#include "page_layout.h"

class PageDevice {
public:
    virtual ~PageDevice() = default;
    // Results as the GDI calls give them: StartDoc a job id (<= 0 fails),
    // the others > 0 on success.
    virtual int StartDocument(const std::string& documentName) = 0;
    virtual int StartPage() = 0;
    virtual void PlayPicture(int left, int top, int right, int bottom) = 0;
    virtual int EndPage() = 0;
    virtual int EndDoc() = 0;
    virtual int AbortDoc() = 0;
};

// StartDoc, StartPage, the picture in the layout's rectangle, EndPage,
// EndDoc; false after a reported error, with the job aborted when it was
// started.
bool PrintOnePage(PageDevice& device, const std::string& documentName, const PageLayout& layout);

struct Settings;

// The whole page output: metafile file to the named printer.
bool PrintMetafile(const Settings& settings, const std::string& metafilePath);

// A device context for the printer with the settings' orientation and paper
// size; null after a reported error.
HDC OpenPrinterDc(const Settings& settings);

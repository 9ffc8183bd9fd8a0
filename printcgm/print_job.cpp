/*
 * Prints one metafile on one page. PrintMetafile loads and checks the picture, opens a printer
 * context through OpenPrinterDc, computes the layout and wraps context and metafile in a
 * GdiPageDevice. PrintOnePage then drives the job through the PageDevice interface alone, so its
 * order of calls and its abort handling do not depend on GDI.
 */
#include "print_job.h"

#include <windows.h>

#include <vector>

#include "arguments.h"
#include "messages.h"

bool PrintOnePage(PageDevice& device, const std::string& documentName, const PageLayout& layout)
{
    // No job exists when this call fails, so this path returns without AbortDoc.
    if (device.StartDocument(documentName) <= 0) {
        ReportError("StartDoc failed");
        return false;
    }
    // From here on a failure must not leave a half job in the spooler.
    const char* failure = nullptr;
    if (device.StartPage() <= 0) {
        failure = "StartPage failed";
    } else {
        device.PlayPicture(layout.left, layout.top, layout.right, layout.bottom);
        // Each step runs only if the one before it succeeded, so failure names the first call that
        // went wrong.
        if (device.EndPage() <= 0)
            failure = "EndPage failed";
        else if (device.EndDoc() <= 0)
            failure = "EndDoc failed";
    }
    if (failure) {
        // The error is reported before the abort; the "%s" keeps the message from being read as a
        // format string.
        ReportError("%s", failure);
        device.AbortDoc();
        return false;
    }
    return true;
}

namespace {
// Borrows both handles and frees neither: PrintMetafile owns them and must keep them valid while
// this object is in use.
class GdiPageDevice : public PageDevice {
public:
    GdiPageDevice(HDC dc, HENHMETAFILE metafile) : dc_(dc), metafile_(metafile) {}
    int StartDocument(const std::string& documentName) override
    {
        DOCINFOA info{};
        info.cbSize = sizeof(info);
        info.lpszDocName = documentName.c_str();
        return StartDocA(dc_, &info);
    }
    // The leading :: reaches the GDI function; without it the name would find this class's own
    // member.
    int StartPage() override { return ::StartPage(dc_); }
    void PlayPicture(int left, int top, int right, int bottom) override
    {
        RECT rect{left, top, right, bottom};
        PlayEnhMetaFile(dc_, metafile_, &rect);
    }
    int EndPage() override { return ::EndPage(dc_); }
    int EndDoc() override { return ::EndDoc(dc_); }
    int AbortDoc() override { return ::AbortDoc(dc_); }

private:
    HDC dc_;
    HENHMETAFILE metafile_;
};

// Frees the metafile on every return from PrintMetafile. It is declared there before the device
// context is opened, so it outlives the printing.
struct MetafileHandle {
    HENHMETAFILE handle = nullptr;
    ~MetafileHandle()
    {
        if (handle)
            DeleteEnhMetaFile(handle);
    }
};

}

HDC OpenPrinterDc(const Settings& settings)
{
    const char* name = settings.printerName.c_str();
    HANDLE printer = nullptr;
    if (!OpenPrinterA(const_cast<char*>(name), &printer, nullptr)) {
        ReportError("Cannot open printer: %s", name);
        return nullptr;
    }
    // With mode 0 the call only returns the number of bytes needed, which may exceed
    // sizeof(DEVMODEA) because drivers append private data.
    LONG size = DocumentPropertiesA(nullptr, printer, const_cast<char*>(name), nullptr, nullptr, 0);
    if (size < 0) {
        ClosePrinter(printer);
        ReportError("DocumentProperties failed");
        return nullptr;
    }
    // At least a full DEVMODEA is allocated, so the member writes below stay inside the buffer
    // even if the driver asks for less.
    std::vector<BYTE> buffer(size_t(size) < sizeof(DEVMODEA) ? sizeof(DEVMODEA) : size_t(size), 0);
    auto* mode = reinterpret_cast<DEVMODEA*>(buffer.data());
    if (DocumentPropertiesA(nullptr, printer, const_cast<char*>(name), mode, nullptr, DM_OUT_BUFFER) < 0) {
        ClosePrinter(printer);
        ReportError("DocumentProperties failed");
        return nullptr;
    }
    // dmFields tells the driver which members to heed. Clearing it and marking only what the user
    // chose leaves everything else to the driver: -o landscape alone sets just DM_ORIENTATION,
    // with dmOrientation 2.
    mode->dmFields = 0;
    if (settings.orientation != 0) {
        mode->dmFields |= DM_ORIENTATION;
        mode->dmOrientation = short(settings.orientation);
    }
    if (settings.paperSize != 0) {
        mode->dmFields |= DM_PAPERSIZE;
        mode->dmPaperSize = short(settings.paperSize);
    }
    HDC dc = CreateDCA("WINSPOOL", name, nullptr, mode);
    // The printer handle served only the DocumentProperties calls; CreateDCA works from the name,
    // so the handle is closed whether or not a context was made.
    ClosePrinter(printer);
    if (!dc)
        ReportError("Cannot open printer: %s", name);
    return dc;
}

bool PrintMetafile(const Settings& settings, const std::string& metafilePath)
{
    MetafileHandle metafile;
    metafile.handle = GetEnhMetaFileA(metafilePath.c_str());
    if (!metafile.handle) {
        ReportError("GetEnhMetaFile failed");
        return false;
    }
    ENHMETAHEADER header{};
    if (GetEnhMetaFileHeader(metafile.handle, sizeof(header), &header) == 0) {
        ReportError("GetEnhMetaFileHeader failed");
        return false;
    }
    PictureBounds bounds{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right,
                         header.rclBounds.bottom};
    // A blank page is no print of the drawing; say so before a job exists.
    if (!HasExtent(bounds)) {
        ReportError("Empty picture in %s", settings.cgmFile.c_str());
        return false;
    }

    HDC dc = OpenPrinterDc(settings);
    if (!dc)
        return false;
    DeviceMetrics device{GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY),
                         GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    PageLayout layout = ComputePageLayout(device, settings.margin, bounds);
    bool ok = false;
    // EmptyPicture cannot occur here, since the same HasExtent test already returned above; NoRoom
    // is the one status left to refuse.
    if (layout.status == LayoutStatus::NoRoom) {
        ReportError("Margins leave no room on the page");
    } else {
        GdiPageDevice page(dc, metafile.handle);
        ok = PrintOnePage(page, settings.cgmFile, layout);
    }
    // DeleteDC stands first in the condition so that it runs after a failed print too. Its own
    // failure is reported only when printing succeeded, so an earlier error is not followed by a
    // second one.
    if (!DeleteDC(dc) && ok) {
        ReportError("DeleteDC failed");
        ok = false;
    }
    return ok;
}

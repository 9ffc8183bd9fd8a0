// The import driver: ImportGR turns one picture of a CGM file into an
// enhanced metafile; DoCGMTrans runs the interpreter over it with the
// metafile driver, EndCGMTrans closes both again.
#include "filter/import_driver.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "filter/dialog_util.h"
#include "fonts/files/font_messages.h"
#include "filter/filter_exports.h"
#include "filter/gdi_host.h"
#include "fonts/manager/font_manager.h"
#include "interpreter/front/front.h"
#include "interpreter/records/errors.h"
#include "output/gdi/gdi_driver.h"
#include "output/gdi/gdi_objects.h"
#include "output/gdi/gdi_services.h"
#include "output/gdi/gdi_text.h"
#include "output/gdi/metafile_header.h"
#include "filter/host_callbacks.h"
#include "filter/imp_trace.h"
#include "filter/import_options.h"
#include "fonts/windows/aci_reader.h"
#include "filter/palette.h"
#include "filter/progress.h"
#include "filter/registry_store.h"
#include "filter/thread_dpi.h"
#include "filter/translation.h"
#include "fonts/truetype/truetype_glyphs.h"

namespace {
constexpr int MetafileCommentEscape = 15;
constexpr uint32_t PlaceableKey = 0x9AC6CDD7u;
constexpr size_t CopyBlock = 2048;

// The running translation: the interpreter instance and the driver's
// workstation, between DoCGMTrans and EndCGMTrans.
OutputState* g_instance;
GslWorkstation* g_workstation;
// g_translation.pictures points at this one-element list while an import runs; cleanUp in ImportGR
// clears that pointer and the count again.
int32_t g_pictureList[1];

// Packs the words into a fixed buffer and returns the interpreter's status, 0 for success. The
// copy loop has no bound of its own, so a caller may pass at most eight words; the largest call
// here passes five.
int frontCommand(int command, std::initializer_list<FrontWord> words)
{
    FrontWord buffer[8] = {};
    int count = 0;
    for (FrontWord w : words)
        buffer[count++] = w;
    int status = 0;
    vrnCommand(g_instance, command, &count, buffer, &status);
    return status;
}

// The status is dropped on purpose of the signature: an option that the interpreter refuses does
// not stop the translation, and the caller learns nothing of it.
void frontOption(int option, FrontWord value)
{
    int status = 0;
    vrnSetOption(g_instance, option, 1, &value, &status);
}

// Sends the address of the text as the option's value. No copy is made on this side, so the text
// must stay in place for as long as the interpreter may read it.
void frontTextOption(int option, const char* text)
{
    frontOption(option, reinterpret_cast<FrontWord>(text));
}

// GdiComment records the text without drawing anything. "%10.10s" pads the version to ten
// characters and cuts it there, so the text is 13 + 10 + 2 + 8 + 1 = 34 bytes long; the
// terminating zero is not recorded.
void writeVersionComment(HDC dc)
{
    char text[96];
    int length = std::snprintf(text, sizeof text, "KQR: gravfl\tv%10.10s [%08X]", FilterVersionText(), 0u);
    if (length > 0)
        GdiComment(dc, UINT(length), reinterpret_cast<const BYTE*>(text));
}

// 0 to 256 colours on the screen means a palette device. Asked of the
// metafile DC, which answers for its reference device, the screen, without
// the display's round trips.
bool screenHasPalette(HDC metafileDc)
{
    // NUMCOLORS is -1 on a device with more than 8 bits per pixel, so the lower bound is what
    // tells a true-colour screen from a palette one.
    int colours = GetDeviceCaps(metafileDc, NUMCOLORS);
    return colours >= 0 && colours <= 256;
}

// Translates the block's setting by position: 0 to 2, 1 to 4, 2 to 7, 3 to 6 and 4 to 0. As 0 is a
// real option value, a setting out of range gives -1, and DoCGMTrans then sends no option at all.
int32_t restrictedTextFitOption(int32_t fit)
{
    static const int32_t options[] = {2, 4, 7, 6, 0};
    return fit >= 0 && fit <= 4 ? options[fit] : -1;
}

// Two layouts share the untyped pointer. Before version 3 it is 24 bytes: handle at 0, the box at
// 4, units per inch at 20. From version 3 on it is 36 bytes: its own size at 0, the placeable
// file's size at 4, handle at 12, the box at 16 and units at 32, the last two as integers. The
// host's memory must be large enough for the layout of its version.
void fillPictInfo(void* pict, int32_t version, HENHMETAFILE metafile, uint32_t placeableSize)
{
    const TranslationRecord& t = g_translation;
    if (version < 3) {
        auto* p = static_cast<uint8_t*>(pict);
        // Windows handles carry no more than 32 significant bits even in a 64-bit process, so the
        // four-byte slot loses nothing.
        uint32_t handle = uint32_t(reinterpret_cast<uintptr_t>(metafile));
        std::memcpy(p, &handle, 4);
        std::memcpy(p + 4, t.box, 16);
        std::memcpy(p + 20, &t.unitsPerInch, 4);
        return;
    }
    auto* p = static_cast<uint8_t*>(pict);
    uint16_t size = 36;
    std::memcpy(p, &size, 2);
    p[2] = 1;
    // Without a placeable file the size is 0 and bytes 4 to 7 keep whatever the host put there.
    if (placeableSize)
        std::memcpy(p + 4, &placeableSize, 4);
    int32_t zero = 0;
    std::memcpy(p + 8, &zero, 4);
    uint32_t handle = uint32_t(reinterpret_cast<uintptr_t>(metafile));
    std::memcpy(p + 12, &handle, 4);
    for (int i = 0; i < 4; ++i) {
        // The conversion cuts fractions toward zero: 10.9 becomes 10 and -10.9 becomes -10.
        int32_t v = int32_t(t.box[i]);
        std::memcpy(p + 16 + 4 * i, &v, 4);
    }
    int32_t units = int32_t(t.unitsPerInch);
    std::memcpy(p + 32, &units, 4);
}
}

// With just the two key words set the result is 0xCDD7 ^ 0x9AC6 = 0x5711. The sum stays in 16
// bits, so the returned value lies between 0 and 65535.
int32_t PlaceableChecksum(const uint16_t words[10])
{
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= words[i];
    return sum;
}

// Example: pattern "out*.wmf", CGM file "C:\in\plan.cgm" and resource directory "C:\res" give
// "C:\res\out" + "plan" + ".wmf", that is "C:\res\outplan.wmf". Only a backslash counts as a
// directory in the pattern; a pattern with none is placed in the resource directory.
void PlaceableFileName(const char* pattern, const char* cgmPath, const char* resourceDirectory, char* out,
                       size_t size)
{
    std::string name;
    // The first star is the one replaced; a later one is copied as part of the ending.
    const char* star = std::strchr(pattern, '*');
    if (star) {
        std::string before(pattern, size_t(star - pattern));
        if (before.find('\\') == std::string::npos)
            before = std::string(resourceDirectory) + "\\" + before;
        const char* base = std::strrchr(cgmPath, '\\');
        const char* slash = std::strrchr(cgmPath, '/');
        // Both separators may occur in one path, and the one further right wins: "C:\a/b.cgm" has
        // the base name "b.cgm".
        if (!base || (slash && slash > base))
            base = slash;
        base = base ? base + 1 : cgmPath;
        // The search runs from the left, so the stem ends at the first dot of the base name:
        // "plan.a.cgm" gives "plan".
        const char* dot = std::strchr(base, '.');
        std::string stem = dot ? std::string(base, size_t(dot - base)) : std::string(base);
        name = before + stem + (star + 1);
    } else if (!std::strchr(pattern, '\\')) {
        name = std::string(resourceDirectory) + "\\" + pattern;
    } else {
        name = pattern;
    }
    // A name that does not fit is cut to size - 1 characters and still ends in a zero.
    std::snprintf(out, size, "%s", name.c_str());
}

namespace {
// Diagnostics of the font library go to the trace: an import never waits
// for a user.
void traceFontMessage(const char* caption, const char* text) { TraceFormat("%s: %s\n", caption, text); }

// A failed read answers false, the same as the expected value. The switches in startFontLibrary
// thus stay at 0 unless a different text was really read.
bool optionIsNot(const char* name, const char* defaultText, const char* value)
{
    char text[64];
    return ReadOptionValue(name, defaultText, text, sizeof text) == 0 && std::strcmp(text, value) != 0;
}

// The compound-file font library for SimulateText, with its registry switches.
void startFontLibrary(const ImportOptions& options)
{
    // The message output is set before kqr_font_Init, so that anything the start itself reports
    // already goes to the trace.
    setFontMessageOutput(traceFontMessage);
    kqrSetGlyphSink(olfFillSavedPolyline);
    kqrSetTrueTypePath(trueTypePath());
    int started = kqr_font_Init(options.ResourceDirectory);
    if (started != 0) {
        // Traced and counted: a debug box would block unattended imports.
        TraceFormat("kqr_font_Init(%s): %d\n", options.ResourceDirectory, started);
        CountFilterError(0, started);
    }
    kqr_set_TrueTypeMode(optionIsNot("TextSimMode", "Normal", "Normal") ? 1 : 0);
    FontEdgesSwitch = optionIsNot("FontEdges", "Off", "Off") ? 1 : 0;
    kqr_set_FontHinting(optionIsNot("FontHinting", "Off", "Off") ? 1 : 0);
}

// Writes the placeable header and the metafile bytes; 0 or 5311, and the
// file's size through *written.
int32_t writePlaceableFile(HENHMETAFILE metafile, const ImportOptions& options, uint32_t* written)
{
    char tempDirectory[MAX_PATH];
    char tempName[MAX_PATH];
    // GetTempFileNameA with a 0 number creates the file as well as naming it, which is why each
    // return below this point deletes it.
    if (!GetTempPathA(sizeof tempDirectory, tempDirectory) || !GetTempFileNameA(tempDirectory, "kqr", 0, tempName))
        return FilterNoMemory;
    // Copying to a named file is how the metafile's bytes reach the disk. Deleting the copy's
    // handle closes that file but leaves it in place, ready to be opened for reading.
    HENHMETAFILE copy = CopyEnhMetaFileA(metafile, tempName);
    if (copy)
        DeleteEnhMetaFile(copy);
    FILE* in = copy ? std::fopen(tempName, "rb") : nullptr;
    if (!in) {
        FilterMessageBox(GetActiveWindow(), "Can't open WMF temporary file", "VURozev -- File Open Error",
                         MB_OK | MB_ICONERROR);
        DeleteFileA(tempName);
        return FilterNoMemory;
    }
    char target[MAX_PATH];
    PlaceableFileName(options.WMFFileName, g_translation.cgmPath ? g_translation.cgmPath : "",
                      options.ResourceDirectory, target, sizeof target);
    FILE* out = std::fopen(target, "wb");
    if (!out) {
        std::fclose(in);
        DeleteFileA(tempName);
        FilterMessageBox(GetActiveWindow(), "Can't open WMF placeable file", "VURozev -- File Open Error",
                         MB_OK | MB_ICONERROR);
        return FilterNoMemory;
    }
    const TranslationRecord& t = g_translation;
    uint16_t words[11] = {};
    // The 32-bit key goes out low word first, 0xCDD7 and then 0x9AC6. Words 2, 8 and 9 of the
    // header stay 0.
    words[0] = uint16_t(PlaceableKey & 0xFFFF);
    words[1] = uint16_t(PlaceableKey >> 16);
    for (int i = 0; i < 4; ++i)
        words[3 + i] = uint16_t(int16_t(int32_t(t.box[i])));
    words[7] = uint16_t(t.unitsPerInch);
    // This must come last, since the checksum covers the ten words before it.
    words[10] = uint16_t(PlaceableChecksum(words));
    std::fwrite(words, 2, 11, out);
    // Starts with the header's 11 words of 2 bytes. A metafile of 5000 bytes then adds blocks of
    // 2048, 2048 and 904, for a total of 5022.
    uint32_t total = 22;
    // The metafile bytes go across unchanged.
    uint8_t buffer[CopyBlock];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) {
        std::fwrite(buffer, 1, got, out);
        total += uint32_t(got);
        if (got < sizeof buffer)
            break;
    }
    std::fclose(out);
    std::fclose(in);
    DeleteFileA(tempName);
    *written = total;
    return FilterOk;
}
}

// Serves both as the normal end and as the way out of a half-finished DoCGMTrans, so the instance
// and the workstation are each tested before being closed. Both globals are cleared, and a second
// call does not close them again. Only the two interpreter commands can make the result an error.
int32_t EndCGMTrans(TranslationRecord* record)
{
    int32_t result = FilterOk;
    // The interpreter closes first, while the workstation that its attached driver was given still
    // exists.
    if (g_instance) {
        if (frontCommand(CmdIgnored, {}) != 0)
            result = FilterSetupError;
        if (frontCommand(CmdClose, {}) != 0)
            result = FilterSetupError;
        g_instance = nullptr;
    }
    record->stream = nullptr;
    if (g_workstation) {
        int status = 0;
        GSLfreeWsTables(g_workstation, &status);
        GSLdeleteWs(g_workstation, &status);
        g_workstation = nullptr;
    }
    GSLfreeTextRun();
    GSLfreeCharWidths();
    FreeGdiObjects();
    // The frame is handed back in the record after failures too; ImportGR's placeable header and
    // picture information take their box from there.
    record->box[0] = GslState.pictureFrame[0];
    record->box[1] = GslState.pictureFrame[1];
    record->box[2] = GslState.pictureFrame[2];
    record->box[3] = GslState.pictureFrame[3];
    record->unitsPerInch = float(GslState.unitsPerInch);
    return result;
}

// Builds the chain from the inside out: interpreter instance, workstation with its driver table,
// options, driver, then the CGM file. The command that selects the picture does the translating.
// From the workstation on, failures leave through EndCGMTrans.
int32_t DoCGMTrans(TranslationRecord* record)
{
    ImportOptions& options = *CurrentOptions();
    GslAttachHost(&FilterGdiHost());
    GslMetafileDc = record->metafileDc;
    ResetDriverTranslationState();
    options.PatternSimulated = 0;
    options.PolygonSetFlag = 0;

    // The interpreter writes its answer into these words; the new instance is the second one.
    FrontWord created[2] = {0, 0};
    int count = 2;
    int status = 0;
    vrnCommand(nullptr, CmdCreate, &count, created, &status);
    g_instance = reinterpret_cast<OutputState*>(created[1]);
    if (status != 0 || !g_instance) {
        g_instance = nullptr;
        return FilterNoMemory;
    }
    g_workstation = GSLnewWs(&status);
    if (!g_workstation || status != 0) {
        EndCGMTrans(record);
        return FilterNoMemory;
    }
    // Each step runs only if the one before left status at 0, so a single test at the end covers
    // all three. A missing table counts as a failure as well.
    OutputDriverTable* table = nullptr;
    GSLinitWs(g_workstation, &status);
    if (status == 0)
        GSLfillDriverTable(g_workstation, 0, &table, &status);
    if (status == 0)
        GSLopenWs(g_workstation, 0, 0, 0, &status);
    if (status != 0 || !table) {
        EndCGMTrans(record);
        return FilterSetupError;
    }

    frontTextOption(OptFontMapPath, options.FontMap);
    frontTextOption(OptFontDirectory, options.ResourceDirectory);
    if (options.SimulateText) {
        frontOption(OptTextSimulation, 1);
        frontOption(OptTextAttributesOff, 0);
    }
    frontOption(OptImageSwitch, 1);
    frontOption(OptImageBandBudget, 32767);
    frontOption(OptVdcClamp, 32);
    frontOption(OptMaxPointsPerCall, 1024);
    frontOption(OptMaxPointsPerPolygon, 32767);
    frontOption(OptMaxPointsPerPolygonSet, 32767);
    frontOption(OptMemoryInput, 4096);
    frontOption(OptApsBodyCapture, CixRegistered(15) ? 1 : 0);

    if (frontCommand(CmdAttachDriver, {reinterpret_cast<FrontWord>("400"), reinterpret_cast<FrontWord>(table),
                                       reinterpret_cast<FrontWord>(g_workstation), 1, 1}) != 0) {
        EndCGMTrans(record);
        return FilterSetupError;
    }

    // Started after the driver is attached, so the exits above need no kqr_font_Close, while the
    // two ways out below do.
    if (options.SimulateText)
        startFontLibrary(options);

    int encoding = 0;
    FILE* stream = nullptr;
    if (vrnOpenFile(g_instance, record->cgmPath, &encoding, &stream) != 0) {
        if (options.ImportMode != ImportFilterMode)
            FilterMessageBox(GetActiveWindow(), "Can't open/detect encoding of CGM file",
                             "CGM IMPORT FILTER -- File Open Error", MB_OK | MB_ICONERROR);
        if (options.SimulateText)
            kqr_font_Close();
        EndCGMTrans(record);
        return FilterFileError;
    }
    record->stream = stream;
    MeasureCGMFile();
    frontCommand(CmdAttachMetafile, {reinterpret_cast<FrontWord>(stream), encoding, 1024, 0});

    // A fuzz of 0, which is also the default text, is sent as 1; "5" is sent as 5.
    if (options.MapColors) {
        char text[32];
        ReadOptionValue("GreyFuzzPcent", "0", text, sizeof text);
        int32_t fuzz = LeadingInteger(text);
        frontOption(OptGreyFuzz, fuzz == 0 ? 1 : fuzz);
    }
    int32_t fit = restrictedTextFitOption(options.RestrictedTextFit);
    if (fit >= 0)
        frontOption(OptRestrictedTextFit, fit);
    // The option counts quarter turns and the interpreter gets degrees: 3 becomes 270.
    if (options.Rotation != 0)
        frontOption(OptRotation, int32_t(options.Rotation) * 90);

    // A name is used only when the requested number is 0; any other number wins over it. With an
    // empty list the number sent is 0.
    int32_t result;
    if (options.PictureName && record->pictureCount > 0 && record->pictures[0] == 0)
        result = frontCommand(CmdPicturesByName, {1, reinterpret_cast<FrontWord>(options.PictureName)});
    else
        result = frontCommand(CmdPicturesByNumber, {1, record->pictureCount > 0 ? record->pictures[0] : 0});

    if (options.SimulateText)
        kqr_font_Close();

    // The closing status is held back, because an error from the translation itself takes
    // precedence. A picture that was not found is counted and returned as a file error without
    // passing through MapInterpreterError.
    int32_t ended = EndCGMTrans(record);
    if (result == ErrNoSuchPicture) {
        CountFilterError(0, PictureNotFoundError);
        return FilterFileError;
    }
    if (result != 0)
        return MapInterpreterError(result);
    return ended;
}

// The file specification holds flags in its first two bytes and the path from byte 8 on; a null
// one gives an empty path. Once the options are adopted, each return goes through cleanUp, and
// while the metafile DC is still recording through discard, which calls cleanUp in turn.
extern "C" int32_t WINAPI ImportGR(HDC printIC, void* fileSpec, void* pict, HGLOBAL options)
{
    const PinnedThreadDpi pinnedDpi;
    const char* name = fileSpec ? static_cast<const char*>(fileSpec) + 8 : "";
    uint16_t flags = 0;
    if (fileSpec)
        std::memcpy(&flags, fileSpec, 2);

    ResetImportProgress();

    char windows[MAX_PATH];
    if (!GetWindowsDirectoryA(windows, sizeof windows))
        return FilterSetupError;

    // Whose block: ours when the host gave none, or from version 3 on.
    HGLOBAL block = options;
    bool ownBlock = false;
    ImportOptions* opts = nullptr;
    if (!block) {
        block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, ImportOptionsSize);
        if (!block)
            return FilterNoMemory;
        ownBlock = true;
        opts = static_cast<ImportOptions*>(GlobalLock(block));
        if (!opts) {
            GlobalFree(block);
            return FilterNoMemory;
        }
        opts->ImportMode = ImportFilterMode;
        EnsureFilterKey();
        ReadIniFile(opts);
    } else {
        opts = LockHostOptions(block);
        if (!opts)
            return FilterNoMemory;
        ownBlock = g_interfaceVersion >= 3;
    }
    // Adopted before the first trace call, because TraceOn looks at the current options.
    AdoptOptions(opts);
    ReadAciFile(opts->AciFile);

    TraceText("\nEntering ImportGR\n");
    TraceFormat("Parameters to ImportGR are:\nhPrintIC = %d\n", int(reinterpret_cast<intptr_t>(printIC)));
    TraceFormat("pointer to FileSpec is %d\nlpFileSpec->wFlags = %d\n", int(reinterpret_cast<intptr_t>(fileSpec)),
                int(flags));
    TraceFormat("lpFileSpec->szName = %s\n", name);
    TraceFormat("pointer to lpPict is %d\n", int(reinterpret_cast<intptr_t>(pict)));

    // ReleaseOptions copies out of the block, so it must run before the unlock and the free. The
    // path is cleared because it points into the host's file specification, which need not outlast
    // the call.
    auto cleanUp = [&](int32_t result) {
        FreeFilterKey();
        g_translation.cgmPath = nullptr;
        g_translation.pictures = nullptr;
        g_translation.pictureCount = 0;
        g_translation.metafileDc = nullptr;
        GslMetafileDc = nullptr;
        ReleaseOptions();
        GlobalUnlock(block);
        if (ownBlock)
            GlobalFree(block);
        return result;
    };

    // The screen is the recording's reference device, as with none given;
    // given, it spares creating a display DC for every import.
    HDC screen = GetDC(nullptr);
    // A null file name records in memory, as the import filter mode needs; the other modes record
    // straight into OutputFile.
    HDC dc = CreateEnhMetaFileA(screen, opts->ImportMode != ImportFilterMode ? opts->OutputFile : nullptr, nullptr,
                                nullptr);
    ReleaseDC(nullptr, screen);
    if (!dc) {
        if (opts->ImportMode != ImportFilterMode)
            FilterMessageBox(GetActiveWindow(), "Can't create temporary WMF file",
                             "CGM IMPORT FILTER -- File Open Error", MB_OK | MB_ICONERROR);
        return cleanUp(FilterNoMemory);
    }

    bool palette = screenHasPalette(dc);
    opts->UsePaletteColors = palette ? 1 : 0;
    // The reset precedes the workstation: it needs the host already.
    GslAttachHost(&FilterGdiHost());
    ResetDriverImportState(palette ? 1 : 0);

    writeVersionComment(dc);
    int saved = SaveDC(dc);
    SetStretchBltMode(dc, HALFTONE);
    if (opts->MapColors)
        SelectStandardPalette(dc);

    g_pictureList[0] = opts->Picture;
    g_translation.metafileDc = dc;
    g_translation.cgmPath = name;
    g_translation.pictures = g_pictureList;
    g_translation.pictureCount = 1;
    std::memset(g_translation.box, 0, sizeof g_translation.box);
    g_translation.unitsPerInch = 0;

    // Ends a recording that will not be used: closing the DC is the only way to get a handle that
    // can be deleted. If a cancelled import cannot even be closed, the answer is FilterNoMemory;
    // other results pass unchanged.
    auto discard = [&](int32_t result) {
        ForgetRerecordWorkstation();
        HENHMETAFILE unwanted = CloseEnhMetaFile(dc);
        if (unwanted)
            DeleteEnhMetaFile(unwanted);
        DeleteStandardPalettes();
        return cleanUp(unwanted || result != FilterCancelled ? result : FilterNoMemory);
    };

    int32_t result = RunTranslationDialog();
    // Tested before the error summary, so a user who cancels is not shown one. A failed
    // translation still gets its summary, since the result is looked at after it.
    if (g_progress.pendingCancel)
        return discard(FilterCancelled);
    if (FilterErrorCount() > 0 && ErrorSummaryWanted())
        ShowErrorSummary(GetActiveWindow());
    if (result != FilterOk)
        return discard(result);

    RestoreDC(dc, saved);
    // A palette display gets the picture again behind its own palette.
    if (palette && !opts->MapColors)
        dc = RerecordWithPalette(dc);
    // The recorder's own bounds count text mirrored about its baseline (and
    // wide pens past the edges); hosts play the metafile into its frame, so
    // the header holds the picture's box instead.
    HENHMETAFILE metafile =
        CloseFittedMetafile(dc, PictureDeviceBox(), opts->ImportMode != ImportFilterMode ? opts->OutputFile : nullptr);
    // Waits until the DC is closed, because a palette cannot be deleted while a DC has it
    // selected.
    DeleteStandardPalettes();
    if (!metafile)
        return cleanUp(FilterNoMemory);

    uint32_t placeableSize = 0;
    // A failure to write the placeable file fails the whole import, and the finished metafile is
    // deleted with it.
    if (opts->ImportMode == ImportFilterMode && opts->WMFToDisk) {
        int32_t written = writePlaceableFile(metafile, *opts, &placeableSize);
        if (written != FilterOk) {
            DeleteEnhMetaFile(metafile);
            return cleanUp(written);
        }
    }
    // The host receives the metafile's handle here, so this path does not delete it.
    if (pict)
        fillPictInfo(pict, g_interfaceVersion, metafile, placeableSize);
    return cleanUp(FilterOk);
}

/*
 * Has the import filter, called through function pointers the document holds, turn a picture file
 * into an enhanced metafile. ImportPicture drops the previous drawing, fills in a file spec and
 * calls RunImport, which has the filter's option block fetched, writes the document's settings
 * into it and calls the filter between raising and lowering the busy state. When the requested
 * picture is not found, ImportPicture resets the document's contents and tries once more with
 * picture 1. After success the document owns the metafile; otherwise the result code is returned
 * and, if there is a control, logged.
 */
#include "document/lm_doc_cgm.h"

#include "control_strings.h"
#include "document/companion_path.h"
#include "document/import_busy.h"
#include "app_state.h"
#include "import_opt_dlg.h"

#include <sys/stat.h>

#include <cstring>

namespace {
// ImportGR's codes for what the document refuses before calling it.
constexpr int32_t kFilterSetupFailed = 5381;
constexpr int32_t kFilterFileFailed = 5311;
constexpr int32_t kFilterCancelled = 5355;
constexpr DWORD kEnvironmentBuffer = 2048;

void PutInt32(unsigned char* block, size_t offset, int32_t value)
{
    std::memcpy(block + offset, &value, sizeof value);
}

// The text into its zero-terminated field; false when it does not fit.
bool PutPath(unsigned char* block, size_t offset, const CString& text)
{
    if (static_cast<size_t>(text.GetLength()) >= options_block::kPathField)
        return false;
    std::memset(block + offset, 0, options_block::kPathField);
    std::memcpy(block + offset, static_cast<const char*>(text), static_cast<size_t>(text.GetLength()));
    return true;
}

CString CompanionFile(const CString& documentUrl)
{
    char directory[kEnvironmentBuffer];
    DWORD n = GetEnvironmentVariableA("WebCGM_ACI_File", directory, kEnvironmentBuffer);
    // The call returns 0 for an unset variable and the size it needs when the buffer is too small,
    // so only values of 1 to 2047 characters get past this test.
    if (n == 0 || n >= kEnvironmentBuffer)
        return CString();
    CString path = CompanionFilePath(directory, documentUrl);
    struct _stat info;
    if (path.IsEmpty() || _stat(path, &info) != 0)
        return CString();
    return path;
}
}  // namespace

bool CLmDocCgm::WriteImportOptions()
{
    using namespace options_block;
    // A block that cannot be locked counts as written, so the import goes on with the options as
    // they stand. False is kept for an output path that does not fit.
    auto* block = static_cast<unsigned char*>(GlobalLock(m_options));
    if (!block)
        return true;
    bool written = PutPath(block, kOutputFile, m_localCopy);
    if (written) {
        PutInt32(block, kImportMode, kFileMode);
        // Cleared first because PutPath leaves the field alone when the text does not fit, and a
        // path from an earlier import would remain.
        std::memset(block + kAciFile, 0, kPathField);
        CString companion = CompanionFile(m_ctrl ? m_ctrl->GetDocumentUrl() : CString());
        // A companion path that does not fit is left out, not cut.
        if (!companion.IsEmpty())
            PutPath(block, kAciFile, companion);
        PutInt32(block, kDisplay, kDisplayNone);
        PutInt32(block, kBackgroundMode, kBackgroundSuppress);
        PutInt32(block, kPicture, m_requestedNumber);
        const char* name = m_requestedNumber == 0 ? static_cast<const char*>(m_requestedId) : nullptr;
        // The block receives the pointer itself, not the characters, so m_requestedId must not
        // change until the filter returns. A request by number stores null.
        std::memcpy(block + kPictureName, &name, sizeof name);
        if (m_ctrl)
            m_ctrl->AdjustFontMap(reinterpret_cast<char*>(block + kFontMap));
    }
    GlobalUnlock(m_options);
    return written;
}

void CLmDocCgm::ShowImportOptions()
{
    if (!m_setICGMReg || !m_getFilterInfo)
        return;
    m_setICGMReg(kControlImportKey);
    m_getFilterInfo(1, kFilterIniName, &m_options, 0);
    RunImportOptionsDialog(AfxGetMainWnd());
}

int32_t CLmDocCgm::RunImport(FilterFileSpec& spec, FilterPictInfo& info)
{
    m_setICGMReg(kControlImportKey);
    // A block that cannot be fetched, or is smaller than kSize, is not written to, yet the import
    // still runs.
    if (m_getFilterInfo(1, kFilterIniName, &m_options, 0) != 0 && m_options &&
        GlobalSize(m_options) >= options_block::kSize && !WriteImportOptions())
        return kFilterFileFailed;
    if (!RaiseImportBusy(m_importWaitLimit))
        return kFilterCancelled;
    // Reset for each attempt, so a retry starts without the results of the first one.
    info = FilterPictInfo{};
    int32_t result = m_importGR(nullptr, &spec, &info, m_options);
    LowerImportBusy();
    return result;
}

int CLmDocCgm::ImportPicture(const char* path)
{
    // Tested before anything is released: without the filter functions the previous picture stays
    // as it was.
    if (!m_importGR || !m_setICGMReg || !m_getFilterInfo)
        return kFilterSetupFailed;
    if (m_ctrl)
        m_ctrl->ShowProgress(-1);
    if (m_metafile)
        DeleteEnhMetaFile(m_metafile);
    m_metafile = nullptr;
    ++m_importGeneration;
    // What the last drawing said of itself goes with it.
    m_title.Empty();
    m_description.Empty();
    m_metafileVersion = 0;
    m_escapePictureNumber = -1;
    m_escapePictureName.Empty();
    m_pictureBox.Clear();

    FilterFileSpec spec{};
    FilterPictInfo info{};
    int32_t result = kFilterFileFailed;
    // Strictly less, to leave room for the terminating zero. A longer path keeps kFilterFileFailed
    // and the filter is not called.
    if (std::strlen(path) < sizeof spec.path) {
        std::strcpy(spec.path, path);
        RegisterFilterCallbacks(1, 1, 0);
        result = RunImport(spec, info);
        // A request that was already for picture 1 is not repeated. After a retry the document's
        // request stays at picture 1, and RunImport writes the option block again to match.
        if (result == kFilterNoPicture && m_requestedNumber != 1) {
            CString message;
            message.LoadString(IDS_PICTURE_NOT_FOUND);
            if (m_ctrl)
                m_ctrl->Log().AddEntry(path, nullptr, nullptr, message, 2);
            CLmDocCgm::DeleteContents();
            m_requestedNumber = 1;
            m_requestedId.Empty();
            result = RunImport(spec, info);
        }
        RegisterFilterCallbacks(1, 0, 0);
    }
    if (result != 0) {
        // A failed import may still have delivered a metafile; it is freed here because m_metafile
        // does not take it over.
        if (info.metafile)
            DeleteEnhMetaFile(info.metafile);
        CString code, message;
        code.Format("%i", result);
        message.LoadString(IDS_IMPORT_FAILED);
        if (m_ctrl)
            m_ctrl->Log().AddEntry(path, nullptr, code, message, 2);
    } else {
        m_pictureBox.Set(info.left, info.top, info.right, info.bottom);
        m_metricSizeMissing = info.unitsPerInch == 0.0f ? 1 : 0;
        m_metafile = info.metafile;
    }
    if (m_ctrl)
        m_ctrl->ShowProgress(-2);
    return result;
}

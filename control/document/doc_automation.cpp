// The document's automation object (title, description, picture, wmfname),
// the placeable export and Save As.
#include "document/lm_doc.h"

#include "afx_ids.h"
#include "dispatch_exception.h"
#include "document/link_policy.h"
#include "file.h"

#include <commdlg.h>

#include <cstdio>
#include <cstring>

// Setting the title or the description marks the document modified. Reading "wmfname" is more than
// a plain read, as it can write a temporary file.
BEGIN_DISPATCH_MAP(CLmDoc)
DISP_PROPERTY_EX("title", &CLmDoc::ScriptGetTitle, &CLmDoc::ScriptSetTitle)
DISP_PROPERTY_EX("description", &CLmDoc::ScriptGetDescription, &CLmDoc::ScriptSetDescription)
DISP_PROPERTY_READONLY("picture", &CLmDoc::ScriptGetPicture)
DISP_PROPERTY_IGNORE_SET("wmfname", &CLmDoc::ScriptGetWmfName)
END_DISPATCH_MAP(CLmDoc, CCmdTarget)

namespace {
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr size_t kHeaderSize = 22;
constexpr size_t kExportBlock = 2048;
constexpr UINT kCopyBlock = 260;

// Stores the low byte first whatever the processor's order: 0xCDD7 becomes D7 CD.
void PutWord(unsigned char* at, uint16_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}
}  // namespace

void CLmDoc::ScriptSetTitle(CString title)
{
    m_title = title;
    SetModifiedFlag(true);
}

void CLmDoc::ScriptSetDescription(CString description)
{
    m_description = description;
    SetModifiedFlag(true);
}

IDispatch* CLmDoc::ScriptGetPicture()
{
    CLmPic* picture = GetCurrentPicture();
    return picture ? picture->GetIDispatch(true) : nullptr;
}

CString CLmDoc::ScriptGetWmfName()
{
    // A local path is for pages of this machine, not for a page from elsewhere.
    const CString container = m_ctrl ? m_ctrl->GetContainerUrl() : CString();
    // Without a control or a container URL the text is empty, and the export goes ahead; a known
    // scheme other than "file" gets an empty name.
    if (!container.IsEmpty() && UriScheme(container) != "file")
        return CString();
    return ExportPlaceableFile();
}

void CLmDoc::MakePlaceableHeader(const RECT& picture, int64_t unitsPerInch, unsigned char header[22])
{
    // The bytes not written below, 4 to 5 and 16 to 19, have to be zero, and the checksum covers
    // them too.
    std::memset(header, 0, kHeaderSize);
    // Box and scale shrink together until the scale fits its 16 bits.
    const int64_t divisor = unitsPerInch > 0xFFFF ? (unitsPerInch + 0xFFFE) / 0xFFFF : 1;
    PutWord(header + 0, static_cast<uint16_t>(kPlaceableKey & 0xFFFF));
    PutWord(header + 2, static_cast<uint16_t>(kPlaceableKey >> 16));
    // For 100000 units per inch the divisor is 165534 / 65535, cut to 2: the scale is stored as
    // 50000 and a right edge of 40000 as 20000, so the size in inches stays the same.
    PutWord(header + 6, static_cast<uint16_t>(picture.left / divisor));
    PutWord(header + 8, static_cast<uint16_t>(picture.top / divisor));
    PutWord(header + 10, static_cast<uint16_t>(picture.right / divisor));
    PutWord(header + 12, static_cast<uint16_t>(picture.bottom / divisor));
    PutWord(header + 14, static_cast<uint16_t>(unitsPerInch / divisor));
    // The checksum is the exclusive or of the ten words before it, so it must be computed after
    // every other field is in place.
    uint16_t checksum = 0;
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<uint16_t>(header[i] | (header[i + 1] << 8));
    PutWord(header + 20, checksum);
}

CString CLmDoc::ExportPlaceableFile()
{
    // The last export is reused while the import generation is the one it was made from.
    if (m_exportedGeneration == m_importGeneration && !m_exportedFile.IsEmpty())
        return m_exportedFile;
    CString path;
    if (!CreateTempFileName(path, "lm5"))
        return CString();
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return CString();
    FILE* in = std::fopen(m_localCopy, "rb");
    bool written = in != nullptr;
    if (in) {
        unsigned char header[kHeaderSize];
        MakePlaceableHeader(m_pictureRect, GetUnitsPerInch(), header);
        written = std::fwrite(header, 1, kHeaderSize, out) == kHeaderSize;
        unsigned char block[kExportBlock];
        size_t n = kExportBlock;
        // A short read ends the loop: 5000 bytes come as 2048, 2048 and 904. A file of exactly
        // 4096 bytes takes a third pass that reads and writes nothing. The ferror test afterwards
        // tells a read error from the end of the file.
        while (written && n == kExportBlock) {
            n = std::fread(block, 1, kExportBlock, in);
            written = std::fwrite(block, 1, n, out) == n;
        }
        written = written && !std::ferror(in);
        std::fclose(in);
    }
    // Closing flushes the last buffered bytes, so its result counts as well. The call stands first
    // so that the file is closed even after a failed write.
    written = std::fclose(out) == 0 && written;
    if (!written)
        return CString();
    // The path is remembered only after a complete export, so a failed one is tried again on the
    // next call.
    m_exportedFile = path;
    m_exportedGeneration = m_importGeneration;
    return path;
}

bool CLmDoc::AskSavePath(CString& path)
{
    char file[MAX_PATH] = {};
    // The array starts as zeros and its last byte is left alone, so a title cut at this length
    // still ends with a null.
    std::strncpy(file, GetTitle(), MAX_PATH - 1);
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrDefExt = "cgm";
    dialog.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!GetSaveFileNameA(&dialog))
        return false;
    path = file;
    return true;
}

void CLmDoc::OnFileSaveAs()
{
    CString path;
    if (AskSavePath(path))
        CopyFileTo(path);
}

int CLmDoc::CopyFileTo(const char* destination)
{
    CFileException error;
    CString failure;
    {
        CFile source;
        // The source is opened first because modeCreate empties an existing destination; when the
        // source can't be opened, the destination stays untouched.
        if (!source.Open(GetPathName(), CFile::modeRead | CFile::shareExclusive, &error)) {
            ReportSaveLoadException(destination, &error, true, AFX_IDP_FAILED_TO_SAVE_DOC);
            return 0;
        }
        CFile target;
        if (!target.Open(destination, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error)) {
            ReportSaveLoadException(destination, &error, true, AFX_IDP_FAILED_TO_SAVE_DOC);
            return 0;
        }
        try {
            char block[kCopyBlock];
            for (UINT n = source.Read(block, kCopyBlock); n != 0; n = source.Read(block, kCopyBlock))
                target.Write(block, n);
            // The closes stand inside the try, so a CFileException from them is reported as a
            // failed copy too.
            target.Close();
            source.Close();
            return 1;
        } catch (const CFileException& e) {
            // The copy outlives the handler, which lets the report wait until the block has ended.
            error = e;
        }
    }
    // Both files are closed before the failure is shown.
    ReportSaveLoadException(destination, &error, true, AFX_IDP_FAILED_TO_SAVE_DOC);
    return 0;
}

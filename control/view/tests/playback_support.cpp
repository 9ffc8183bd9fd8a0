/*
 * Gives playback tests a bitmap to draw on and compare, and two EnumEnhMetaFile callbacks to run a
 * metafile through. Pixels are read straight from the DIB's memory, so each read first flushes
 * GDI's batched drawing. One callback collects the handles a player leaves in the table, to be
 * counted later if still alive; the other plays records itself and uses comment records as marks
 * for the part to leave out.
 */
#include "playback_support.h"

#include "view/aps_player.h"

#include <cstring>

DibCanvas::DibCanvas(int width, int height, uint8_t fill) : m_width(width), m_height(height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first, so y * m_width + x finds a pixel.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    m_old = SelectObject(m_dc, m_bitmap);
    std::memset(m_bits, fill, size_t(width) * size_t(height) * 4);
}

DibCanvas::~DibCanvas()
{
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
}

COLORREF DibCanvas::At(int x, int y) const
{
    GdiFlush();
    const uint32_t p = m_bits[y * m_width + x];
    // The DIB holds red in bits 16 to 23, a COLORREF in the lowest byte, so 0x00FF0000 reads as
    // RGB(255, 0, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

int DibCanvas::Count(const RECT& r, COLORREF color) const
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += At(x, y) == color;
    return n;
}

std::string DibCanvas::Difference(const DibCanvas& other) const
{
    GdiFlush();
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (m_bits[y * m_width + x] != other.m_bits[y * m_width + x])
                return std::to_string(x) + "," + std::to_string(y);
    return "";
}

void DibCanvas::ClearAlpha()
{
    GdiFlush();
    for (int i = 0; i < m_width * m_height; ++i)
        m_bits[i] &= 0x00FFFFFF;
}

int DibCanvas::Differences(const DibCanvas& other) const
{
    GdiFlush();
    int n = 0;
    for (int i = 0; i < m_width * m_height; ++i)
        n += m_bits[i] != other.m_bits[i];
    return n;
}

int CALLBACK WatchRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data)
{
    auto* watched = reinterpret_cast<Watched*>(data);
    const int result = watched->player->PlayRecord(dc, table, record, handles);
    // Slot 0 is the metafile itself. Looking after the record has played catches an object that it
    // created.
    for (int i = 1; i < handles; ++i)
        if (table->objectHandle[i])
            watched->objects.insert(table->objectHandle[i]);
    return result;
}

namespace {
bool IsStock(HGDIOBJ object)
{
    for (int i = WHITE_BRUSH; i <= DC_PEN; ++i)
        if (GetStockObject(i) == object)
            return true;
    return false;
}
}  // namespace

int LiveObjects(const Watched& watched)
{
    int alive = 0;
    for (HGDIOBJ object : watched.objects)
        alive += GetObjectType(object) != 0 && !IsStock(object);
    return alive;
}


std::string CommentText(const ENHMETARECORD* record)
{
    if (record->iType != EMR_GDICOMMENT)
        return "";
    const auto* comment = reinterpret_cast<const EMRGDICOMMENT*>(record);
    return std::string(reinterpret_cast<const char*>(comment->Data), comment->cbData);
}

namespace {

struct Skipping {
    std::string id;
    int depth = 0;
};

bool KeepsState(DWORD type)
{
    // Later records name objects by table slot and rely on what is selected, so these play inside
    // the skipped body too.
    switch (type) {
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_SETTEXTCOLOR:
        return true;
    default:
        return false;
    }
}

int CALLBACK PlaySkipping(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data)
{
    auto* skipping = reinterpret_cast<Skipping*>(data);
    try {
        const std::string text = CommentText(record);
        // The marks themselves are not played. Nested bodies of one id raise depth to 2, and
        // drawing resumes only back at 0.
        if (text == "BegApsBody_" + skipping->id)
            ++skipping->depth;
        else if (text == "EndAps_" + skipping->id && skipping->depth > 0)
            --skipping->depth;
        else if (skipping->depth == 0 || KeepsState(record->iType))
            PlayEnhMetaFileRecord(dc, table, record, static_cast<UINT>(handles));
    } catch (...) {
        // No exception may cross GDI's callback; 0 stops the enumeration and becomes the false
        // result.
        return 0;
    }
    return 1;
}

}  // namespace

bool PlaySkippingStructure(HDC dc, HENHMETAFILE metafile, const std::string& id, const RECT& bounds)
{
    Skipping skipping{id};
    return EnumEnhMetaFile(dc, metafile, PlaySkipping, &skipping, &bounds) != FALSE;
}

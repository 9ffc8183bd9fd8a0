/*
 * Plays enhanced metafile records into a device context and changes some on the way, so that they
 * follow the picture's current styles. Play resets the state and lets GDI hand the records through
 * PlayOne to PlayRecord, which sends each on as it is, changed, or not at all. Begin and End keep
 * two stacks in step: m_open holds the open structures, m_styleStack the same ones above the
 * picture. Objects changed by a structure's style are remembered by handle slot with their
 * recorded bytes, from which Close makes them again.
 */
#include "view/aps_player.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr char kBodyPrefix[] = "BegApsBody_";
constexpr char kEndPrefix[] = "EndAps_";
// A handle index with this bit names a stock object.
constexpr DWORD kStockObject = 0x80000000;

int CALLBACK PlayOne(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM player)
{
    // An exception must not pass through GDI's enumeration, so it ends here. Returning 1 goes on
    // with the next record, where 0 would stop the playback.
    try {
        return reinterpret_cast<ApsPlayer*>(player)->PlayRecord(dc, table, record, handles);
    } catch (...) {
        return 1;
    }
}

template <typename T>
const T* As(const ENHMETARECORD* record)
{
    return record->nSize >= sizeof(T) ? reinterpret_cast<const T*>(record) : nullptr;
}

std::vector<BYTE> Bytes(const ENHMETARECORD* record)
{
    const BYTE* begin = reinterpret_cast<const BYTE*>(record);
    return std::vector<BYTE>(begin, begin + record->nSize);
}

bool StartsWithNoCase(const CString& text, const char* prefix)
{
    const int length = static_cast<int>(std::strlen(prefix));
    return text.GetLength() >= length && text.Left(length).CompareNoCase(prefix) == 0;
}

bool IsCreation(DWORD type)
{
    switch (type) {
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
        return true;
    default:
        return false;
    }
}

// The slot a creation record fills; the first field after the header of
// each of them.
DWORD CreatedSlot(const ENHMETARECORD* record)
{
    // 0 is no valid slot, so for a record too short to name one Forget has nothing to drop.
    return record->nSize >= sizeof(EMR) + sizeof(DWORD) ? record->dParm[0] : 0;
}

}  // namespace

ApsPlayer::ApsPlayer(CLmPic& picture) : m_picture(picture) {}

bool ApsPlayer::Play(HDC dc, HENHMETAFILE metafile, const RECT& bounds)
{
    Start(dc);
    const bool played = EnumEnhMetaFile(dc, metafile, PlayOne, this, &bounds) != 0;
    m_dc = nullptr;
    m_table = nullptr;
    return played;
}

void ApsPlayer::Start(HDC dc)
{
    m_hiddenDepth = 0;
    // The picture stays at index 0 for the whole playback, so m_open[i] belongs to m_styleStack[i
    // + 1].
    m_styleStack.assign(1, &m_picture);
    m_open.clear();
    m_afterBrush = false;
    m_fontRatio.clear();
    m_selectedFont = 0;
    m_restyled.clear();
    m_textColorDepth = 0;
    m_recordedTextColor = GetTextColor(dc);
}

int ApsPlayer::PlayRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles)
{
    if (!record || record->nSize < sizeof(EMR))
        return 1;
    m_dc = dc;
    m_table = table;
    m_handles = handles;
    const DWORD type = record->iType;
    switch (type) {
    case EMR_GDICOMMENT:
        // The comment takes effect before the depth is tested: one that begins a hidden structure
        // is itself left out, and one that ends the outermost hidden structure is played.
        Comment(record);
        if (m_hiddenDepth == 0)
            PlayAsIs(record);
        break;
    case EMR_CREATEBRUSHINDIRECT:
        PlayBrush(record);
        break;
    case EMR_CREATEPEN:
        PlayPen(record, m_afterBrush);
        break;
    case EMR_SETTEXTCOLOR:
        PlayTextColor(record);
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        PlayFont(record);
        break;
    case EMR_EXTTEXTOUTW:
        if (m_hiddenDepth == 0)
            PlayText(record);
        break;
    case EMR_SELECTOBJECT:
        Select(record);
        break;
    case EMR_DELETEOBJECT:
        if (const auto* r = As<EMRDELETEOBJECT>(record))
            Forget(r->ihObject);
        PlayAsIs(record);
        break;
    default:
        // Objects made at any depth keep the handle table as the metafile
        // expects when a hidden structure ends.
        if (IsCreation(type)) {
            Forget(CreatedSlot(record));
            PlayAsIs(record);
        } else if (m_hiddenDepth == 0) {
            PlayAsIs(record);
        }
        break;
    }
    // Only selection and deletion leave the flag alone, so brush, select, pen makes the pen an
    // edge, while a second pen straight after it is an ordinary line.
    if (type == EMR_CREATEBRUSHINDIRECT)
        m_afterBrush = true;
    else if (type != EMR_SELECTOBJECT && type != EMR_DELETEOBJECT)
        m_afterBrush = false;
    return 1;
}

void ApsPlayer::PlayAsIs(const ENHMETARECORD* record)
{
    PlayEnhMetaFileRecord(m_dc, m_table, record, static_cast<UINT>(m_handles));
}

void ApsPlayer::Comment(const ENHMETARECORD* record)
{
    const auto* comment = As<EMRGDICOMMENT>(record);
    const DWORD header = offsetof(EMRGDICOMMENT, Data);
    // A record shorter than the structure must be refused first, since the unsigned nSize - header
    // could wrap.
    if (!comment || comment->cbData > record->nSize - header)
        return;
    const char* data = reinterpret_cast<const char*>(comment->Data);
    const size_t length = strnlen(data, comment->cbData);
    const CString text(data, static_cast<int>(length));
    if (StartsWithNoCase(text, kBodyPrefix))
        Begin(text.Mid(static_cast<int>(std::strlen(kBodyPrefix))));
    else if (StartsWithNoCase(text, kEndPrefix))
        End(text.Mid(static_cast<int>(std::strlen(kEndPrefix))));
}

void ApsPlayer::Begin(const CString& id)
{
    CLmAps* aps = m_picture.FindApsById(id);
    if (!aps)
        return;
    const bool hidden = aps->GetAttributeValue("visibility").CompareNoCase("off") == 0;
    // This is a count and not a flag, so a visible structure inside a hidden one stays hidden. The
    // answer is kept in m_open, and Close lowers the count exactly where it was raised.
    if (hidden)
        ++m_hiddenDepth;
    m_styleStack.push_back(aps);
    m_open.push_back({aps, hidden});
    Opened(aps);
}

void ApsPlayer::End(const CString& id)
{
    CLmAps* aps = m_picture.FindApsById(id);
    if (!aps)
        return;
    // Only a structure whose body began can end: a stray end changes
    // nothing, and an end for an outer structure closes the inner ones.
    size_t index = m_open.size();
    // With A, B and C open, an end for B brings index from 3 to 2; the loop below then closes C
    // and B and leaves A.
    while (index > 0 && m_open[index - 1].aps != aps)
        --index;
    if (index == 0)
        return;
    while (m_open.size() >= index)
        Close();
}

void ApsPlayer::Close()
{
    CLmAps* closing = m_open.back().aps;
    if (m_open.back().hidden)
        --m_hiddenDepth;
    m_open.pop_back();
    m_styleStack.pop_back();
    // After the pop this is the index of the topmost block left, so a greater depth means a style
    // of the block just closed.
    const size_t depth = m_open.size();

    // Remake erases and adds entries of m_restyled, so the stale ones are copied out before any is
    // made again.
    std::vector<std::pair<DWORD, Restyled>> stale;
    for (const auto& entry : m_restyled)
        if (entry.second.depth > depth)
            stale.push_back(entry);
    for (const auto& entry : stale)
        Remake(entry.first, entry.second);

    if (m_textColorDepth > depth) {
        // The colour is worked out from the recorded one, not from the styled one, so the next
        // outer style applies as if the inner one had never been there.
        size_t index = 0;
        const Style* style = FindStyle("text-color", index);
        SetTextColor(m_dc, style ? style->ApplyColor(m_recordedTextColor) : m_recordedTextColor);
        m_textColorDepth = style ? index : 0;
    }
    Closed(closing);
}

// Sends the recorded record through the same method as the first time, so styles still open apply
// and the slot is remembered again if one changes it. The closed block must already be off the
// style stack, and restyled must not refer into m_restyled, because Forget erases that entry.
void ApsPlayer::Remake(DWORD slot, const Restyled& restyled)
{
    if (!ValidSlot(slot))
        return;
    const HGDIOBJ old = m_table->objectHandle[slot];
    // Playing the font calls Forget, which clears m_selectedFont, so the selection is noted here
    // and put back afterwards.
    const bool selectedFont = m_selectedFont == slot;
    const auto* record = reinterpret_cast<const ENHMETARECORD*>(restyled.recorded.data());
    switch (record->iType) {
    case EMR_CREATEBRUSHINDIRECT:
        PlayBrush(record);
        break;
    case EMR_CREATEPEN:
        PlayPen(record, restyled.afterBrush);
        break;
    case EMR_EXTCREATEFONTINDIRECTW:
        PlayFont(record);
        break;
    default:
        return;
    }
    if (selectedFont)
        m_selectedFont = slot;
    const HGDIOBJ fresh = m_table->objectHandle[slot];
    if (!old || fresh == old)
        return;
    // An object must not be deleted while it is selected in a context, so the new one takes its
    // place first.
    for (UINT kind : {OBJ_PEN, OBJ_BRUSH, OBJ_FONT})
        if (GetCurrentObject(m_dc, kind) == old && fresh)
            SelectObject(m_dc, fresh);
    DeleteObject(old);
}

const Style* ApsPlayer::FindStyle(const char* name, size_t& index) const
{
    for (size_t i = m_styleStack.size(); i-- > 0;) {
        const Style* style = m_styleStack[i]->FindStyle(name);
        if (style && !style->IsInherit()) {
            index = i;
            return style;
        }
    }
    return nullptr;
}

void ApsPlayer::Forget(DWORD slot)
{
    m_restyled.erase(slot);
    m_fontRatio.erase(slot);
    if (m_selectedFont == slot)
        m_selectedFont = 0;
}

void ApsPlayer::Remember(DWORD slot, const ENHMETARECORD* record, size_t depth, bool afterBrush)
{
    // The picture's block is not closed during a playback, so its records would never be asked
    // for.
    if (depth > 0)
        m_restyled[slot] = {Bytes(record), depth, afterBrush};
}

void ApsPlayer::PlayBrush(const ENHMETARECORD* record)
{
    const auto* brush = As<EMRCREATEBRUSHINDIRECT>(record);
    if (!brush || !ValidSlot(brush->ihBrush)) {
        PlayAsIs(record);
        return;
    }
    Forget(brush->ihBrush);
    size_t depth = 0;
    const Style* fill = FindStyle("fill-color", depth);
    if (!fill) {
        PlayAsIs(record);
        return;
    }
    EMRCREATEBRUSHINDIRECT copy = *brush;
    // The copy holds just the fixed structure; a larger recorded size would claim bytes beyond it.
    copy.emr.nSize = sizeof copy;
    copy.lb.lbColor = fill->ApplyColor(brush->lb.lbColor);
    PlayAsIs(reinterpret_cast<const ENHMETARECORD*>(&copy));
    Remember(brush->ihBrush, record, depth, false);
}

void ApsPlayer::PlayPen(const ENHMETARECORD* record, bool afterBrush)
{
    const auto* pen = As<EMRCREATEPEN>(record);
    if (!pen || !ValidSlot(pen->ihPen)) {
        PlayAsIs(record);
        return;
    }
    Forget(pen->ihPen);
    // Any block's "off" hides the edge; an inner "on" does not bring it back.
    size_t depth = 0;
    bool off = false;
    // The innermost "off" gives the depth. With A "off" at index 1 and B "on" at 2 the depth is 1,
    // so the pen stays invisible past B's end and is made again when A ends.
    if (afterBrush)
        for (size_t i = m_styleStack.size(); i-- > 0 && !off;) {
            const Style* edge = m_styleStack[i]->FindStyle("edge-visibility");
            if (edge && !edge->IsInherit() && edge->GetString() == "off") {
                off = true;
                depth = i;
            }
        }
    if (!off) {
        PlayAsIs(record);
        return;
    }
    EMRCREATEPEN copy = *pen;
    copy.emr.nSize = sizeof copy;
    copy.lopn.lopnStyle = PS_NULL;
    PlayAsIs(reinterpret_cast<const ENHMETARECORD*>(&copy));
    Remember(pen->ihPen, record, depth, afterBrush);
}

void ApsPlayer::PlayTextColor(const ENHMETARECORD* record)
{
    const auto* color = As<EMRSETTEXTCOLOR>(record);
    if (!color) {
        PlayAsIs(record);
        return;
    }
    // Noted in hidden structures too, so that Close goes back to the colour the metafile set last.
    m_recordedTextColor = color->crColor;
    size_t depth = 0;
    const Style* style = FindStyle("text-color", depth);
    m_textColorDepth = style ? depth : 0;
    if (!style) {
        PlayAsIs(record);
        return;
    }
    EMRSETTEXTCOLOR copy = *color;
    copy.emr.nSize = sizeof copy;
    copy.crColor = style->ApplyColor(color->crColor);
    PlayAsIs(reinterpret_cast<const ENHMETARECORD*>(&copy));
}

void ApsPlayer::PlayFont(const ENHMETARECORD* record)
{
    // The logical font is all the player reads of the extended font.
    const DWORD minimum = offsetof(EMREXTCREATEFONTINDIRECTW, elfw) + sizeof(LOGFONTW);
    const auto* font = reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record);
    if (record->nSize < minimum || !ValidSlot(font->ihFont)) {
        PlayAsIs(record);
        return;
    }
    Forget(font->ihFont);
    // The entry also marks the slot as a font, which Select relies on.
    m_fontRatio[font->ihFont] = 1;
    size_t faceDepth = 0, sizeDepth = 0;
    const Style* face = FindStyle("text-font", faceDepth);
    const Style* size = FindStyle("text-size", sizeDepth);
    if (!face && !size) {
        PlayAsIs(record);
        return;
    }
    std::vector<BYTE> copy = Bytes(record);
    LOGFONTW& logical = reinterpret_cast<EMREXTCREATEFONTINDIRECTW*>(copy.data())->elfw.elfLogFont;
    if (face) {
        // The face holds 32 wide characters: at most 31 and the terminator.
        WCHAR name[LF_FACESIZE] = {};
        const CString text = face->GetString();
        MultiByteToWideChar(CP_ACP, 0, text, -1, name, LF_FACESIZE);
        name[LF_FACESIZE - 1] = 0;
        std::memcpy(logical.lfFaceName, name, sizeof name);
    }
    if (size) {
        // A height of -200 made -300 gives the ratio 1.5, just as 200 made 300 does.
        const LONG recorded = logical.lfHeight;
        logical.lfHeight = static_cast<LONG>(size->ApplyNumber(recorded));
        logical.lfWidth = static_cast<LONG>(size->ApplyNumber(logical.lfWidth));
        // A recorded height of 0 (the default size) gives no ratio to scale by.
        m_fontRatio[font->ihFont] = recorded != 0 ? static_cast<double>(logical.lfHeight) / recorded : 1;
    }
    PlayAsIs(reinterpret_cast<const ENHMETARECORD*>(copy.data()));
    // The block nearer the top closes first, so the greater index counts. A face from 1 and a size
    // from 3 give 3; if no other block sets a size, the remake then keeps the face and remembers
    // the slot with depth 1.
    Remember(font->ihFont, record, face && size ? std::max(faceDepth, sizeDepth) : face ? faceDepth : sizeDepth,
             false);
}

void ApsPlayer::Select(const ENHMETARECORD* record)
{
    PlayAsIs(record);
    const auto* select = As<EMRSELECTOBJECT>(record);
    if (!select)
        return;
    // Clearing the bit leaves the stock index: 0x8000000D is 13, SYSTEM_FONT. Stock pens and
    // brushes leave the selected font as it was.
    if (select->ihObject & kStockObject) {
        if (GetObjectType(GetStockObject(static_cast<int>(select->ihObject & ~kStockObject))) == OBJ_FONT)
            m_selectedFont = 0;
    } else if (m_fontRatio.count(select->ihObject)) {
        m_selectedFont = select->ihObject;
    }
}

void ApsPlayer::PlayText(const ENHMETARECORD* record)
{
    // Slot 0 is never in the map, so a stock font or none gives the ratio 1.
    auto found = m_fontRatio.find(m_selectedFont);
    const double ratio = found == m_fontRatio.end() ? 1 : found->second;
    const auto* text = As<EMREXTTEXTOUTW>(record);
    if (ratio == 1 || !text) {
        PlayAsIs(record);
        return;
    }
    // The advances of the selected font's text scale with its height.
    const EMRTEXT& run = text->emrtext;
    // With ETO_PDY each character has two distances. The count has 64 bits because 0x80000000
    // characters times 2 would be 0 in 32.
    const uint64_t count = static_cast<uint64_t>(run.nChars) * ((run.fOptions & ETO_PDY) ? 2 : 1);
    if (run.offDx < sizeof(EMREXTTEXTOUTW) || run.offDx > record->nSize ||
        count > (record->nSize - run.offDx) / sizeof(INT)) {
        PlayAsIs(record);
        return;
    }
    std::vector<BYTE> copy = Bytes(record);
    auto* advances = reinterpret_cast<INT*>(copy.data() + run.offDx);
    // At a ratio of 1.5 an advance of 40 becomes 60, and 41 becomes 61 because the fraction is cut
    // off.
    for (uint64_t i = 0; i < count; ++i)
        advances[i] = static_cast<INT>(advances[i] * ratio);
    PlayAsIs(reinterpret_cast<const ENHMETARECORD*>(copy.data()));
}

/*
 * Holds the values of one record member as tagged cells. SetData derives a single tag from the
 * data type and walks the packed array, the tag deciding how many bytes each value takes; SetTexts
 * builds text cells directly. Both begin with Clear, so two fills never mix. Change notices are
 * passed to the owner, if one is set.
 */
#include "sdr_item.h"

#include "document/aps_attr.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CLmSdrItem, CCmdTarget)
IMPLEMENT_DYNCREATE(CLmSdrItemArray, CObject)

namespace {

SdrValueCell TextCell(const char* characters, int32_t length)
{
    SdrValueCell cell;
    cell.tag = kCellText;
    // A null pointer or a length below 1 gives an empty text. The count leaves out the added zero:
    // three characters make four bytes and a textLength of 3.
    cell.textLength = length > 0 && characters ? length : 0;
    cell.text.assign(characters, characters + cell.textLength);
    cell.text.push_back('\0');
    return cell;
}

// The tag of a value of this data type, or kCellNone with `valid` false
// for a type outside 1..22.
SdrCellTag TagOf(int32_t dataType, int32_t extraValue, bool& valid)
{
    valid = true;
    switch (dataType) {
    case 3: case 12: case 15: case 16: return kCellReal;
    // Types 21 and 5 need the extra value to settle their tag: 21 is an integer only with 0, 5 is
    // text only with 1.
    case 21: return extraValue != 0 ? kCellReal : kCellInt32;
    case 1: case 13: case 14: case 20: return kCellText;
    case 5: return extraValue == 1 ? kCellText : kCellInt32;
    // Type 7 is valid but carries no value here, so it yields empty cells and reads nothing from
    // the array.
    case 7: return kCellNone;
    case 8: return kCellInt8;
    case 9: return kCellInt16;
    case 17: case 19: return kCellUInt32;
    case 18: return kCellUInt8;
    case 22: return kCellUInt16;
    case 2: case 4: case 6: case 10: case 11: return kCellInt32;
    default: valid = false; return kCellNone;
    }
}

int32_t Int32At(const unsigned char* at)
{
    int32_t value;
    // Copied bytewise, so the packed address need not be aligned.
    std::memcpy(&value, at, 4);
    return value;
}

}  // namespace

CLmSdrItem::CLmSdrItem()
{
    EnableAutomation();
    Clear();
}

CLmSdrItem::~CLmSdrItem()
{
    Clear();
}

void CLmSdrItem::Clear()
{
    m_values.clear();
    m_dataType = 0;
    m_count = 0;
}

int CLmSdrItem::SetData(int32_t dataType, int32_t count, const void* values, int32_t extraValue)
{
    Clear();
    bool valid = false;
    SdrCellTag tag = TagOf(dataType, extraValue, valid);
    if (!valid || count < 0) {
        // Clear does not touch the extra value, so a refused fill sets it to -1 itself.
        m_extraValue = -1;
        return 0;
    }
    m_dataType = dataType;
    m_count = count;
    m_extraValue = extraValue;
    const unsigned char* at = static_cast<const unsigned char*>(values);
    for (int32_t i = 0; i < count; ++i) {
        // Without a value array the cells stay empty.
        SdrValueCell cell;
        cell.tag = at ? tag : kCellNone;
        switch (cell.tag) {
        case kCellReal: std::memcpy(&cell.value.real, at, 4); at += 4; break;
        case kCellInt32: std::memcpy(&cell.value.int32, at, 4); at += 4; break;
        case kCellUInt32: std::memcpy(&cell.value.uint32, at, 4); at += 4; break;
        // The decoder hands 8- and 16-bit members over as 32-bit values.
        case kCellInt16: cell.value.int16 = static_cast<int16_t>(Int32At(at)); at += 4; break;
        case kCellUInt16: cell.value.uint16 = static_cast<uint16_t>(Int32At(at)); at += 4; break;
        case kCellInt8: cell.value.int8 = static_cast<int8_t>(Int32At(at)); at += 4; break;
        // Only the low 8 bits survive: 300 becomes 44.
        case kCellUInt8: cell.value.uint8 = static_cast<uint8_t>(Int32At(at)); at += 4; break;
        case kCellText: {
            SdrString text;
            std::memcpy(&text, at, sizeof text);
            // The step is the whole SdrString, whose size depends on the pointer width.
            at += sizeof text;
            cell = TextCell(text.characters, text.length);
            break;
        }
        case kCellNone: break;
        }
        m_values.push_back(std::move(cell));
    }
    return static_cast<int>(m_values.size());
}

void CLmSdrItem::SetTexts(int32_t dataType, const std::vector<CString>& texts, int32_t extraValue)
{
    Clear();
    m_dataType = dataType;
    m_count = static_cast<int32_t>(texts.size());
    m_extraValue = extraValue;
    // The tag is text whatever data type was given; the type is stored unchecked.
    for (const CString& text : texts)
        m_values.push_back(TextCell(text, text.GetLength()));
}

void CLmSdrItem::NotifyChanged(const CString& value)
{
    if (m_owner)
        m_owner->NotifyChanged(value);
}

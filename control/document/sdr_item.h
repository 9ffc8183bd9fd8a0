// A decoded member of a structured data record: its ISO 8632 data type and
// its values, one tagged cell per value.
#pragma once

#include "document/webcgm/script_type_info.h"
#include "cmd_target.h"
#include "document/model_array.h"
#include "narrow_string.h"

#include <cstdint>
#include <vector>

class CLmApsAttr;

// The value kinds of a cell.
enum SdrCellTag : int16_t {
    kCellNone = 0,
    kCellUInt8 = 1,
    kCellUInt16 = 2,
    kCellUInt32 = 3,
    kCellInt8 = 4,
    kCellInt16 = 5,
    kCellInt32 = 6,
    kCellReal = 7,
    kCellText = 11
};

struct SdrValueCell {
    int16_t tag = kCellNone;
    union {
        float real;
        int32_t int32;
        uint32_t uint32;
        int16_t int16;
        uint16_t uint16;
        int8_t int8;
        uint8_t uint8;
    } value{};
    // Tag 11: the characters (a zero follows them) and their count.
    std::vector<char> text;
    int32_t textLength = 0;

    const char* Text() const { return text.empty() ? "" : text.data(); }
};

// A counted string as the filter's decoder hands it over.
struct SdrString {
    int32_t length;
    const char* characters;
};

inline constexpr int kSdrFixedString = 14;

class CLmSdrItem : public CCmdTarget {
    DECLARE_DYNCREATE(CLmSdrItem)
public:
    ITypeInfo* GetDispatchTypeInfo() override { return ScriptTypeInfo(ScriptInterface::LmSdrItem); }
    CLmSdrItem();
    ~CLmSdrItem() override;

    // Fills one cell per value from the decoder's packed array (the
    // layout each data type has there); a type outside 1..22 gives an
    // empty item. The number of cells filled.
    virtual int SetData(int32_t dataType, int32_t count, const void* values, int32_t extraValue);
    virtual int32_t GetType() const { return m_dataType; }
    virtual int32_t GetCount() const { return m_count; }
    virtual const std::vector<SdrValueCell>& GetValues() const { return m_values; }
    virtual void SetOwner(CLmApsAttr* owner) { m_owner = owner; }
    virtual CLmApsAttr* GetOwner() const { return m_owner; }
    virtual void Clear();
    virtual void NotifyChanged(const CString& value);

    int32_t GetExtraValue() const { return m_extraValue; }
    // One tag-11 cell per text, with the data type and extra value given.
    void SetTexts(int32_t dataType, const std::vector<CString>& texts, int32_t extraValue);

private:
    int32_t m_dataType = 0;
    int32_t m_count = 0;
    int32_t m_extraValue = 0;
    std::vector<SdrValueCell> m_values;
    CLmApsAttr* m_owner = nullptr;
};

class CLmSdrItemArray : public ModelArrayOf<CLmSdrItem> {
    DECLARE_DYNCREATE(CLmSdrItemArray)
};

/*
 * Keeps named values in memory behind IPropertyBag and moves them to and from a stream. The stream
 * holds a magic number, a version and a count, then for each entry the name, a 16-bit type and the
 * value; texts carry their length in front. ReadFrom passes its entries through Write, so streamed
 * and directly written values meet the same limits, and Find matches names without regard to case.
 */
#include "stream_property_bag.h"

#include <oleauto.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kMagic = 0x42504D4C;  // "LMPB"
constexpr uint32_t kVersion = 1;
constexpr uint32_t kMaxEntries = 1024;
constexpr uint32_t kMaxName = 256;
// Counted in characters, as kMaxName is: 1,048,576 of them, or 2 MB of text.
constexpr uint32_t kMaxText = 1u << 20;

// A short read is not the end: read until the count is there or the stream ends.
bool ReadAll(IStream* stream, void* buffer, ULONG count)
{
    auto* at = static_cast<BYTE*>(buffer);
    while (count > 0) {
        ULONG read = 0;
        // Asks for what is left: a request for 10 bytes that yields 6 goes on with 4. Zero bytes
        // read means the stream has ended.
        HRESULT status = stream->Read(at, count, &read);
        if (FAILED(status) || read == 0)
            return false;
        at += read;
        count -= read;
    }
    return true;
}

bool WriteAll(IStream* stream, const void* buffer, ULONG count)
{
    ULONG written = 0;
    // A short write counts as a failure and is not continued.
    return SUCCEEDED(stream->Write(buffer, count, &written)) && written == count;
}

template <typename T>
bool ReadValue(IStream* stream, T& value)
{
    return ReadAll(stream, &value, sizeof value);
}

// T comes from the argument, so the casts at the calls fix the width in the stream: a uint16_t
// takes 2 bytes.
template <typename T>
bool WriteValue(IStream* stream, T value)
{
    return WriteAll(stream, &value, sizeof value);
}

bool ReadText(IStream* stream, uint32_t limit, std::wstring& text)
{
    uint32_t length = 0;
    // The limit is checked before memory is taken for a length the stream supplied.
    if (!ReadValue(stream, length) || length > limit)
        return false;
    text.assign(length, L'\0');
    // The length is in characters, without a terminator: 5 characters take 4 bytes of length and
    // 10 of text.
    return length == 0 || ReadAll(stream, &text[0], length * sizeof(wchar_t));
}

bool WriteText(IStream* stream, const wchar_t* text, uint32_t length)
{
    return WriteValue(stream, length) && (length == 0 || WriteAll(stream, text, length * sizeof(wchar_t)));
}

}  // namespace

CStreamPropertyBag::~CStreamPropertyBag()
{
    for (Entry& entry : m_entries)
        VariantClear(&entry.value);
}

CStreamPropertyBag::Entry* CStreamPropertyBag::Find(LPCOLESTR name)
{
    // A write to "COLOR" therefore replaces the value stored as "Color".
    for (Entry& entry : m_entries)
        if (CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, entry.name.c_str(), -1, name, -1) == CSTR_EQUAL)
            return &entry;
    return nullptr;
}

bool CStreamPropertyBag::ReadFrom(IStream* stream)
{
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t count = 0;
    if (!stream || !ReadValue(stream, magic) || magic != kMagic || !ReadValue(stream, version) ||
        version != kVersion || !ReadValue(stream, count) || count > kMaxEntries)
        return false;
    // Entries join those already in the bag; on failure the ones read so far stay.
    for (uint32_t i = 0; i < count; ++i) {
        Entry entry;
        VariantInit(&entry.value);
        uint16_t type = 0;
        if (!ReadText(stream, kMaxName, entry.name) || !ReadValue(stream, type))
            return false;
        if (type == VT_I4) {
            int32_t number = 0;
            if (!ReadValue(stream, number))
                return false;
            entry.value.vt = VT_I4;
            entry.value.lVal = number;
        } else if (type == VT_R4) {
            float number = 0;
            if (!ReadValue(stream, number))
                return false;
            entry.value.vt = VT_R4;
            entry.value.fltVal = number;
        } else if (type == VT_BSTR) {
            std::wstring text;
            if (!ReadText(stream, kMaxText, text))
                return false;
            entry.value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!entry.value.bstrVal)
                return false;
            entry.value.vt = VT_BSTR;
        } else {
            // A value of unknown type has an unknown size, so nothing after it could be read.
            return false;
        }
        if (Write(entry.name.c_str(), &entry.value) != S_OK) {
            VariantClear(&entry.value);
            return false;
        }
        // Write stored its own copy, so this one is freed after success as after failure.
        VariantClear(&entry.value);
    }
    return true;
}

bool CStreamPropertyBag::WriteTo(IStream* stream) const
{
    if (!stream || !WriteValue(stream, kMagic) || !WriteValue(stream, kVersion) ||
        !WriteValue(stream, static_cast<uint32_t>(m_entries.size())))
        return false;
    for (const Entry& entry : m_entries) {
        if (!WriteText(stream, entry.name.c_str(), static_cast<uint32_t>(entry.name.size())) ||
            !WriteValue(stream, static_cast<uint16_t>(entry.value.vt)))
            return false;
        // Write accepts no fourth type, so the last branch is for text; a null BSTR has length 0
        // and is saved as empty text.
        bool ok = entry.value.vt == VT_I4   ? WriteValue(stream, static_cast<int32_t>(entry.value.lVal))
                  : entry.value.vt == VT_R4 ? WriteValue(stream, entry.value.fltVal)
                                            : WriteText(stream, entry.value.bstrVal, SysStringLen(entry.value.bstrVal));
        if (!ok)
            return false;
    }
    return true;
}

HRESULT STDMETHODCALLTYPE CStreamPropertyBag::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IPropertyBag)) {
        *object = static_cast<IPropertyBag*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE CStreamPropertyBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    if (!name || !value)
        return E_POINTER;
    Entry* entry = Find(name);
    if (!entry)
        return E_INVALIDARG;
    // On entry vt names the type the caller wants; VariantInit then resets the variant without
    // freeing anything left in it.
    VARTYPE wanted = value->vt;
    VariantInit(value);
    if (wanted == VT_EMPTY)
        return VariantCopy(value, &entry->value);
    return VariantChangeType(value, &entry->value, 0, wanted);
}

HRESULT STDMETHODCALLTYPE CStreamPropertyBag::Write(LPCOLESTR name, VARIANT* value)
{
    if (!name || !value)
        return E_POINTER;
    if (value->vt != VT_I4 && value->vt != VT_R4 && value->vt != VT_BSTR)
        return E_INVALIDARG;
    size_t length = wcslen(name);
    if (length > kMaxName)
        return E_INVALIDARG;
    if (value->vt == VT_BSTR && SysStringLen(value->bstrVal) > kMaxText)
        return E_INVALIDARG;
    Entry* entry = Find(name);
    if (!entry) {
        // The limit applies to new names; a full bag still takes new values for existing ones.
        if (m_entries.size() >= kMaxEntries)
            return E_OUTOFMEMORY;
        Entry added;
        // C++ exceptions must not leave a COM method, so a failed allocation becomes a result
        // code.
        try {
            added.name.assign(name, length);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        VariantInit(&added.value);
        try {
            m_entries.push_back(added);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        entry = &m_entries.back();
    }
    // Frees a text being replaced; a new entry was initialised above, so clearing it has no
    // effect.
    VariantClear(&entry->value);
    return VariantCopy(&entry->value, value);
}

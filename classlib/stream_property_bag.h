// CStreamPropertyBag: the property bag behind a control's stream
// persistence. Saving fills it and writes it to the stream; loading reads
// it back and the same property exchange runs over it.
//
// Stream layout, little-endian: "LMPB", version 1 (32 bits), the number of
// properties (32 bits, at most 1024), then per property the name's length
// in UTF-16 units (32 bits, at most 256), the name, the type (16 bits:
// VT_I4 or VT_R4 with 4 bytes of value, VT_BSTR with a 32-bit length of at
// most 1 Mi units and the text).
#pragma once

#include <ocidl.h>

#include <string>
#include <vector>

class CStreamPropertyBag final : public IPropertyBag {
public:
    CStreamPropertyBag() = default;
    ~CStreamPropertyBag();
    CStreamPropertyBag(const CStreamPropertyBag&) = delete;
    CStreamPropertyBag& operator=(const CStreamPropertyBag&) = delete;

    // False for a stream that ends early or breaks the layout's bounds.
    bool ReadFrom(IStream* stream);
    bool WriteTo(IStream* stream) const;

    // Lives on the owner's stack: the references do not delete it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

private:
    struct Entry {
        std::wstring name;
        VARIANT value;
    };
    Entry* Find(LPCOLESTR name);
    std::vector<Entry> m_entries;
};

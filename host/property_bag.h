// An object's <param> elements as the property bag it loads from: names
// match without case, values are text converted to the type asked for.
#pragma once

#include <ocidl.h>

#include <string>
#include <utility>
#include <vector>

class ParamBag final : public IPropertyBag {
public:
    explicit ParamBag(std::vector<std::pair<std::string, std::string>> params) : m_params(std::move(params)) {}
    virtual ~ParamBag() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Read(LPCOLESTR name, VARIANT* value, IErrorLog* log) override;
    HRESULT STDMETHODCALLTYPE Write(LPCOLESTR name, VARIANT* value) override;

private:
    LONG m_references = 1;
    std::vector<std::pair<std::string, std::string>> m_params;
};

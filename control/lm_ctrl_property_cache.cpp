/*
 * Lets a parameter that a page omits take the value last saved under the same page URL and name.
 * The public functions wrap the matching PX_ call in a lambda and pass it to Run, which decides
 * between the page's value and the cached one. Each value type has its own static map, so equal
 * names of different types do not meet.
 */
#include "lm_ctrl_property_cache.h"

#include <map>
#include <string>
#include <utility>

namespace {

using Key = std::pair<std::string, std::string>;

template <typename T>
std::map<Key, T>& Map()
{
    static std::map<Key, T> values;
    return values;
}

template <typename T, typename Exchange>
bool Run(CPropExchange* px, const CString& page, const char* name, T& value, Exchange exchange)
{
    bool found = exchange();
    Key key(page.str(), name);
    auto& map = Map<T>();
    // Saving ignores the result of the exchange: the value is cached and true returned either way.
    if (!px->IsLoading()) {
        map[key] = value;
        return true;
    }
    if (found)
        return true;
    auto cached = map.find(key);
    if (cached == map.end())
        return false;
    value = cached->second;
    return true;
}

}  // namespace

namespace PropertyCache {

bool ExchangeFloat(CPropExchange* px, const CString& page, const char* name, float& value)
{
    return Run(px, page, name, value, [&] { return PX_Float(px, name, value); });
}

bool ExchangeLong(CPropExchange* px, const CString& page, const char* name, int32_t& value)
{
    return Run(px, page, name, value, [&] { return PX_Long(px, name, value); });
}

bool ExchangeString(CPropExchange* px, const CString& page, const char* name, CString& value)
{
    return Run(px, page, name, value, [&] { return PX_String(px, name, value); });
}

void Clear()
{
    Map<float>().clear();
    Map<int32_t>().clear();
    Map<CString>().clear();
}

}  // namespace PropertyCache

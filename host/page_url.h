// URLs of pages and what they link to: resolving against the page's own
// URL, the schemes a page may load, and fetching a page's text.
#pragma once

#include <string>

// A command-line argument as a URL: URLs stay, paths become file: URLs.
std::wstring UrlFromArgument(const std::wstring& argument);
// `reference` resolved against `base` (file or http); empty when it cannot be.
std::wstring ResolveUrl(const std::wstring& base, const std::wstring& reference);
// The scheme in lower case, without ':'; empty for none.
std::wstring UrlScheme(const std::wstring& url);
// Whether a page at `from` may load `to`: only http(s) and file URLs, and
// a file URL only from a file page (no page may reach local files from the
// network). Script schemes are never loaded.
bool MayLoad(const std::wstring& from, const std::wstring& to);
// Whether the URL's path names an HTML page or a drawing.
bool IsPageUrl(const std::wstring& url);
bool IsDrawingUrl(const std::wstring& url);
// The body at the URL (at most `limit` bytes); false with `error` set.
bool FetchUrl(const std::wstring& url, std::string& body, std::string& error, size_t limit);

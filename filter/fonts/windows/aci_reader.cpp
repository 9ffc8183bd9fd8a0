/*
 * Loads an XML file through the MSXML DOM and hands its root element to ReadCompanionElements.
 * DomElement wraps DOM nodes behind the CompanionElement interface, so the reading code needs no
 * COM types. ReadAciFile first resets the companion state, then loads the document, refreshes the
 * set of installed fonts and only then reads the elements. Strings cross the border as BSTRs on
 * the way in and as ANSI code page strings on the way out.
 */
#include "fonts/windows/aci_reader.h"

#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <memory>
#include <string>
#include <vector>

#include "fonts/companion/companion_elements.h"
#include "fonts/companion/font_map.h"

namespace {

// DOMDocument 3.0 and IXMLDOMDocument.
constexpr CLSID DomDocument30 = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID DomDocumentIid = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID DomElementIid = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Takes the pointer by reference and clears it, so a second release does nothing.
template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Returns a BSTR that the caller frees, or null on failure. The length n includes the terminator,
// which SysAllocStringLen adds by itself: "Font" gives n = 5 and a request for 4 characters.
BSTR AnsiToBstr(const char* text)
{
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return nullptr;
    BSTR out = SysAllocStringLen(nullptr, UINT(n - 1));
    if (out)
        MultiByteToWideChar(CP_ACP, 0, text, -1, out, n);
    return out;
}

std::string fromWide(const wchar_t* text)
{
    if (!text)
        return {};
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failed conversion and 1 is the terminator alone; both give an empty string.
    if (n <= 1)
        return {};
    // For "Arial" n is 6: the string gets 5 characters, and the terminator falls on its own
    // closing null.
    std::string out(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

// An element of the DOM; holds one reference to its node.
class DomElement : public CompanionElement {
public:
    // Takes over the caller's reference without AddRef, so the caller must not release the node.
    // Copying is deleted because two owners would release it twice.
    explicit DomElement(IXMLDOMNode* node) : m_node(node) {}
    ~DomElement() override { release(m_node); }
    DomElement(const DomElement&) = delete;
    DomElement& operator=(const DomElement&) = delete;

    std::unique_ptr<CompanionElement> Child(const char* name) const override
    {
        IXMLDOMNode* node = nullptr;
        BSTR query = AnsiToBstr(name);
        // A query without a match returns S_FALSE, which is no failure code, hence the comparison
        // with S_OK.
        if (query && m_node->selectSingleNode(query, &node) != S_OK)
            node = nullptr;
        SysFreeString(query);
        return node ? std::make_unique<DomElement>(node) : nullptr;
    }

    std::vector<std::unique_ptr<CompanionElement>> Children(const char* name) const override
    {
        std::vector<std::unique_ptr<CompanionElement>> out;
        IXMLDOMNodeList* list = nullptr;
        BSTR query = AnsiToBstr(name);
        if (query && m_node->selectNodes(query, &list) == S_OK && list) {
            IXMLDOMNode* item = nullptr;
            // nextNode hands out a new reference for each item, and the DomElement built from it
            // releases it.
            while (list->nextNode(&item) == S_OK && item)
                out.push_back(std::make_unique<DomElement>(item));
        }
        SysFreeString(query);
        release(list);
        return out;
    }

    // Returns false and leaves value unchanged when the node is no element or the attribute is
    // missing.
    bool Attribute(const char* name, std::string* value) const override
    {
        IXMLDOMElement* element = nullptr;
        if (FAILED(m_node->QueryInterface(DomElementIid, reinterpret_cast<void**>(&element))) || !element)
            return false;
        BSTR key = AnsiToBstr(name);
        VARIANT v;
        VariantInit(&v);
        // A missing attribute comes back without a string in the variant, so the type is checked
        // before bstrVal is read.
        const bool got = key && element->getAttribute(key, &v) == S_OK && v.vt == VT_BSTR;
        if (got)
            *value = fromWide(v.bstrVal);
        // Frees the attribute's string, which is why it is copied first.
        VariantClear(&v);
        SysFreeString(key);
        element->Release();
        return got;
    }

private:
    IXMLDOMNode* m_node;
};

int CALLBACK EnumFontsProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM)
{
    companionFontMap().installed.insert(NormalizeFontKey(font->lfFaceName));
    // A non-zero return keeps the enumeration going.
    return 1;
}

void enumerateInstalledFonts()
{
    // Cleared before the screen context is requested; without one the set stays empty.
    companionFontMap().installed.clear();
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    LOGFONTA all{};
    // DEFAULT_CHARSET asks for the faces of all character sets, so a face can be reported more
    // than once.
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(screen, &all, EnumFontsProc, 0, 0);
    ReleaseDC(nullptr, screen);
}

}  // namespace

int ReadAciFile(const char* path)
{
    resetCompanionFile();
    if (!path || !path[0])
        return 1;
    IXMLDOMDocument* document = nullptr;
    if (FAILED(CoCreateInstance(DomDocument30, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER,
                                DomDocumentIid, reinterpret_cast<void**>(&document))) ||
        !document)
        return 0;
    // With async off, load returns after parsing, so the root can be asked for at once. The other
    // two switches keep the parser from validating and from fetching external definitions.
    document->put_async(VARIANT_FALSE);
    document->put_validateOnParse(VARIANT_FALSE);
    document->put_resolveExternals(VARIANT_FALSE);
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = AnsiToBstr(path);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    IXMLDOMElement* root = nullptr;
    if (source.bstrVal && document->load(source, &loaded) == S_OK && loaded == VARIANT_TRUE &&
        document->get_documentElement(&root) == S_OK && root) {
        enumerateInstalledFonts();
        // The temporary DomElement takes over root and releases it at the end of this statement,
        // before the document goes.
        ReadCompanionElements(DomElement(root));
    } else {
        release(root);
    }
    // Also frees the path string, which the variant owns.
    VariantClear(&source);
    release(document);
    return 0;
}

#include "windows/aci_reader.h"

#include <windows.h>
#include <msxml2.h>
#include <oleauto.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "companion/font_map.h"
#include "records/attribute_block.h"
#include "records/cgm_values.h"

namespace {

// DOMDocument 3.0 and IXMLDOMDocument.
constexpr CLSID DomDocument30 = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
constexpr IID DomDocumentIid = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
constexpr IID DomElementIid = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

constexpr int MaxDashElements = 100;
int32_t g_dashes[MaxDashElements];

template <class T>
void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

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
    if (n <= 1)
        return {};
    std::string out(size_t(n - 1), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &out[0], n, nullptr, nullptr);
    return out;
}

// The child element of that name, or null.
IXMLDOMNode* child(IXMLDOMNode* parent, const char* name)
{
    IXMLDOMNode* node = nullptr;
    BSTR query = AnsiToBstr(name);
    if (parent && query && parent->selectSingleNode(query, &node) != S_OK)
        node = nullptr;
    SysFreeString(query);
    return node;
}

// The attribute's text; false when the element lacks it.
bool attribute(IXMLDOMNode* node, const char* name, std::string* value)
{
    if (!node)
        return false;
    IXMLDOMElement* element = nullptr;
    if (FAILED(node->QueryInterface(DomElementIid, reinterpret_cast<void**>(&element))) || !element)
        return false;
    BSTR key = AnsiToBstr(name);
    VARIANT v;
    VariantInit(&v);
    const bool got = key && element->getAttribute(key, &v) == S_OK && v.vt == VT_BSTR;
    if (got)
        *value = fromWide(v.bstrVal);
    VariantClear(&v);
    SysFreeString(key);
    element->Release();
    return got;
}

void intAttribute(IXMLDOMNode* node, const char* name, int32_t* out)
{
    std::string text;
    if (attribute(node, name, &text))
        *out = std::atoi(text.c_str());
}

int CALLBACK EnumFontsProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD, LPARAM)
{
    companionFontMap().installed.insert(NormalizeFontKey(font->lfFaceName));
    return 1;
}

void enumerateInstalledFonts()
{
    companionFontMap().installed.clear();
    HDC screen = GetDC(nullptr);
    if (!screen)
        return;
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    EnumFontFamiliesExA(screen, &all, EnumFontsProc, 0, 0);
    ReleaseDC(nullptr, screen);
}

void readFontMap(IXMLDOMNode* root)
{
    IXMLDOMNode* map = child(root, "fontMap");
    if (!map)
        return;
    IXMLDOMNode* defaultFont = child(map, "defaultFont");
    std::string value;
    if (attribute(defaultFont, "useFont", &value))
        companionFontMap().defaultFont = value;
    release(defaultFont);
    IXMLDOMNodeList* lists = nullptr;
    BSTR query = AnsiToBstr("mapList");
    if (query && map->selectNodes(query, &lists) == S_OK && lists) {
        IXMLDOMNode* item = nullptr;
        while (lists->nextNode(&item) == S_OK && item) {
            std::string cgmFont, substitutes;
            if (attribute(item, "cgmFont", &cgmFont) && attribute(item, "substitutionList", &substitutes))
                MapListEntry(cgmFont, substitutes);
            release(item);
        }
    }
    SysFreeString(query);
    release(lists);
    release(map);
}

void readDefaults(IXMLDOMNode* root)
{
    IXMLDOMNode* defaults = child(root, "defaultAttributes");
    if (!defaults)
        return;
    CompanionAttributeDefaults& d = *companionAttributeDefaults();
    struct Pair {
        const char* element;
        const char* attribute;
        int32_t* field;
    } pairs[] = {
        {"lineCap", "lineCapInd", &d.lineCap},         {"lineCap", "lineDashInd", &d.lineDashCap},
        {"lineJoin", "lineJoinInd", &d.lineJoin},      {"lineTypeCont", "lineContMode", &d.lineTypeContinuation},
        {"edgeCap", "edgeCapInd", &d.edgeCap},         {"edgeCap", "edgeDashInd", &d.edgeDashCap},
        {"edgeJoin", "edgeJoinInd", &d.edgeJoin},      {"edgeTypeCont", "edgeContMode", &d.edgeTypeContinuation},
    };
    for (const Pair& p : pairs) {
        IXMLDOMNode* node = child(defaults, p.element);
        intAttribute(node, p.attribute, p.field);
        release(node);
    }
    IXMLDOMNode* mitre = child(defaults, "mitreLimit");
    std::string text;
    if (attribute(mitre, "limitVal", &text))
        d.mitreLimit = float(std::atof(text.c_str()));
    release(mitre);
    IXMLDOMNode* def = child(defaults, "lineEdgeTypeDef");
    if (def) {
        d.lineTypeDefined = 1;
        d.lineType = 1;
        d.dashCount = 0;
        d.dashElements = g_dashes;
        intAttribute(def, "lineIndex", &d.lineType);
        if (attribute(def, "repeatLength", &text)) {
            d.repeatLength = VdcValue{};
            d.repeatLength.kind = VdcInteger;
            d.repeatLength.i = std::atoi(text.c_str());
        }
        if (attribute(def, "dashLength", &text)) {
            const char* p = text.c_str();
            char* end = nullptr;
            while (d.dashCount < MaxDashElements) {
                const long v = std::strtol(p, &end, 10);
                if (end == p)
                    break;
                g_dashes[d.dashCount++] = int32_t(v);
                p = end;
            }
        }
    }
    release(def);
    release(defaults);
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
        readFontMap(root);
        readDefaults(root);
    }
    release(root);
    VariantClear(&source);
    release(document);
    return 0;
}

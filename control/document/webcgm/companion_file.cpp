// The XML companion file reader of a picture's script object.
#include "document/aps.h"
#include "document/lm_doc_cgm.h"
#include "document/pic.h"
#include "document/webcgm/app_structure.h"
#include "document/webcgm/companion_location.h"
#include "document/webcgm/picture.h"
#include "variant_text.h"

#include <msxml2.h>

namespace {

// The platform parser's document object.
const CLSID kDomDocument = {0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
// IXMLDOMDocument2, for the parser's properties (not in the import libraries).
const IID kXmlDocument2 = {0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Deeper content is left out: recursion over outside input stays bounded.
constexpr int kMaxDepth = 256;

// Owns one COM reference and releases it at the end of the scope, which covers every early return
// below. It cannot be copied, as two holders would release the same reference twice.
template <typename T>
struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held()
    {
        if (p)
            p->Release();
    }
    // Gives the inner pointer's address for use as an out parameter. It does not release a pointer
    // already held, so each holder is filled once; the loops below declare a new one per pass.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// Owns a string the parser hands out; SysFreeString accepts null, so an unfilled one needs no
// test.
struct Text {
    BSTR b = nullptr;
    Text() = default;
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(b); }
    BSTR* operator&() { return &b; }
    CString Narrow() const { return FromSysString(b); }
};

// Owns a VARIANT. It must be initialised before a call fills it, or VariantClear could act on
// random content.
struct Value {
    VARIANT v;
    Value() { VariantInit(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    ~Value() { VariantClear(&v); }
};

struct Names {
    CString name, namespaceUri, baseName, prefix;
};

// The node's four names; false when one of them cannot be read.
bool ReadNames(IXMLDOMNode* node, Names& names)
{
    Text name, uri, base, prefix;
    // FAILED lets S_FALSE pass, which the parser returns for a node without a namespace or prefix.
    // The result is set only after all four reads, so on failure the caller's names stay as they
    // were.
    if (FAILED(node->get_nodeName(&name)) || FAILED(node->get_namespaceURI(&uri)) ||
        FAILED(node->get_baseName(&base)) || FAILED(node->get_prefix(&prefix)))
        return false;
    names = Names{name.Narrow(), uri.Narrow(), base.Narrow(), prefix.Narrow()};
    return true;
}

// Every attribute of the element whose value is text, but the skipped one.
void ConvertAttributes(IXMLDOMNode* element, WebCGMNode* into, const wchar_t* skipped)
{
    Held<IXMLDOMNamedNodeMap> map;
    long count = 0;
    // Nodes other than elements have no attribute map and leave here, so ConvertNode can call this
    // for every node type.
    if (element->get_attributes(&map) != S_OK || !map || FAILED(map->get_length(&count)))
        return;
    for (long i = 0; i < count; ++i) {
        Held<IXMLDOMNode> attribute;
        if (map->get_item(i, &attribute) != S_OK || !attribute)
            continue;
        Names names;
        Value value;
        // The type must be checked before bstrVal is read, because the VARIANT's members share
        // storage. An unreadable attribute is passed over and the rest still convert.
        if (!ReadNames(attribute.p, names) || FAILED(attribute->get_nodeValue(&value.v)) || value.v.vt != VT_BSTR)
            continue;
        if (skipped) {
            Text name;
            attribute->get_nodeName(&name);
            if (name.b && lstrcmpW(name.b, skipped) == 0)
                continue;
        }
        into->AppendTextAttribute(names.name, FromSysString(value.v.bstrVal), names.namespaceUri, names.baseName,
                                  names.prefix);
    }
}

// Declared ahead because ConvertChildren and ConvertNode call each other.
void ConvertNode(IXMLDOMNode* node, WebCGMNode* parent, int depth);

void ConvertChildren(IXMLDOMNode* node, WebCGMNode* parent, int depth)
{
    // Children directly under the root have depth 1 and each level adds 1. A node at depth 256 is
    // still made, but its children are not.
    if (depth >= kMaxDepth)
        return;
    Held<IXMLDOMNodeList> children;
    if (node->get_childNodes(&children) != S_OK || !children)
        return;
    for (;;) {
        Held<IXMLDOMNode> child;
        // At the end of the list nextNode returns S_FALSE with a null node, which ends the loop.
        if (children->nextNode(&child) != S_OK || !child)
            break;
        ConvertNode(child.p, parent, depth + 1);
    }
}

void ConvertNode(IXMLDOMNode* node, WebCGMNode* parent, int depth)
{
    Value value;
    Names names;
    DOMNodeType type = NODE_INVALID;
    // A node that cannot be read is left out together with everything below it. An element has no
    // value of its own, but that is reported as S_FALSE and so does not count as a failure.
    if (FAILED(node->get_nodeValue(&value.v)) || !ReadNames(node, names) || FAILED(node->get_nodeType(&type)))
        return;
    // Only plain text nodes become text; every other type, comments and CDATA sections included,
    // becomes metadata.
    WebCGMNode* made = type == NODE_TEXT
                           ? parent->AppendText(names.name, value.v, names.namespaceUri, names.baseName, names.prefix)
                           : parent->AppendMetadata(names.name, value.v, names.namespaceUri, names.baseName,
                                                    names.prefix);
    ConvertAttributes(node, made, nullptr);
    ConvertChildren(node, made, depth);
}

// The structure a binding element names by its "apsid"; null when none.
WebCGMNode* BoundStructure(IXMLDOMNode* node, CLmPic* picture)
{
    Held<IXMLDOMElement> element;
    if (FAILED(node->QueryInterface(IID_IXMLDOMElement, reinterpret_cast<void**>(&element))) || !element)
        return nullptr;
    Value id;
    BSTR name = SysAllocString(L"apsid");
    const HRESULT found = element->getAttribute(name, &id.v);
    SysFreeString(name);
    // A missing attribute gives S_FALSE, so the test is for S_OK and not for mere success.
    if (found != S_OK || id.v.vt != VT_BSTR)
        return nullptr;
    CLmAps* aps = picture->FindApsById(FromSysString(id.v.bstrVal));
    return aps ? aps->GetScriptObject() : nullptr;
}

// The parsed document, with no DTD and no external entity: a companion
// file must not make the parser read another file or URL.
bool Load(IXMLDOMDocument* xml, const CString& path)
{
    // With async off, load returns only when parsing has ended, so its result and the document
    // type can be checked straight after.
    if (FAILED(xml->put_async(VARIANT_FALSE)) || FAILED(xml->put_resolveExternals(VARIANT_FALSE)) ||
        FAILED(xml->put_validateOnParse(VARIANT_FALSE)))
        return false;
    Held<IXMLDOMDocument2> xml2;
    if (SUCCEEDED(xml->QueryInterface(kXmlDocument2, reinterpret_cast<void**>(&xml2))) && xml2) {
        BSTR property = SysAllocString(L"ProhibitDTD");
        VARIANT on;
        on.vt = VT_BOOL;
        on.boolVal = VARIANT_TRUE;
        xml2->setProperty(property, on);
        SysFreeString(property);
    }
    Value source;
    // The type is set before the allocation so that the destructor frees the string; a null string
    // does no harm there.
    source.v.vt = VT_BSTR;
    source.v.bstrVal = AllocSysString(path);
    if (!source.v.bstrVal)
        return false;
    VARIANT_BOOL loaded = VARIANT_FALSE;
    if (xml->load(source.v, &loaded) != S_OK || loaded != VARIANT_TRUE)
        return false;
    // A parser that kept the declaration has read it: refuse the file.
    Held<IXMLDOMDocumentType> doctype;
    return !(xml->get_doctype(&doctype) == S_OK && doctype);
}

}  // namespace

// Resolves the name against the document's location, parses the file and adds its content to the
// script model. The root's attributes go to this picture, then its children follow in file order:
// binding elements add to the structure they name, others become nodes of the picture. False comes
// only from steps before the first change to the model.
bool WebCGMPicture::ApplyCompanionFile(const CString& path)
{
    CLmDocCgm* document = Document();
    if (!m_picture || !document || !document->GetCtrl())
        return false;
    CString resolved;
    if (!ResolveCompanionName(document->GetCtrl()->GetDocumentLocation(), path, resolved))
        return false;
    Held<IXMLDOMDocument> xml;
    if (FAILED(CoCreateInstance(kDomDocument, nullptr, CLSCTX_ALL, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&xml))) ||
        !xml || !Load(xml.p, resolved))
        return false;
    Held<IXMLDOMNode> root;
    BSTR query = SysAllocString(L"webcgm");
    const HRESULT selected = xml->selectSingleNode(query, &root);
    SysFreeString(query);
    // The query starts at the document node, so a file whose root element is not webcgm is
    // refused.
    if (selected != S_OK || !root)
        return false;
    ConvertAttributes(root.p, this, nullptr);
    Held<IXMLDOMNodeList> children;
    // The root's attributes are already applied, so the call still counts as a success.
    if (root->get_childNodes(&children) != S_OK || !children)
        return true;
    for (;;) {
        Held<IXMLDOMNode> child;
        if (children->nextNode(&child) != S_OK || !child)
            break;
        Text name;
        if (FAILED(child->get_nodeName(&name)))
            continue;
        const CString elementName = name.Narrow();
        if (elementName == "bindById" || elementName == "grobject" || elementName == "para") {
            WebCGMNode* structure = BoundStructure(child.p, m_picture);
            // A binding whose structure is not found is dropped with its content; it does not fall
            // back to the picture.
            if (!structure)
                continue;
            // The apsid only selects the target and is not copied to it. The binding element makes
            // no node itself: its attributes and children go directly to the structure.
            ConvertAttributes(child.p, structure, L"apsid");
            ConvertChildren(child.p, structure, 1);
        } else {
            ConvertNode(child.p, this, 1);
        }
    }
    return true;
}

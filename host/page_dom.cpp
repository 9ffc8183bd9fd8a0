/*
 * Answers the calls that controls and scripts make on the loaded page, reading page content from
 * one shared, const HtmlPage. Controls go through the interfaces: the document's get_all makes a
 * collection, whose item makes a node for one index, and the node reads its element when asked.
 * Scripts go through IDispatch: GetIDsOfNames turns a name into a number and Invoke acts on it.
 * Strings and references handed out belong to the caller, and bodies that allocate or look things
 * up run inside Guarded.
 */
#include "page_dom.h"

#include "com_guard.h"
#include "host_text.h"

namespace {

// Ids private to this document, not the ones mshtml gives its members, so a caller must get them
// from GetIDsOfNames.
enum DocumentMember : DISPID { kUrl = 1, kTitle = 2, kGetElementById = 3 };

struct MemberName {
    const wchar_t* name;
    DISPID id;
};
const MemberName kDocumentMembers[] = {{L"URL", kUrl}, {L"title", kTitle}, {L"getElementById", kGetElementById}};

template <class Interface>
HRESULT Answer(Interface* self, REFIID iid, REFIID own, void** object)
{
    if (!object)
        return E_POINTER;
    // These interfaces form one inheritance chain, so a single pointer serves the three ids.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, own)) {
        *object = self;
        self->AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

}  // namespace

PageDocument::PageDocument(std::shared_ptr<const HtmlPage> page, std::wstring url, ObjectLookup objects)
    : m_page(std::move(page)), m_url(std::move(url)), m_objects(std::move(objects))
{
}

HRESULT PageDocument::QueryInterface(REFIID iid, void** object)
{
    if (object && IsEqualIID(iid, IID_IHTMLDocument)) {
        *object = static_cast<IHTMLDocument*>(this);
        AddRef();
        return S_OK;
    }
    return Answer(this, iid, IID_IHTMLDocument2, object);
}

HRESULT PageDocument::GetTypeInfo(UINT, LCID, ITypeInfo**)
{
    return E_NOTIMPL;
}

HRESULT PageDocument::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    return Guarded([&]() -> HRESULT {
        if (!names || !ids || count == 0)
            return E_INVALIDARG;
        // COM expects an id for each name, so names left unmatched must already read
        // DISPID_UNKNOWN.
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        for (const MemberName& member : kDocumentMembers)
            if (names[0] && wcscmp(names[0], member.name) == 0) {
                ids[0] = member.id;
                // Further names would be argument names, and none are known: title alone gives id
                // 2 and S_OK, getElementById with one argument name gives 3, -1 and
                // DISP_E_UNKNOWNNAME.
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        return DISP_E_UNKNOWNNAME;
    });
}

HRESULT PageDocument::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                             UINT*)
{
    return Guarded([&]() -> HRESULT {
        VARIANT ignored;
        VariantInit(&ignored);
        // A caller may pass no result; the local variant then takes it and is cleared at the end,
        // so no string or reference leaks.
        VARIANT* out = result ? result : &ignored;
        VariantInit(out);
        bool get = (flags & DISPATCH_PROPERTYGET) != 0;
        HRESULT status = DISP_E_MEMBERNOTFOUND;
        if ((id == kUrl || id == kTitle) && get) {
            out->vt = VT_BSTR;
            status = id == kUrl ? get_URL(&out->bstrVal) : get_title(&out->bstrVal);
        } else if (id == kGetElementById && (flags & DISPATCH_METHOD)) {
            if (!params || params->cArgs != 1)
                return DISP_E_BADPARAMCOUNT;
            VARIANT text;
            VariantInit(&text);
            // A number converts too: 5 looks up the id "5", while a null variant fails as a type
            // mismatch.
            if (FAILED(VariantChangeType(&text, &params->rgvarg[0], 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            IDispatch* found = m_objects ? m_objects(Utf8FromBstr(text.bstrVal)) : nullptr;
            VariantClear(&text);
            // Not found: null, as browsers answer.
            out->vt = VT_DISPATCH;
            // The lookup's new reference passes to the result without another AddRef.
            out->pdispVal = found;
            status = S_OK;
        }
        VariantClear(&ignored);
        return status;
    });
}

HRESULT PageDocument::get_all(IHTMLElementCollection** all)
{
    return Guarded([&]() -> HRESULT {
        if (!all)
            return E_POINTER;
        *all = new PageElementCollection(m_page);
        return S_OK;
    });
}

HRESULT PageDocument::get_title(BSTR* title)
{
    return Guarded([&]() -> HRESULT {
        return PutBstr(m_page->title, title);
    });
}

HRESULT PageDocument::get_URL(BSTR* url)
{
    return Guarded([&]() -> HRESULT {
        // PutBstr is given UTF-8 throughout, so the wide URL is converted first.
        return PutBstr(Utf8FromWide(m_url), url);
    });
}

HRESULT PageElementCollection::QueryInterface(REFIID iid, void** object)
{
    return Answer(this, iid, IID_IHTMLElementCollection, object);
}

HRESULT PageElementCollection::get_length(LONG* length)
{
    if (!length)
        return E_POINTER;
    *length = static_cast<LONG>(m_page->elements.size());
    return S_OK;
}

// By index only; past the end (or a name) there is no item: S_OK and null,
// as browsers answer.
HRESULT PageElementCollection::item(VARIANT name, VARIANT, IDispatch** element)
{
    return Guarded([&]() -> HRESULT {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        VARIANT index;
        VariantInit(&index);
        // A string is refused even when it holds digits, and an empty variant converts to 0,
        // giving the first element.
        if (name.vt == VT_BSTR || FAILED(VariantChangeType(&index, &name, 0, VT_I4)))
            return S_OK;
        if (index.lVal >= 0 && static_cast<size_t>(index.lVal) < m_page->elements.size())
            *element = new PageElementNode(m_page, static_cast<size_t>(index.lVal));
        return S_OK;
    });
}

HRESULT PageElementNode::QueryInterface(REFIID iid, void** object)
{
    return Answer(this, iid, IID_IHTMLElement, object);
}

HRESULT PageElementNode::get_tagName(BSTR* tag)
{
    return Guarded([&]() -> HRESULT {
        return PutBstr(Element().tag, tag);
    });
}

HRESULT PageElementNode::get_lang(BSTR* lang)
{
    return Guarded([&]() -> HRESULT {
        return PutBstr(Element().lang, lang);
    });
}

HRESULT PageElementNode::get_outerHTML(BSTR* html)
{
    return Guarded([&]() -> HRESULT {
        return PutBstr(OuterHtml(Element()), html);
    });
}

HRESULT PageElementNode::get_outerText(BSTR* text)
{
    return Guarded([&]() -> HRESULT {
        return PutBstr(OuterText(Element()), text);
    });
}

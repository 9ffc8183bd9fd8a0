/*
 * Holds a link's URI along with the parts cut from it, and copies arrays of links deeply. SetUri
 * refreshes all parts together, so they match the stored URI.
 */
#include "link_uri.h"

#include "url_utils.h"

IMPLEMENT_DYNCREATE(CLmLinkUri, CObject)
IMPLEMENT_DYNCREATE(CLmLinkUriArray, CObject)

CLmLinkUri::CLmLinkUri(const CString& uri, const CString& title, const CString& behaviour)
    : m_title(title), m_behaviour(behaviour)
{
    SetUri(uri);
}

void CLmLinkUri::SetUri(const CString& uri)
{
    m_uri = uri;
    // The parts are emptied first so that none remains from the previous URI.
    m_scheme.Empty();
    m_directory.Empty();
    m_file.Empty();
    m_query.Empty();
    m_fragment.Empty();
    SplitUrl(uri, m_scheme, m_directory, m_file, m_query, m_fragment);
    if (m_fragment.IsEmpty())
        m_fragment = m_query;
}

CString CLmLinkUri::Describe() const
{
    return "'" + m_uri + "' '" + m_title + "' '" + m_behaviour + "'";
}

CLmLinkUriArray::CLmLinkUriArray(const CLmLinkUriArray& other) : ModelArrayOf<CLmLinkUri>()
{
    *this = other;
}

CLmLinkUriArray& CLmLinkUriArray::operator=(const CLmLinkUriArray& other)
{
    // Self-assignment must stop here, because the next step deletes the links that would be
    // copied.
    if (&other == this)
        return *this;
    RemoveAndDeleteAll();
    for (int i = 0; i < other.GetSize(); ++i) {
        const CLmLinkUri* link = other.GetAt(i);
        // Null entries are added as null to keep the indexes aligned.
        Add(link ? new CLmLinkUri(link->GetUri(), link->GetTitle(), link->GetBehaviour()) : nullptr);
    }
    return *this;
}

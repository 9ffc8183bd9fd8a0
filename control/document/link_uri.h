// CLmLinkUri: one link of a hotspot, its URI with a title and a behaviour,
// and the URI cut into its parts; CLmLinkUriArray owns the links it holds.
#pragma once

#include "document/model_array.h"
#include "narrow_string.h"
#include "object.h"

class CLmLinkUri : public CObject {
    DECLARE_DYNCREATE(CLmLinkUri)
public:
    CLmLinkUri() = default;
    CLmLinkUri(const CString& uri, const CString& title, const CString& behaviour);

    // Stores the URI and cuts it; without a fragment the query serves as
    // one, so "a.cgm?id(pump)" is followed like "a.cgm#id(pump)".
    virtual void SetUri(const CString& uri);
    virtual CString GetUri() const { return m_uri; }
    // "'uri' 'title' 'behaviour'".
    virtual CString Describe() const;
    virtual void SetTitle(const CString& title) { m_title = title; }
    virtual CString GetTitle() const { return m_title; }
    virtual void SetBehaviour(const CString& behaviour) { m_behaviour = behaviour; }
    virtual CString GetBehaviour() const { return m_behaviour; }
    virtual CString GetScheme() const { return m_scheme; }
    virtual CString GetDirectory() const { return m_directory; }
    virtual CString GetFile() const { return m_file; }
    virtual CString GetQuery() const { return m_query; }
    virtual CString GetFragment() const { return m_fragment; }
    // The URI without query and fragment.
    virtual CString GetDocumentUrl() const { return m_scheme + m_directory + m_file; }

private:
    CString m_uri;
    CString m_title;
    CString m_behaviour;
    CString m_scheme;
    CString m_directory;
    CString m_file;
    CString m_query;
    CString m_fragment;
};

class CLmLinkUriArray : public ModelArrayOf<CLmLinkUri> {
    DECLARE_DYNCREATE(CLmLinkUriArray)
public:
    CLmLinkUriArray() = default;
    // Independent copies of the other array's links at the same indexes.
    CLmLinkUriArray(const CLmLinkUriArray& other);
    CLmLinkUriArray& operator=(const CLmLinkUriArray& other);
    ~CLmLinkUriArray() override { RemoveAndDeleteAll(); }
};

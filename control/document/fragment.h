// CLmFragment: a WebCGM URI fragment cut into its picture part (identifier
// or sequence number, and a target frame) and its object part (identifier or
// name, and behaviours).
#pragma once

#include "narrow_string.h"
#include "object.h"

#include <cstdint>

class CLmFragment : public CObject {
    DECLARE_DYNCREATE(CLmFragment)
public:
    enum Flags : int32_t {
        kSeqNo = 1,
        kPictureId = 2,
        kPictureArgument = 4,
        kObjectId = 8,
        kObjectName = 16,
        kBehaviours = 32
    };

    CLmFragment() { Reset(); }
    explicit CLmFragment(const CString& text) { Parse(text); }

    virtual void Parse(const CString& text);
    virtual CString GetText() const { return m_text; }
    virtual int GetLength() const { return m_text.GetLength(); }
    // The part's text when its flag is set, else null.
    virtual const char* GetPictureId() const { return Part(kPictureId, m_pictureId); }
    virtual const char* GetPictureArgument() const { return Part(kPictureArgument, m_pictureArgument); }
    virtual const char* GetObjectId() const { return Part(kObjectId, m_objectId); }
    virtual const char* GetObjectName() const { return Part(kObjectName, m_objectName); }
    virtual const char* GetBehaviours() const { return Part(kBehaviours, m_behaviours); }
    virtual int GetPictureSeqNo() const { return (m_flags & kSeqNo) ? m_seqNo : 0; }
    virtual void Reset();
    virtual int ParseSinglePart(const CString& text);
    virtual int ParsePicturePart(const CString& text);
    virtual int ParseObjectPart(const CString& text);
    // "(a,b)" into a and b; 1 when there was a comma.
    virtual int SplitArgs(const CString& text, CString& first, CString& second);

    int32_t GetFlags() const { return m_flags; }

private:
    const char* Part(int32_t flag, const CString& text) const { return (m_flags & flag) ? (const char*)text : nullptr; }
    // The keyword and what follows it opens the text: the rest, else false.
    static bool Keyword(const CString& text, const char* keyword, CString& rest);
    bool TakePictureKeyword(const CString& text, int& answer);
    bool TakeObjectKeyword(const CString& text, int& answer);

    CString m_text;
    CString m_pictureId;
    CString m_pictureArgument;
    CString m_objectId;
    CString m_objectName;
    CString m_behaviours;
    int32_t m_flags = 0;
    int32_t m_seqNo = 0;
};

/*
 * Cuts a fragment at its first dot into a picture part and an object part, and tries each against
 * its keywords before taking it as a plain identifier. Parse starts from Reset, so nothing
 * survives from an earlier text. Each part found is stored in a member and marked by a flag bit,
 * and the getters rely on that bit to tell an absent part from an empty one.
 */
#include "document/fragment.h"

#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNCREATE(CLmFragment, CObject)

void CLmFragment::Reset()
{
    m_text.Empty();
    m_pictureId.Empty();
    m_pictureArgument.Empty();
    m_objectId.Empty();
    m_objectName.Empty();
    m_behaviours.Empty();
    m_flags = 0;
    m_seqNo = 0;
}

void CLmFragment::Parse(const CString& text)
{
    Reset();
    m_text = text;
    if (text.IsEmpty())
        return;
    // "pictid(p1).id(a.b)" gives "pictid(p1)" and "id(a.b)": later dots stay in the object part.
    int dot = text.Find('.');
    if (dot < 0) {
        ParseSinglePart(text);
        return;
    }
    ParsePicturePart(text.Left(dot));
    ParseObjectPart(text.Mid(dot + 1));
}

int CLmFragment::SplitArgs(const CString& text, CString& first, CString& second)
{
    // Each parenthesis is optional and removed by itself, then the first comma cuts: "(a,b,c)"
    // gives "a" and "b,c". Without a comma `second` is not written, so callers read it only when
    // the answer is 1.
    CString inner = text;
    if (!inner.IsEmpty() && inner.GetAt(0) == '(')
        inner = inner.Mid(1);
    if (!inner.IsEmpty() && inner.GetAt(inner.GetLength() - 1) == ')')
        inner = inner.Left(inner.GetLength() - 1);
    int comma = inner.Find(',');
    if (comma < 0) {
        first = inner;
        return 0;
    }
    first = inner.Left(comma);
    second = inner.Mid(comma + 1);
    return 1;
}

bool CLmFragment::Keyword(const CString& text, const char* keyword, CString& rest)
{
    const int length = static_cast<int>(std::strlen(keyword));
    if (text.Left(length) != keyword)
        return false;
    // A keyword stands alone or before its arguments: "identity" is a name.
    rest = text.Mid(length);
    // For "identity" the rest after "id" is "entity", which is neither empty nor opens with '(',
    // so the answer is false although `rest` was written.
    return rest.IsEmpty() || rest.GetAt(0) == '(';
}

bool CLmFragment::TakePictureKeyword(const CString& text, int& answer)
{
    CString rest, first, second;
    if (Keyword(text, "pictid", rest)) {
        if (SplitArgs(rest, first, second)) {
            m_pictureArgument = second.Trim();
            m_flags |= kPictureArgument;
        }
        m_pictureId = first.Trim();
        m_flags |= kPictureId;
        answer = 1;
        return true;
    }
    if (Keyword(text, "pictseqno", rest)) {
        if (SplitArgs(rest, first, second)) {
            m_pictureArgument = second.Trim();
            m_flags |= kPictureArgument;
        }
        first.Trim();
        // Text that does not start with a number gives 0, which GetPictureSeqNo also returns when
        // the flag is not set.
        m_seqNo = std::atoi(first);
        m_flags |= kSeqNo;
        answer = 1;
        return true;
    }
    return false;
}

bool CLmFragment::TakeObjectKeyword(const CString& text, int& answer)
{
    CString rest, first, second;
    for (const char* keyword : {"id", "name"}) {
        if (!Keyword(text, keyword, rest))
            continue;
        if (SplitArgs(rest, first, second)) {
            m_behaviours = second.Trim();
            m_flags |= kBehaviours;
        }
        if (std::strcmp(keyword, "id") == 0) {
            m_objectId = first;
            m_flags |= kObjectId;
        } else {
            m_objectName = first;
            m_flags |= kObjectName;
        }
        answer = 1;
        return true;
    }
    return false;
}

int CLmFragment::ParsePicturePart(const CString& text)
{
    int answer = 0;
    if (TakePictureKeyword(text, answer))
        return answer;
    // Without a keyword the whole part is the identifier, and the answer is 0 instead of the 1
    // that a keyword gives.
    m_seqNo = 0;
    m_pictureId = text;
    m_pictureId.Trim();
    m_flags |= kPictureId;
    return 0;
}

int CLmFragment::ParseObjectPart(const CString& text)
{
    int answer = 0;
    if (TakeObjectKeyword(text, answer))
        return answer;
    m_objectId = text;
    m_objectId.Trim();
    m_flags |= kObjectId;
    return 0;
}

int CLmFragment::ParseSinglePart(const CString& text)
{
    int answer = 0;
    if (TakePictureKeyword(text, answer) || TakeObjectKeyword(text, answer))
        return answer;
    // A lone part without a keyword names an object, not a picture: "pump" sets the object
    // identifier, whereas "pump.x" makes "pump" the picture identifier.
    m_objectId = text;
    m_objectId.Trim();
    m_flags |= kObjectId;
    return 0;
}

// The sixteen C functions the filter calls during an import. Each checks its
// pointers and that the user value is a document before it passes the call
// on; nothing a receiver throws goes back into the filter.
#include "document/lm_doc_cgm.h"

#include <new>

namespace {

// Turns the user value given at registration back into the document. IsKindOf reads the object
// itself, so the value must be 0 or the address of a living CObject; 0 and an object of another
// class both give null.
CLmDocCgm* Document(int32_t user)
{
    auto* object = reinterpret_cast<CObject*>(static_cast<intptr_t>(user));
    return object && object->IsKindOf(RUNTIME_CLASS(CLmDocCgm)) ? static_cast<CLmDocCgm*>(object) : nullptr;
}

// 0 when the receiver answered non-zero, 1 otherwise (also when it threw).
template <typename Receive>
int32_t Answer(Receive receive)
{
    try {
        // Receivers answer non-zero for success while the callbacks hand 0 back for it, hence the
        // swap.
        return receive() ? 0 : 1;
    } catch (...) {
        return 1;
    }
}

// Changes the type only and checks nothing, so the callbacks test for null before they use it.
const CixCounted* Counted(const void* p)
{
    return static_cast<const CixCounted*>(p);
}

int32_t __cdecl ProgressCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    // The 1 stands only for a missing report or document.
    if (!data || !doc)
        return 1;
    // Whatever the receiver answers, a progress report never cancels.
    Answer([&] { return doc->OnProgress(*static_cast<const int32_t*>(data)); });
    return 0;
}

int32_t __cdecl MessageCallback(void* data, const void* first, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !first || !doc)
        return 1;
    // The message number arrives in first and what belongs to it in data, so the two change places
    // on the way to the receiver.
    return Answer([&] { return doc->OnFilterMessage(*static_cast<const int32_t*>(first), data); });
}

int32_t __cdecl PictureExtentCallback(void* data, const void* first, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !first || !doc)
        return 1;
    // Both pointers go on as float arrays without a length, so the receiver must itself know how
    // many values to read.
    return Answer(
        [&] { return doc->OnPictureExtent(static_cast<const float*>(data), static_cast<const float*>(first)); });
}

int32_t __cdecl BackgroundColorCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !doc)
        return 1;
    return Answer([&] { return doc->OnBackgroundColor(static_cast<const COLORREF*>(data)); });
}

int32_t __cdecl BeginPictureCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !doc)
        return 1;
    return Answer([&] { return doc->OnBeginPicture(Counted(data)); });
}

int32_t __cdecl MetafileNameCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !doc)
        return 1;
    return Answer([&] { return doc->OnMetafileName(Counted(data)); });
}

int32_t __cdecl MetafileDescriptionCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !doc)
        return 1;
    return Answer([&] { return doc->OnMetafileDescription(Counted(data)); });
}

// The version comes in place of the data pointer.
int32_t __cdecl MetafileVersionCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    // Only the document is tested, since a version of 0 would look just like a null pointer.
    if (!doc)
        return 1;
    return Answer([&] { return doc->OnMetafileVersion(static_cast<int32_t>(reinterpret_cast<intptr_t>(data))); });
}

int32_t __cdecl ApplicationDataCallback(void* data, const void* first, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    // A call with a missing pointer is skipped and the receiver's answer dropped, so this callback
    // returns 0 in every case.
    if (data && first && doc)
        Answer([&] { return doc->OnApplicationData(*static_cast<const int32_t*>(data), first); });
    return 0;
}

int32_t __cdecl BeginApsCallback(void* data, const void* first, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !first || !doc)
        return 1;
    return Answer([&] { return doc->OnBeginAps(Counted(data), Counted(first)); });
}

int32_t __cdecl ApsAttributeCallback(void* data, const void* first, const void* second, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !first || !second || !doc)
        return 1;
    return Answer([&] { return doc->OnApsAttribute(Counted(data), Counted(first), Counted(second)); });
}

// 1 asks for the body's primitives.
int32_t __cdecl BeginApsBodyCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    // The answers are the other way round here: 0 means no primitives, so a missing pointer or
    // document gives 0 instead of 1.
    if (!data || !doc)
        return 0;
    // A receiver that accepts makes Answer give 0, which turns into 1; one that declines or throws
    // makes it give 1, which turns into 0.
    return Answer([&] { return doc->OnBeginApsBody(Counted(data)); }) == 0 ? 1 : 0;
}

int32_t __cdecl ApsPrimitiveCallback(void* data, const void* first, const void* second, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !first || !second || !doc)
        return 1;
    return Answer([&] {
        // The number behind first is read here and passed by value, while the shape goes on as a
        // pointer.
        return doc->OnApsPrimitive(Counted(data), *static_cast<const int32_t*>(first),
                                   static_cast<const CixShape*>(second));
    });
}

int32_t __cdecl EndApsCallback(void* data, const void*, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !doc)
        return 1;
    return Answer([&] { return doc->OnEndAps(Counted(data)); });
}

int32_t __cdecl TextCallback(void* data, const void* first, const void*, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    if (!data || !first || !doc)
        return 1;
    return Answer([&] { return doc->OnText(Counted(data), static_cast<const float*>(first)); });
}

int32_t __cdecl EscapeCallback(void* data, const void* first, const void* second, int32_t user)
{
    CLmDocCgm* doc = Document(user);
    // The second pointer isn't tested but passed on as it is, so OnEscape has to expect null
    // there.
    if (!data || !first || !doc)
        return 1;
    return Answer([&] {
        return doc->OnEscape(static_cast<const int32_t*>(data), static_cast<const int32_t*>(first), second);
    });
}

// Maps the filter's callback numbers to the functions above. A number without a case, such as 9,
// gives null, and RegisterFilterCallback then registers nothing. A new kind needs a case here and
// an entry in kCallbackKinds, or the loop in RegisterFilterCallbacks won't reach it.
CixCallback CallbackOfKind(int32_t kind)
{
    switch (kind) {
    case 1: return ProgressCallback;
    case 2: return MessageCallback;
    case 3: return PictureExtentCallback;
    case 4: return BackgroundColorCallback;
    case 5: return BeginPictureCallback;
    case 6: return MetafileNameCallback;
    case 7: return MetafileDescriptionCallback;
    case 8: return MetafileVersionCallback;
    case 10: return ApplicationDataCallback;
    case 11: return BeginApsCallback;
    case 12: return ApsAttributeCallback;
    case 13: return BeginApsBodyCallback;
    case 14: return EndApsCallback;
    case 15: return ApsPrimitiveCallback;
    case 101: return TextCallback;
    case 102: return EscapeCallback;
    default: return nullptr;
    }
}

}  // namespace

int CLmDocCgm::RegisterFilterCallbacks(int selector, int enable, int reserved)
{
    if (selector != 1)
        return 0;
    // The results of the single registrations are not collected; the 1 below says only that the
    // selector was 1.
    for (int32_t kind : kCallbackKinds)
        RegisterFilterCallback(1, kind, enable, reserved);
    return 1;
}

int CLmDocCgm::RegisterFilterCallback(int selector, int32_t kind, int enable, int)
{
    // The registration function must have been set beforehand; without it nothing is registered
    // and the answer is 0.
    if (selector != 1 || !m_registerCallback)
        return 0;
    CixCallback function = CallbackOfKind(kind);
    if (!function)
        return 0;
    // The document is passed as a CObject pointer because Document casts the value back to exactly
    // that type; with several base classes another pointer type could hold a different address.
    // Disabling hands over null and 0, so the filter gets no document address. This has to happen
    // before the document is destroyed if the filter can still call, since Document reads the
    // object behind the value.
    m_registerCallback(kind, enable ? function : nullptr,
                       enable ? static_cast<int32_t>(reinterpret_cast<intptr_t>(static_cast<CObject*>(this))) : 0);
    return 1;
}

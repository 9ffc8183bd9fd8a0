/*
 * Publishes the script names log, same and liveObjects through the dispatch map, and decides
 * whether two values are one object by their IUnknown pointers.
 */
#include "host_object.h"

IMPLEMENT_DYNAMIC(HostObject, CCmdTarget)

BEGIN_DISPATCH_MAP(HostObject)
DISP_FUNCTION("log", &HostObject::Log)
DISP_FUNCTION("same", &HostObject::Same)
DISP_FUNCTION("liveObjects", &HostObject::LiveObjects)
END_DISPATCH_MAP(HostObject, CCmdTarget)

namespace {

IUnknown* Identity(const VARIANT& v)
{
    if (v.vt != VT_DISPATCH || !v.pdispVal)
        return nullptr;
    IUnknown* unknown = nullptr;
    if (FAILED(v.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown))))
        return nullptr;
    unknown->Release();  // the objects stay alive through the arguments
    return unknown;
}

}  // namespace

bool HostObject::Same(VARIANT a, VARIANT b)
{
    IUnknown* first = Identity(a);
    // Values that are not objects yield null, so two of them do not count as the same.
    return first && first == Identity(b);
}

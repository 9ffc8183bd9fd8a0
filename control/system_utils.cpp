/*
 * Wraps a handful of Windows calls for version flags, error texts, global memory and string
 * resources, and transforms points in place. The version flags are worked out once into a constant
 * that callers get by reference; the other functions keep no state between calls.
 */
#include "system_utils.h"

#include <cstring>

namespace {
const OsVersion osVersion = OsVersionFrom(GetVersion());
}

OsVersion OsVersionFrom(DWORD version)
{
    OsVersion v;
    // GetVersion keeps the major version in the low byte and the minor in the next: 0x0A04 gives 4
    // * 256 + 10 = 1034.
    int major = static_cast<int>(version & 0xFF);
    int minor = static_cast<int>((version >> 8) & 0xFF);
    v.notNt = (version & 0x80000000u) ? 1 : 0;
    v.nt = 1 - v.notNt;
    v.win32s = v.notNt && major < 4 ? 1 : 0;
    v.version4OrLater = major >= 4 ? 1 : 0;
    v.beforeVersion4 = 1 - v.version4OrLater;
    v.versionWord = major * 256 + minor;
    return v;
}

const OsVersion& GetOsVersion()
{
    return osVersion;
}

CString GetLastErrorText()
{
    // Read first, before another call can replace the code.
    DWORD code = GetLastError();
    char* text = nullptr;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text),
                             0, nullptr);
    CString result(text, static_cast<int>(n));
    LocalFree(text);
    return result;
}

HGLOBAL CopyGlobalMemory(HGLOBAL source)
{
    if (!source)
        return nullptr;
    SIZE_T size = GlobalSize(source);
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    if (!copy)
        return nullptr;
    void* from = GlobalLock(source);
    void* to = GlobalLock(copy);
    if (from && to)
        std::memcpy(to, from, size);
    if (to)
        GlobalUnlock(copy);
    if (from)
        GlobalUnlock(source);
    if (!from || !to) {
        GlobalFree(copy);
        return nullptr;
    }
    return copy;
}

void TransformPointsF(const XFormF& t, int count, PointF* points)
{
    for (int i = 0; i < count; ++i) {
        // Both inputs are read before either is written, because the new y still needs the old x.
        long double x = points[i].x;
        long double y = points[i].y;
        points[i].x = static_cast<float>(t.eM11 * x + t.eM21 * y + t.eDx);
        points[i].y = static_cast<float>(t.eM12 * x + t.eM22 * y + t.eDy);
    }
}

CString LoadCommandText(UINT id)
{
    CString text;
    text.LoadString(id);
    // A resource of "Save it", a line feed and "&Save" comes out as "Save".
    int lineFeed = text.Find('\n');
    if (lineFeed >= 0)
        text = text.Mid(lineFeed + 1);
    text.Remove('&');
    return text;
}

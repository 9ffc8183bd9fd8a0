// No C++ exception may leave a COM method or a window procedure: each
// entry point that allocates runs its body through Guarded.
#pragma once

#include <windows.h>

#include <new>

template <class Body>
HRESULT Guarded(Body body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

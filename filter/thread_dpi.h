// The calling thread's DPI awareness held at its current value while an
// import runs: the metafile recorder asks for it with every object it
// selects, and a thread that follows its process's setting has the system
// look that setting up each time. The awareness seen never changes; the
// thread's own setting is put back when the scope ends.
#pragma once
#include <windows.h>

class PinnedThreadDpi {
public:
    PinnedThreadDpi();
    ~PinnedThreadDpi();
    PinnedThreadDpi(const PinnedThreadDpi&) = delete;
    PinnedThreadDpi& operator=(const PinnedThreadDpi&) = delete;

private:
    using SetContext = HANDLE(WINAPI*)(HANDLE);
    SetContext set_ = nullptr;
    HANDLE previous_ = nullptr;
};

// What a test's redraws may leave behind: the process's GDI objects and the
// thread's windows, for tests that expect none left over.
#pragma once

// The system's count, or, where it has none, the handles that name an object
// (the emulation resolves a handle's table index alone).
int GdiObjectCount();

// Windows of this thread with their children.
int ThreadWindowCount();

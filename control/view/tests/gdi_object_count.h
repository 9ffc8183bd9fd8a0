// The process's GDI objects, for tests that redraw and expect none left over.
#pragma once

// The system's count, or, where it has none, the handles that name an object
// (the emulation resolves a handle's table index alone).
int GdiObjectCount();

// The recording's header made to hold the picture's box: its bounds and
// frame are the mapped VDC extent, not what the platform's recorder counted
// (text bounds, wide pens past the edge).
#pragma once
#include <windows.h>

#include <cstddef>
#include <cstdint>

// The device rectangle (the mapped VDC extent) in the recording's device
// units, as the window entry's mapping places it.
RECTL PictureDeviceBox();

// Sets the header's bounds to box and its frame to the box in 0.01 mm of
// the header's reference device; a recording of nothing keeps its empty
// bounds. False when bits hold no header.
bool FitHeaderToBox(uint8_t* bits, size_t size, const RECTL& box);

// Closes the recording and returns it with its header fitted to box; the
// header of file (when given: the file the recording was made into) is
// rewritten too. Null when the metafile cannot be closed, copied or written.
HENHMETAFILE CloseFittedMetafile(HDC dc, const RECTL& box, const char* file);

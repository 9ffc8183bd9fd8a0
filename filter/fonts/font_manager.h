// Start and stop of the font library's two configurations: single files in a
// font directory (kqrOlf_) and the compound font file (kqr_). Each keeps its
// own process-wide state.
#pragma once
#include <cstdint>

constexpr int FontDirectoryCapacity = 300;
constexpr const char* CompoundFontFileName = "gravfilt.fnt";

enum FontLibraryResult : int32_t {
    FontLibOk = 0,
    FontLibNotStarted = -1,     // also a bad argument
    FontLibAlreadyStarted = -5,
    FontLibStopNotStarted = -6,
};

struct FontManagerState {
    int32_t currentRow;                       // -1: not started
    char directory[FontDirectoryCapacity];    // with its trailing separator
    int32_t characterHeight;                  // device units
    float baseX, baseY;                       // divided by the up vector's length
    float upX, upY;                           // unit length
    float expansion;
    float spacing;                            // fraction of the character height
    int32_t textPath;                         // 0 right, 1 left, 2 up, 3 down
    int32_t horizontalAlignment;
    int32_t verticalAlignment;
    float continuousHorizontal;
    float continuousVertical;
    int16_t fontHinting;
    int16_t rotated;                          // compound-file only
    int16_t trueTypeMode;                     // compound-file only
};

// Directories must leave room for CompoundFontFileName in
// FontDirectoryCapacity characters; longer ones answer -1.
int kqrOlf_font_Init(const char* directory);
int kqrOlf_font_Close();
int kqr_font_Init(const char* directory);
int kqr_font_Close();

const FontManagerState* kqrOlfManagerState();
const FontManagerState* kqrManagerState();

/*
 * Starts and stops two independent font-library configurations, each held in one process-wide
 * state whose row of -1 means stopped. A start checks the font directory, stores it with a
 * trailing separator and only then applies the text defaults, so a refused start leaves the state
 * stopped. A stop resets just the row, and answers an error when nothing was started.
 */
#include "font_manager.h"

#include <cstring>
#include <string>

namespace {
FontManagerState unstarted()
{
    // Zeroing alone would leave row 0, which counts as started, hence the explicit -1.
    FontManagerState s{};
    s.currentRow = -1;
    return s;
}

FontManagerState olfState = unstarted();
FontManagerState cfState = unstarted();

// Longest directory with separator that still fits the compound-file path.
constexpr size_t DirectoryLimit =
    FontDirectoryCapacity - 1 - std::char_traits<char>::length(CompoundFontFileName);

// Keeps the directory, appending '/' (single-file) or '\' unless it already
// ends with one of the accepted separators.
int keepDirectory(FontManagerState* s, const char* directory, const char* accepted, char appended)
{
    if (!directory)
        return FontLibNotStarted;
    size_t length = std::strlen(directory);
    bool ends = length > 0 && std::strchr(accepted, directory[length - 1]);
    // The separator counts towards the limit: 300 - 1 - 12 leaves 287 characters in all.
    if (length + (ends ? 0 : 1) > DirectoryLimit)
        return FontLibNotStarted;
    std::memcpy(s->directory, directory, length);
    // An empty directory is accepted and becomes the separator alone.
    if (!ends)
        s->directory[length++] = appended;
    s->directory[length] = '\0';
    return FontLibOk;
}

// Writing row 0 marks the library started; the continuous alignment values are not reset here.
void setStartDefaults(FontManagerState* s)
{
    s->currentRow = 0;
    s->characterHeight = 10;
    s->baseX = 1.0f;
    s->baseY = 0.0f;
    s->upX = 0.0f;
    s->upY = 1.0f;
    s->expansion = 1.0f;
    s->spacing = 0.0f;
    s->textPath = 0;
    s->horizontalAlignment = 0;
    s->verticalAlignment = 0;
}
}

const FontManagerState* kqrOlfManagerState() { return &olfState; }
const FontManagerState* kqrManagerState() { return &cfState; }

int kqrOlf_font_Init(const char* directory)
{
    if (olfState.currentRow != -1)
        return FontLibAlreadyStarted;
    int rc = keepDirectory(&olfState, directory, "/", '/');
    if (rc != FontLibOk)
        return rc;
    setStartDefaults(&olfState);
    return FontLibOk;
}

int kqrOlf_font_Close()
{
    if (olfState.currentRow == -1)
        return FontLibStopNotStarted;
    olfState.currentRow = -1;
    return FontLibOk;
}

int kqr_font_Init(const char* directory)
{
    if (cfState.currentRow != -1)
        return FontLibAlreadyStarted;
    int rc = keepDirectory(&cfState, directory, "\\/", '\\');
    if (rc != FontLibOk)
        return rc;
    cfState.fontHinting = 1;
    cfState.rotated = 0;
    setStartDefaults(&cfState);
    return FontLibOk;
}

int kqr_font_Close()
{
    if (cfState.currentRow == -1)
        return FontLibStopNotStarted;
    cfState.currentRow = -1;
    return FontLibOk;
}

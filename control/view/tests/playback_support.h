// What the playback tests share: a canvas to play into and read back, a
// watch over the objects a playback puts in its handle table, and a plain
// playback that leaves out one structure's drawing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

class ApsPlayer;

// A top-down 32-bit DIB section in a memory context, every byte of it fill.
class DibCanvas {
public:
    DibCanvas(int width, int height, uint8_t fill);
    ~DibCanvas();
    DibCanvas(const DibCanvas&) = delete;
    DibCanvas& operator=(const DibCanvas&) = delete;

    HDC dc() const { return m_dc; }
    COLORREF At(int x, int y) const;
    // Pixels of that colour inside the rectangle.
    int Count(const RECT& r, COLORREF color) const;
    // The first pixel where the two differ, or "" when none does.
    std::string Difference(const DibCanvas& other) const;
    // Pixels that differ from the other canvas.
    int Differences(const DibCanvas& other) const;
    // Every pixel's fourth byte to 0, as a copy from a screen leaves it.
    void ClearAlpha();

private:
    int m_width;
    int m_height;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_old;
    uint32_t* m_bits;
};

// Every object a playback put in the handle table, seen after each record.
struct Watched {
    ApsPlayer* player;
    std::set<HGDIOBJ> objects;
};

// Plays the record through the player, then notes the table's objects.
int CALLBACK WatchRecord(HDC dc, HANDLETABLE* table, const ENHMETARECORD* record, int handles, LPARAM data);

// The watched objects that still exist; a null pen is made as the stock one,
// which no deletion removes, so stock objects do not count.
int LiveObjects(const Watched& watched);

// The text of a GDI comment record, or "" for any other record.
std::string CommentText(const ENHMETARECORD* record);

// Plays every record of the drawing into bounds except the drawing inside the
// body of the structure `id`; its objects, selections and text colour still
// play. False when the playback fails.
bool PlaySkippingStructure(HDC dc, HENHMETAFILE metafile, const std::string& id, const RECT& bounds);

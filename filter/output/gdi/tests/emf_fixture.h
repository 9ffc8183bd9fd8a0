// A metafile DC for the driver entries, its records read back with
// EnumEnhMetaFile and its picture played into a 32-bit DIB section.
#pragma once
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "output/pipeline/effective_attributes.h"
#include "output/gdi/gdi_driver.h"
#include "interpreter/mapping/vdc_mapping.h"

struct EmfRecord {
    DWORD type;
    std::vector<uint8_t> bytes;   // the whole record

    template <class T>
    const T& as() const
    {
        return *reinterpret_cast<const T*>(bytes.data());
    }
};

constexpr uint32_t White = 0x00FFFFFF;
constexpr uint32_t Black = 0x00000000;
constexpr uint32_t Red = 0x00FF0000;     // as read from the DIB: 0x00RRGGBB
constexpr uint32_t Green = 0x0000FF00;
constexpr uint32_t Blue = 0x000000FF;

// Colour records (red, green, blue, unread word).
void SetColour(float* colour, float red, float green, float blue);
LineAttributeRecord SolidLine(float red, float green, float blue, float width = 1.0f);
FillAttributeRecord SolidFill(float red, float green, float blue);
EdgeAttributeRecord NoEdge();
EdgeAttributeRecord SolidEdge(float red, float green, float blue, float width = 1.0f);

class MetafileTest : public ::testing::Test {
protected:
    static constexpr int Size = 200;   // device units = pixels of the played picture

    void SetUp() override;
    void TearDown() override;

    // Closes the recording (once) and reads its records.
    const std::vector<EmfRecord>& Records();
    int Count(DWORD type);
    std::vector<const EmfRecord*> All(DWORD type);
    // Plays the picture onto a white Size x Size DIB; Pixel reads it.
    void Play();
    uint32_t Pixel(int x, int y);

    GslWorkstation* ws = nullptr;
    int status = 0;

private:
    HENHMETAFILE closed_ = nullptr;
    std::vector<EmfRecord> records_;
    bool read_ = false;
    HDC memory_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// What the driver tells the interpreter about itself, asked once per
// instance at the first picture body.
#pragma once
#include <cstdint>

struct WorkstationDescription {
    const char* name;
    int32_t zero;
    float width;            // device width and height, absolute
    float height;
    uint8_t flag;
    float unitSize[2];      // physical size of one device unit
    int32_t maxX;           // maximum device coordinates
    int32_t maxY;
};

struct WidthRange {
    float minimum;
    float maximum;
    float nominal;
};

struct FlaggedRange {
    uint8_t flag;           // edges: the driver draws the edges of filled areas
    float minimum;
    float maximum;
    float nominal;
};

enum FillCapability { FillHollow, FillEmpty, FillSolid, FillHatch, FillPattern, FillPattern2, FillGeometric,
                      FillInterpolated, FillCapabilityCount };

struct FillCapabilities {
    uint8_t flags[FillCapabilityCount];
    int32_t words[2];       // stored, not read
};

struct FeatureRecord {
    int32_t word;
    uint8_t flags[16];
};

struct DeviceDescription {
    WorkstationDescription workstation;
    WidthRange lineWidths;
    FlaggedRange edgeWidths;
    FlaggedRange markerSizes;
    FillCapabilities fill;
    FeatureRecord features;
    uint8_t segmentSupport;
    uint8_t figureSupport[4];
    int32_t capabilityWord;
};

// Fills the defaults and asks the driver's inquiry entries in their order.
void setupDeviceDescription();

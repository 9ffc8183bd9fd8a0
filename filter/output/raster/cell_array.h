// The output layer's half of CELL ARRAY: degenerate arrays, cell geometry,
// the outline for structure capture, and the rows handed to the driver's
// cellArray entry, or drawn as one filled quadrilateral per run when the
// driver refuses them.
#pragma once
#include <cstdint>

#include "interpreter/records/cgm_values.h"
#include "interpreter/records/colour_tables.h"
#include "interpreter/mapping/vdc_mapping.h"
#include "interpreter/records/driver_table.h"

struct CellArrayRecord {
    VdcPoint p;   // corner of the first cell
    VdcPoint q;   // the diagonally opposite corner
    VdcPoint r;   // the corner at the end of the first row
    int32_t nx;
    int32_t ny;
    int32_t localColourPrecision;   // 0: default
    int32_t representationMode;
};

// Runs of the element handler: at most this many per call.
constexpr int32_t CellRunsPerCall = 4000;

enum CellArrayStage : int {
    CellStageStart = 0,
    CellStageChunk = 1,   // a chunk of a row
    CellStageRowEnd = 2,
    CellStageFinish = 3,
};

// 0.
int outCellArrayBegin(const CellArrayRecord* record);
// 0, or -68 when memory runs out. runs are ColourRun (count, CgmColour).
int outCellArrayRows(int stage, int32_t runCount, const ColourRun* runs);

// Working state of the array being drawn (one at a time).
struct CellArrayState {
    DevicePoint p, q, r;
    int32_t nx;
    int32_t ny;
    int32_t localColourPrecision;
    int32_t representationMode;
    uint8_t axisAligned;
    uint8_t degenerate;
    uint8_t bandPath;
    int32_t cellsDone;
    // Geometry: the cell (i, j) starts at origin + i x column + j x row.
    DevicePoint origin;
    DevicePoint column;
    DevicePoint row;
    int32_t floatsPerColour;
    uint8_t flags[2];          // first call, last call
    uint8_t simulating;        // a bracket of the quadrilateral simulation is open
    int32_t rememberedModel;   // colour-model entry made current again at the end; -1 none
};
const CellArrayState* outCellArrayState();

// Parts that plug into the cell array; null = not available.
struct CellArrayServices {
    // Region capture of the array's outline (2 points when axis-aligned,
    // else 4).
    void (*apsRegion)(const DevicePoint* points, int32_t count, int axisAligned);
    // Band path of drivers with image entries: set-up answers whether rows
    // go there; the others follow stages 0 to 3. 0 or -68.
    int (*bandSetup)();
    int (*bandStage)(int stage, int32_t runCount, const ColourRun* runs);
    // The POLYLINE element's stages (start, add points, finish): a
    // degenerate array is drawn as its line; without it, not at all.
    int (*polyline)(int stage, int n, const VdcPoint* points);
};
CellArrayServices* cellArrayServices();

// Rows whose cells are already in the driver's form (tiles): the array's
// corners P, Q, R in device space and its cells. Runs are (count, index)
// pairs when floatsPerColour is 2, else (count, red, green, blue).
void outCellArrayBeginDevice(const DevicePoint* corners, int32_t nx, int32_t ny);
int32_t outCellArrayFloatsPerColour();
// One row of runs: to the driver's cellArray entry unless the driver-use
// override forbids it, else (or on refusal) drawn as quadrilaterals.
// 0 or -68.
int outCellArrayFloatRow(int32_t runCount, const float* runs);
void outCellArrayEndDevice();

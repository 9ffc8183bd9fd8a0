// Closed figures gathered by the output layer for drivers without figure
// entries: between BEGIN FIGURE and END FIGURE the primitives do not draw;
// their points are collected with one edge flag per vertex into one polygon
// set that END FIGURE fills and outlines. Edges collected under other edge
// attributes keep theirs (snapshots).
#pragma once
#include <cstdint>

#include "output/pipeline/effective_attributes.h"
#include "interpreter/mapping/vdc_mapping.h"

enum FigureStage : int {
    FigureBegin = 0,
    FigureCloseSubPath = 1,
    FigureAdd = 2,
    FigureEnd = 3,
};

// 0, or -68 (also in *status) when the points could not be kept.
int outFigure(int stage, const DevicePoint* points, int32_t count, int* status);
void outFigureEdgeSnapshot();
void outFigureSavedEdges();
// The flag of the last collected vertex; null while the figure is empty.
int32_t* outFigureLastEdgeFlag();
// Drops whatever an unfinished figure holds.
void outFigureRelease();

void installFigureServices();

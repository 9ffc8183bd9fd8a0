// Class 4 CELL ARRAY (code 95): the cell rows are read in bounded chunks,
// packed into colour runs and handed row by row to the output layer.
#pragma once

// Cells (and runs) per chunk: no buffer holds more whatever nx is.
constexpr int CellChunkCells = 4000;

// The element implementation; also the registered reader of code 95.
// status: 0, or the negative error that ended the element.
void miicell(int* status);

// Registers miicell for code 95 (registerShapeReaders' companion).
void registerCellArrayReader();

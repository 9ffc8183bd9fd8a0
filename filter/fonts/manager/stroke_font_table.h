// The 40 fonts that both configurations of the font library know by name.
#pragma once
#include <cstdint>

constexpr int StrokeFontRows = 40;
// Rows of the two HERSHEYCARTOGRAPHIC faces: their text is drawn upper-case.
constexpr int CartographicGreekRow = 20;
constexpr int CartographicRomanRow = 21;

enum FontKind : int { StrokeKind = 0, OutlineKind = 1 };

struct StrokeFontDefinition {
    const char* name;           // normalised
    const char* singleFile;     // file in the font directory
    const char* compoundFile;   // member of the compound font file
    int kind;
};

// Row r of each configuration.
const StrokeFontDefinition& singleFileRow(int row);
const StrokeFontDefinition& compoundFileRow(int row);

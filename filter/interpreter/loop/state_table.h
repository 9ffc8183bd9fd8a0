// Which elements may stand where, and from which metafile version on.
#pragma once
#include <cstdint>

#include "interpreter/records/element_codes.h"

// Columns of a StateTable row.
constexpr int StateColumnVersion = 0;      // lowest metafile version with the element
constexpr int StateColumnMajor = 0;        // + MajorState 1..10
constexpr int StateColumnMinor = 10;       // + MinorState 1..5
constexpr int StateColumnCount = 16;

constexpr int16_t MajorStateCount = 10;    // valid MajorState 0..10
constexpr int16_t MinorStateCount = 5;     // valid MinorState 0..5

// Actions of a minor column.
constexpr int16_t MinorAllowed = -1;
constexpr int16_t MinorForbidden = -2;
constexpr int16_t MinorPop = -3;
constexpr int16_t MinorAppendText = -4;

// Actions of a major column; any other value is the new MajorState.
constexpr int16_t MajorAllowed = -1;
constexpr int16_t MajorForbidden = -2;
constexpr int16_t MajorPop = -3;
constexpr int16_t MajorPushMinorFirst = 11, MajorPushMinorLast = 19;
constexpr int16_t MajorTextFirst = 20, MajorTextLast = 29;
constexpr int16_t MajorVersion2Only = 30;
constexpr int16_t MajorSetVersion2First = 40, MajorSetVersion2Last = 49;
constexpr int16_t MajorPushVersion2First = 50, MajorPushVersion2Last = 59;

// One row per ElementCode 0..179; codes 180 and above have none.
extern const int16_t StateTable[StateTableRows][StateColumnCount];

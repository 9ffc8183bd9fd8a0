// Enumeration keywords of the clear-text encoding and the kinds that turn
// them into enumerated values.
#pragma once
#include <cstdint>

// The keyword's code (1..306), or 0 when the table has no such keyword.
// The keyword is lower case, as the reader folds it.
int enumKeywordCode(const char* keyword);

// 1 with *value the enumerated value of the keyword for the kind (a row's
// position, or the value of the kind 39 and 51 lists); -16 when the keyword
// is unknown or the kind does not accept it.
int enumKeywordValue(int kind, const char* keyword, int32_t* value);

// The keyword a writer of clear text gives the value of the kind, or none.
const char* enumKeywordName(int kind, int32_t value);

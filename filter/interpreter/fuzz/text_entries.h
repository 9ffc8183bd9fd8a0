// A host driver's text entries for the fuzz driver: text, restricted text,
// append text, font metrics and text extent. Whether an entry draws or
// refuses (by its answer or by the status word) follows from the bytes it
// is handed, so inputs reach every route of the text layer: the whole
// string, one character at a time and the outline-font fallback.
#pragma once
#include "interpreter/records/driver_table.h"

// Puts the entries into the table and clears the count of texts offered.
void addTextEntries(OutputDriverTable& table);
// Texts the text, restricted text and append text entries were offered.
int textEntryCalls();

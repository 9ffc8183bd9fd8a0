// One fuzz input through the companion attribute file's own code: the
// elements and attribute texts the Windows reader takes from the DOM go
// through ReadCompanionElements, every font name of the input through
// MapCgmFontName, then a small clear-text metafile that lists those fonts
// and draws lines and edges of the defined line type runs through the
// front, so BEGIN METAFILE takes the defaults.
//
// Text, one item a line (LF):
//   line 1: the installed face names, separated by "," (as the system
//           enumerates them)
//   then one element a line: leading blanks give its depth (the first line
//   of depth 0 is the document element, later ones are dropped; a line one
//   deeper than the last is its child, a line that skips a level is
//   dropped), then its name up to a blank, then attributes name="value"
//   (the value runs to the next double quote, tabs included).
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "interpreter/records/attribute_block.h"

struct CompanionRun {
    int elements = 0;                        // of the tree, the document element included
    std::map<std::string, std::string> fonts;  // the font map after the read
    CompanionAttributeDefaults defaults{};   // after the read (dash list not kept)
    int metafileStatus = 0;
};

// scratch: a path prefix for the files the front reads. Aborts when the
// companion state breaks its contract (a mapped font that is neither a
// generic family nor installed, a name that overruns its buffer, a dash
// count beyond 100).
CompanionRun runCompanionInput(const uint8_t* data, size_t size, const std::string& scratch);

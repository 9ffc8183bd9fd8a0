// Writes a binary metafile in the clear-text encoding, element by element,
// for the elements whose parameters it knows (the drawing elements of most
// producers); a fixture generator and the converter of cgm2text.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The clear text of the binary metafile; empty with *unsupported naming the
// first element it cannot write ("class/id") or the damage it met.
std::string binaryToClearText(const std::vector<uint8_t>& binary, std::string* unsupported);

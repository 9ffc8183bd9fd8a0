// The scratch files the fuzz inputs hand to the code under test. A scratch
// file that cannot be written stops the run with a message: an input that
// never reached the code must not count as one that passed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

void writeScratchFile(const std::string& path, const uint8_t* data, size_t size);

// One fuzz input through the front as a host drives it: a 16-byte prefix
// chooses the front options, the driver's answers and the command sequence,
// a counted font map follows, the rest is the metafile (any encoding: the
// front detects it).
//
// Prefix bytes:
//   0  option switches: 1 memory input, 2 text simulation, 4 outline text,
//      8 option 22 off, 16 option 32, 32 option 33, 64 identity, 128 grey fuzz
//   1  bits 0-1 VDC clamp (0, 16, 32); bits 2-7 rotation: below 32 a
//      quarter turn count, else that many times 11 degrees
//   2  points per call (0: 1024, else the byte + 1, odd ones rounded down)
//   3  points per polygon, 4 points per polygon set (0: 32767, else 2n + 1)
//   5  memory input size (0: 4096, else 101 + 16n)
//   6  bits 0-2 restricted text fit, 3-4 text mode, 5-7 producer
//   7  bits 0-3 driver override bits, 4-7 AcceptingDriverMode
//   8  bits 0-6 image switch, bit 7 no clip polygon entry (the clip area
//      goes to the driver as its bounding rectangle)
//   9  image band budget (0: 32767, else 16n)
//   10 bits 0-6 grey fuzz %, bit 7 the driver has a host's own entries
//      (AcceptingDriverMode HostEntries) and text entries (text_entries.h)
//   11-15 commands, one a byte, 0 ends: low 3 bits the command, the rest n:
//      0 an option set again between commands (n-th row of a table),
//      1 picture n + 1, 2 every picture from the next, 3 pictures n % 4 + 1
//      and every one after, 4 a picture by name (the n-th name seen, or a
//      name no file holds), 5 list picture names, 6 rewind, 7 skip a picture
// Then a 16-bit little-endian length and that many bytes of font map.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t MetafileInputPrefixSize = 16;

// The prefix a host like the import uses: memory input, 32-bit clamp,
// every picture.
extern const uint8_t ImportLikePrefix[MetafileInputPrefixSize];

struct MetafileRun {
    int status = 0;            // of the last command
    int messages = 0;          // texts through the console function
    int errorsCounted = 0;     // reports through the driver's error count
    long points = 0;           // device points the driver was handed
    int texts = 0;             // texts offered to the driver's text entries
};

// Interprets the input with the build's generated fonts as font folder;
// scratch is a path prefix for the two files the front reads (the metafile
// and the font map). Aborts when the driver sees a count or array that
// breaks its contract, or when a scratch file cannot be written.
MetafileRun runMetafileInput(const uint8_t* data, size_t size, const std::string& scratch);

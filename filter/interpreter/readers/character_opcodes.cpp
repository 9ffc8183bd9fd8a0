/*
 * Maps opcode bytes to an element class and id without touching the input. The first byte alone
 * decides the path, since 0x20 to 0x2A and 0x30 to 0x39 do not overlap; for the latter,
 * twoByteOpcode needs the second byte too.
 */
#include "interpreter/readers/character_opcodes.h"

namespace {
// One run of second bytes of a row: [first, last] give class cls, ids from
// firstId on.
struct OpcodeRun {
    char row;
    int first;
    int last;
    int cls;
    int firstId;
};

// The row does not fix the class, and second bytes between runs are unknown opcodes. For '5' 0x2A
// the second run gives class 5, id 37 + 2 = 39.
constexpr OpcodeRun Runs[] = {
    {'0', 0x20, 0x28, 0, 1},  {'0', 0x2C, 0x36, 0, 13},
    {'1', 0x20, 0x2B, 1, 1},  {'1', 0x2C, 0x2C, 1, 0},   {'1', 0x2D, 0x38, 1, 13},
    {'2', 0x20, 0x33, 2, 1},
    {'3', 0x20, 0x2B, 3, 1},  {'3', 0x30, 0x33, 3, 17},
    {'4', 0x20, 0x31, 4, 12},
    {'5', 0x20, 0x27, 5, 1},  {'5', 0x28, 0x2F, 5, 37},  {'5', 0x30, 0x3B, 5, 9},
    {'6', 0x20, 0x2C, 5, 21}, {'6', 0x2D, 0x2F, 5, 45},  {'6', 0x30, 0x32, 5, 34}, {'6', 0x33, 0x36, 5, 48},
    {'7', 0x20, 0x20, 6, 1},  {'7', 0x21, 0x22, 7, 1},   {'7', 0x30, 0x30, 6, 2},
    {'8', 0x20, 0x26, 8, 1},
    {'9', 0x20, 0x20, 9, 1},
};
}  // namespace

int singleByteOpcode(int byte, int* cls, int* id)
{
    if (byte < 0x20 || byte > 0x2A)
        return 0;
    *cls = 4;
    *id = byte - 0x1F;
    return 1;
}

int startsTwoByteOpcode(int byte) { return byte >= 0x30 && byte <= 0x39 ? 1 : 0; }

int twoByteOpcode(int first, int second, int* cls, int* id)
{
    for (const OpcodeRun& r : Runs) {
        if (r.row == first && second >= r.first && second <= r.last) {
            *cls = r.cls;
            *id = r.firstId + (second - r.first);
            return 1;
        }
    }
    return 0;
}

// Opcodes of the character encoding: one byte 0x20..0x2A (class 4), or a
// byte 0x30..0x39 followed by a second byte 0x20..0x3F.
#pragma once

// 1 with the class and id of a one-byte opcode, else 0.
int singleByteOpcode(int byte, int* cls, int* id);

// 1 when the byte starts a two-byte opcode.
int startsTwoByteOpcode(int byte);

// 1 with the class and id of the pair, else 0 (not in the table).
int twoByteOpcode(int first, int second, int* cls, int* id);

// Metafile input: opening and encoding detection, the input buffer and its
// refill, byte and bit access, memory input and the two save stacks.
#pragma once
#include <cstdint>
#include <cstdio>

#include "interpreter/records/interpreter_context.h"

// Opens path with "rb" (or uses *stream when path is null) and detects the
// encoding from the first byte; 0 or -30.
int rsxOpenDetect(const char* path, int* encoding, FILE** stream);
int rsxOpen(int contextIndex, const char* path, int* encoding, FILE** stream);
int rsxAttachFile(int contextIndex, int encoding, FILE* stream);
// Closes the context's stream and frees the context.
int rsxClose(int contextIndex);

// Called when the bit position has reached the buffer end; keep is 0, or 1
// when the last byte must stay available.
int refillInput(int keep);

// Byte access of the binary and clear-text readers: -1 at the end of input.
int inputGetByte();
int inputNextByte();
int inputPeekByte();

int getBit();
int peekBit();
void skipBits(int n);
int alignInput(int n);

void readFromMemory(int32_t length, uint8_t* data, RefillRoutine refill);
int pushInputSource(int n);
int popInputSource();

int appendElementState();
int pushElementState(int n);
int popElementState();
int loadElementState(int n);

// The refill routine of the file-backed memory input (front option 13).
int refillFromFile(int keep);
// Switches the current context to the instance's memory input buffer.
int startMemoryInput();
void freeMemoryInput();

int rewindInput(int* status);

void beginEmbeddedRead(int32_t length, uint8_t* data);
void endEmbeddedRead();

// The element loop: read a header, check it against the state table, decide
// whether it runs, dispatch it by class, report errors, end it.
#pragma once
#include <cstdint>

// A class handler reads and interprets the current element; a negative
// InterpreterError in *result is reported by the loop.
using ClassHandler = void (*)(int* result);

constexpr int ClassHandlerCount = 10;

// Indexed by element class 0..9. An empty entry means the class is read and
// passed over: the element ends normally without being interpreted.
extern ClassHandler classHandlers[ClassHandlerCount];

// Ignores a class outside 0..9.
void registerClassHandler(int cls, ClassHandler handler);

// Runs the class's handler on the current element: 1, or 0 when the class
// is outside 0..9 or has no handler.
int dispatchElement(int cls, int* result);

// The encoding's header reader; a read that consumes no input counts as the
// end of the input (-1), so no loop over headers can spin.
int readNextHeader();

// 0 at END PICTURE, -2 at END METAFILE, -1 when the interpretation stops, or
// a negative code from ending an element. In descriptor mode 0 at the first
// BEGIN PICTURE, whose header is then left pending.
int rsxMainLoop();

// Runs the elements of a stored segment the input was switched to; -1 when
// they are exhausted or the interpretation stops.
int rsxSegmentLoop();

// The state check of the element just read: 1 MajorState changed, 0 allowed,
// -1 refused (the refused flag is set, the error reported unless quiet).
int rsxstc();

// 0 execute, -2 skip the element, -1 end the loop.
int elementFilter(int code);

// 0, or -1 to end the loop.
int endOfElement();

// TEXT and APPEND TEXT: notFinal 1 starts the wait for APPEND TEXT after a
// TEXT, 0 ends it at the final APPEND TEXT.
void stcTextState(int notFinal);

// The embedded defaults loop ended without its end element being checked.
void stcEndDefaults();

// 0 when the declared version has the element, else -1.
int stcVersionCheck(int code);

// Character scanning of the clear-text encoding: separators, comments,
// tokens and the element end, straight over the input buffer.
#pragma once
#include <cstdint>

#include "interpreter/records/interpreter_context.h"
#include "interpreter/readers/byte_access.h"

// Bit of ElementState.separatorFlags: a "/" or ";" ended the last token; no
// parameter reader finds anything until the next header consumes it.
constexpr int32_t ElementEndSeen = 1;

// Longest token the readers keep; longer ones are read whole and reported
// as too long (no keyword or number of the encoding is that long).
constexpr int TokenLimit = 50;

enum CharacterClass : uint8_t {
    CharSeparator = 1,   // 9-13, space, "," and the byte 0
    CharTokenEnd = 2,    // ends a token without being part of it
    CharElementEnd = 4,  // "/" and ";"
};

struct ClearTextClasses {
    uint8_t value[256];
    constexpr ClearTextClasses() : value()
    {
        constexpr uint8_t separator = CharSeparator | CharTokenEnd;
        constexpr uint8_t elementEnd = CharTokenEnd | CharElementEnd;
        for (int b = 9; b <= 13; ++b)
            value[b] = separator;
        value[int(' ')] = separator;
        value[int(',')] = separator;
        value[0] = CharSeparator;
        value[int('/')] = elementEnd;
        value[int(';')] = elementEnd;
        value[int('"')] = CharTokenEnd;
        value[int('\'')] = CharTokenEnd;
        value[int('%')] = CharTokenEnd;
        value[int('(')] = CharTokenEnd;
        value[int(')')] = CharTokenEnd;
    }
    uint8_t operator[](int b) const { return value[b]; }
};
inline constexpr ClearTextClasses ClearTextClass{};

inline bool isTokenEnd(int b) { return b < 0 || (ClearTextClass[b] & CharTokenEnd) != 0; }

// Skips separators and comments: the byte that follows, or -1 at the end
// of the input (an unterminated comment ends it too).
int skipClearTextSeparators(InterpreterContext& c);

// The first byte of the next token, or -1 when a parameter reader finds
// nothing: the element end was seen (the flag is set then) or the input
// ended.
int clearTextTokenStart(InterpreterContext& c);

// Reads one token into text (at most TokenLimit characters kept, "_" and
// "$" dropped, zero-terminated). Result: the token's full length (0 when it
// is empty: the next character ends tokens), or -1 when nothing is found
// (clearTextTokenStart). A token longer than TokenLimit is consumed whole.
int readClearTextToken(InterpreterContext& c, char (&text)[TokenLimit + 1]);

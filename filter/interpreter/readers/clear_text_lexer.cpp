/*
 * Splits clear text into tokens directly on the input buffer. readClearTextToken finds its first
 * byte through clearTextTokenStart, which in turn skips separators and comments. Once an element
 * end is met, ElementEndSeen in the context stops further tokens, while the end character itself
 * stays in the input.
 */
#include "interpreter/readers/clear_text_lexer.h"

int skipClearTextSeparators(InterpreterContext& c)
{
    for (;;) {
        int b = peekInputByte(c);
        if (b < 0)
            return -1;
        if (ClearTextClass[b] & CharSeparator) {
            advanceInputByte(c);
            continue;
        }
        if (b != '%')
            return b;
        advanceInputByte(c);
        // Runs to the closing "%", so separators and element ends inside a comment have no effect.
        do {
            b = peekInputByte(c);
            if (b < 0)
                return -1;
            advanceInputByte(c);
        } while (b != '%');
    }
}

int clearTextTokenStart(InterpreterContext& c)
{
    if (c.element.separatorFlags & ElementEndSeen)
        return -1;
    const int b = skipClearTextSeparators(c);
    if (b >= 0 && (ClearTextClass[b] & CharElementEnd)) {
        c.element.separatorFlags |= ElementEndSeen;
        return -1;
    }
    return b;
}

int readClearTextToken(InterpreterContext& c, char (&text)[TokenLimit + 1])
{
    text[0] = '\0';
    int b = clearTextTokenStart(c);
    if (b < 0)
        return -1;
    int length = 0;
    while (!isTokenEnd(b)) {
        if (b != '_' && b != '$') {
            if (length < TokenLimit)
                text[length] = char(b);
            // Counts past the limit so the caller can tell the token was cut; "a_b" is kept as
            // "ab" with length 2.
            ++length;
        }
        advanceInputByte(c);
        b = peekInputByte(c);
    }
    text[length < TokenLimit ? length : TokenLimit] = '\0';
    if (b >= 0 && (ClearTextClass[b] & CharElementEnd))
        c.element.separatorFlags |= ElementEndSeen;
    return length;
}

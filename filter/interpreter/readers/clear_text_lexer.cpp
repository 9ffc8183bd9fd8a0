#include "readers/clear_text_lexer.h"

#include "readers/input.h"

int clearTextRefill(InterpreterContext& c)
{
    InputSource& in = c.input;
    if (in.bitPosition < in.endBits)
        return in.base[in.bitPosition >> 3];
    if (refillInput(0) != 0 || in.bitPosition >= in.endBits)
        return -1;
    return in.base[in.bitPosition >> 3];
}

int skipClearTextSeparators(InterpreterContext& c)
{
    for (;;) {
        int b = clearTextPeek(c);
        if (b < 0)
            return -1;
        if (ClearTextClass[b] & CharSeparator) {
            clearTextAdvance(c);
            continue;
        }
        if (b != '%')
            return b;
        clearTextAdvance(c);
        do {
            b = clearTextPeek(c);
            if (b < 0)
                return -1;
            clearTextAdvance(c);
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
            ++length;
        }
        clearTextAdvance(c);
        b = clearTextPeek(c);
    }
    text[length < TokenLimit ? length : TokenLimit] = '\0';
    if (b >= 0 && (ClearTextClass[b] & CharElementEnd))
        c.element.separatorFlags |= ElementEndSeen;
    return length;
}

/*
 * Keeps two growable stacks of 16-bit state numbers in the current interpreter context, one major
 * and one minor. stcinit gives both their first room and empties them, and each push and pop pair
 * then works through the same two helpers. A failed push or an empty pop is only reported on the
 * console: the push leaves the stack as it was, the pop answers 0.
 */
#include "interpreter/loop/state_stacks.h"


#include "interpreter/records/alloc.h"
#include "interpreter/records/console.h"
#include "interpreter/records/interpreter_context.h"

namespace {
constexpr int16_t InitialRoom = 100;
constexpr int16_t Growth = 10;

// The old array is released first, so a repeated call starts again with an empty stack.
bool allocate(StateStack* stack)
{
    kqr_free(stack->entries);
    stack->entries = static_cast<int16_t*>(kqr_calloc(InitialRoom, sizeof(int16_t)));
    stack->capacity = stack->entries ? InitialRoom : 0;
    stack->depth = 0;
    return stack->entries != nullptr;
}

bool push(StateStack* stack, int16_t value)
{
    if (stack->depth >= stack->capacity) {
        // The 101st value raises the room from 100 to 110. Capacity is 16-bit, so growth past
        // 32767 is refused.
        int grown = stack->capacity + Growth;
        if (grown > INT16_MAX || growArray(size_t(grown), &stack->entries) != 0)
            return false;
        stack->capacity = int16_t(grown);
    }
    stack->entries[stack->depth++] = value;
    return true;
}

bool pop(StateStack* stack, int16_t* value)
{
    if (stack->depth <= 0 || !stack->entries)
        return false;
    *value = stack->entries[--stack->depth];
    return true;
}
}

void stcinit()
{
    InterpreterContext* ctx = currentContext();
    // Both stacks are tried before either result is tested, so one failure does not leave the
    // other unprepared.
    bool minorOk = allocate(&ctx->minorStack);
    bool majorOk = allocate(&ctx->majorStack);
    if (!minorOk || !majorOk)
        consoleMessage("stcinit: out of memory\n");
}

void majorSt_push(int16_t value)
{
    if (!push(&currentContext()->majorStack, value))
        consoleMessage("majorSt_push(): out of memory\n");
}

int16_t majorSt_pop()
{
    int16_t value;
    // 0 is also a valid state number, so the caller cannot tell an empty stack from a stored 0.
    if (!pop(&currentContext()->majorStack, &value)) {
        consoleMessage("majorSt_pop: internal stack error\n");
        return 0;
    }
    return value;
}

void minorSt_push(int16_t value)
{
    if (!push(&currentContext()->minorStack, value))
        consoleMessage("minorSt_push(): out of memory\n");
}

int16_t minorSt_pop()
{
    int16_t value;
    if (!pop(&currentContext()->minorStack, &value)) {
        consoleMessage("minorSt_pop: internal stack error\n");
        return 0;
    }
    return value;
}

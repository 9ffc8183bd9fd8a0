// A current context (and instance) for tests that exercise readers and
// tables without going through the front.
#pragma once
#include "records/interpreter_context.h"
#include "records/output_state.h"

struct ContextFixture {
    OutputState* instance;

    explicit ContextFixture(int encoding)
    {
        instance = newOutputState();
        initOutputState();
        currentContext()->encoding = encoding;
    }
    ~ContextFixture()
    {
        if (instance)
            freeOutputState(instance);
    }
};

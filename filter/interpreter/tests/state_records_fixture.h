// A current context (and instance) for tests that exercise readers and
// tables without going through the front.
#pragma once
#include "interpreter/front/instance_parts.h"
#include "interpreter/records/interpreter_context.h"
#include "interpreter/records/output_state.h"

struct ContextFixture {
    OutputState* instance;

    explicit ContextFixture(int encoding)
    {
        wireInstanceParts();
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

// A fresh output state for the text layer tests: default attributes, the
// test's own driver text entry, and a 10-unit upright text record.
#pragma once

#include "interpreter/front/instance_parts.h"
#include "interpreter/elements/text_elements.h"
#include "interpreter/records/alloc.h"
#include "interpreter/records/attribute_block.h"
#include "interpreter/records/output_state.h"

template <DriverSlot Slot>
void put(OutputState* os, SlotEntry<Slot> f)
{
    setDriverEntry<Slot>(os->driver, f);
}

template <class F>
OutputState* newTextState(F* textEntry)
{
    wireInstanceParts();
    OutputState* os = newOutputState();
    initOutputState();
    initAttrDefaults();
    copyAttrBlock(&os->defaultAttributes, &os->currentAttributes);
    os->currentBlock = &os->currentAttributes;
    put<Slot_text>(os, textEntry);
    TextAttributeRecord& r = os->outputLayer->text;
    r.characterHeight = 10.0f;
    r.characterExpansion = 1.0f;
    r.characterSpacing = 0.0f;
    r.baseX = 1.0f;
    r.baseY = 0.0f;
    r.upX = 0.0f;
    r.upY = 1.0f;
    r.textPath = 0;
    r.precision = 0;
    r.restrictedTextType = 0;
    r.characterSetIndex = 1;
    r.horizontalAlignment = 1;
    r.verticalAlignment = 4;
    *textElementState() = TextElementState{};
    return os;
}

// The major and minor state stacks of the current context.
#pragma once
#include <cstdint>

void stcinit();
void majorSt_push(int16_t value);
int16_t majorSt_pop();
void minorSt_push(int16_t value);
int16_t minorSt_pop();

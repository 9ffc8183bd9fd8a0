// The translation that unit tests run in place of the import driver's.
#pragma once
#include <functional>

#include "filter/translation.h"

extern std::function<int32_t(TranslationRecord*)> g_scriptedTranslation;

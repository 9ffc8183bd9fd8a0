/*
 * Routes DoCGMTrans to the test's function, or returns FilterSetupError without one.
 */
#include "scripted_translation.h"

std::function<int32_t(TranslationRecord*)> g_scriptedTranslation;

int32_t DoCGMTrans(TranslationRecord* record)
{
    return g_scriptedTranslation ? g_scriptedTranslation(record) : FilterSetupError;
}

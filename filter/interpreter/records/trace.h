#pragma once

// Writes the text to the current instance's trace stream when tracing is on.
void vrnTrace(const char* text);

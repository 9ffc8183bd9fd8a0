// The front composes an instance from every layer: it tells the records
// how the output layer, the text layer, the readers and the element
// handlers set up and free their parts of an instance and its context.
#pragma once

// Fills instanceParts(); filling it again changes nothing.
void wireInstanceParts();

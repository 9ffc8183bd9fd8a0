// Region capture of application structures for every primitive kind.
#pragma once

void installRegionCapture();

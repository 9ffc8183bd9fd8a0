// The companion attribute file (an XML document) read through the system's
// MSXML DOM: the font map, the default font and the line and edge defaults.
// COM must be initialised on the calling thread by the host.
#pragma once

// Resets the companion state, then reads the file. 1 for an empty path;
// otherwise 0. Every failure leaves the reset values from that point on.
int ReadAciFile(const char* path);

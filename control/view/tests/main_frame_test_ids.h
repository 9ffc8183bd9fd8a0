// A toolbar of one button whose string has no line feed.
#pragma once

#define IDR_PLAIN_TOOLBAR 900
#define ID_PLAIN_COMMAND 901

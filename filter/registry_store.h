// The registry store of the options: the filter key that SetICGMReg sets,
// the value reader and the read that fills an options block.
#pragma once
#include <cstddef>
#include <cstdint>

#include "filter/import_options.h"

// The graphics import filter interface's own key, used when no host set one.
extern const char DefaultFilterKey[];
// HKLM key and value of the install directory.
extern const char InstallKey[];
extern const char InstallValue[];

// SetICGMReg's work: 0, or -1 when the copy cannot be kept or a level of
// the path cannot be created.
int32_t SetFilterKey(const char* keyPath);
// Sets the default key when none is set.
void EnsureFilterKey();
bool FilterKeyIsSet();
// Copies the key path into out (cut to size); false when none is set.
bool FilterKeyPath(char* out, size_t size);
// Forgets the key; ImportGR calls it at its end.
void FreeFilterKey();

// Reads one string value of the "Options" subkey into buffer (size bytes,
// terminating zero included), or copies defaultText. 0, or -1 when the filter
// key or its subkey cannot be opened.
int32_t ReadOptionValue(const char* name, const char* defaultText, char* buffer, int32_t size);

// Fills every registry-backed field of options; other fields keep their value.
void ReadIniFile(ImportOptions* options);

// "Install Path" of the install key, or "c:"; cut to size.
void ReadInstallDirectory(char* out, size_t size);

// Parsers of the option texts.
bool IsTrueText(const char* text);
bool IsFalseText(const char* text);
// Leading decimal integer (optional blanks and sign); 0 without digits;
// clamped to the int32 range.
int32_t LeadingInteger(const char* text);
// Leading decimal real; 0 without one.
float LeadingReal(const char* text);

// SetFilterPref's pending preference, applied by every registry read until
// GetFilterInfo clears it.
enum PendingPreferenceKind : int32_t { PendingNone = 0, PendingShowOptionsDialog = 1, PendingPicture = 2 };
struct PendingPreference {
    PendingPreferenceKind kind;
    int32_t value;
};
extern PendingPreference g_pendingPreference;

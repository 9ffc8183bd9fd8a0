// The default browser from the registry, and opening a document in it.
#pragma once

#include "narrow_string.h"

#include <windows.h>

// Opens subkey of key and reads its default value (at most 260 bytes) into
// buffer, the empty text when it cannot be read; 0 on success, else the
// status of the open with the buffer unchanged.
LONG RegGetDefaultValue(HKEY key, const char* subkey, char* buffer);
// The command text before its document placeholder: the first "%1" in
// double quotes, else the first "%1"; the whole command without either.
CString StripDocumentPlaceholder(const CString& command);
// The HTML document class's open command without its placeholder; empty
// when the registry does not give one.
CString GetBrowserCommand();
// Opens file with the shell's "open" verb when useShell is set; otherwise,
// or when that fails, starts the browser command with the file appended in
// double quotes. A file holding a double quote, or a command line over 512
// bytes, is not started. The result of the call made (> 32 on success).
UINT OpenInBrowser(const char* file, int showCommand, bool useShell);

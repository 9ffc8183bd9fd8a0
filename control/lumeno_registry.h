// The control's registry functions: 8-bit texts under a root and base key,
// the file type and MIME types of drawings, and component categories.
#pragma once

#include <windows.h>

// root\baseKey\appKey, value `name` into buffer; the default when any step
// fails or the value does not fit.
void RegGetString(const char* appKey, const char* name, const char* defaultValue, char* buffer, DWORD size,
                  const char* baseKey, HKEY root);
// Writes the string (creating appKey when missing); a null value deletes
// the value. The status, 0 on success.
LONG RegSetString(const char* appKey, const char* name, const char* value, const char* baseKey, HKEY root);
// The subkey opened (read, or read and write with create), created when
// missing with create; null when that fails.
HKEY RegCreateKeyPath(HKEY key, const char* subkey, bool create);
LONG RegSetClassesString(HKEY root, const char* key, const char* name, const char* value);
void RegisterFileType(const char* extension, const char* className, const char* mimeType);
void UnregisterFileType(const char* extension);
void RegisterMimeType(const char* mimeType, const char* clsidText, const char* extension, const char* description);
void UnregisterMimeType(const char* mimeType);
// Deletes the key with all its subkeys; the last status.
LONG RegDeleteKeyTree(HKEY root, const char* key);
bool CreateComponentCategory(REFGUID category, const wchar_t* description);
bool RegisterClsidInCategory(REFCLSID clsid, REFGUID category);

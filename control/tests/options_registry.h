// The import options key of the registry for the sheet's tests: emptied,
// filled from tables and read back whole.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

using RegistryValues = std::map<std::string, std::string>;

// Removes the whole key of the import options.
void ClearImportOptionsKey();
// Writes the values as REG_SZ under the subkey of the options key.
void WriteImportOptionValues(const char* subkey, const RegistryValues& values);
// Every value of the subkey; REG_SZ texts as they are, others marked.
RegistryValues ReadImportOptionValues(const char* subkey);

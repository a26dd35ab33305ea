// The registry: text values under keys, kept in a small text file ("system/registry.txt" in the program
// directory unless a test points it elsewhere). Keys and value names compare without regard to case.
#pragma once

#include <string>

namespace platform {

// False when the key or value does not exist.
bool readRegistryValue(const char* key, const char* name, std::string& value);
// Creates the key when needed and writes the file at once; false when the file cannot be written.
bool writeRegistryValue(const char* key, const char* name, const char* value);
// The file used; an empty path goes back to the default.
void setRegistryFile(const std::string& path);

} // namespace platform

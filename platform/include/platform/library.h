// Shared libraries loaded at run time by file name, functions bound by name.
#pragma once

namespace platform {

struct Library; // opaque

// Loads the library at the path (a bare name is searched the system's way). Null on failure; the reason
// is in libraryError().
Library* openLibrary(const char* path);
void* findLibraryFunction(Library* library, const char* name);
void closeLibrary(Library* library);
const char* libraryError();

} // namespace platform

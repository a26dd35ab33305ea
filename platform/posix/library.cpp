/*
 * Loads shared libraries and finds functions in them through dlopen and dlsym, keeping the text of
 * the last failure separately for each thread.
 */
#include "platform/library.h"

#include <dlfcn.h>
#include <string>

namespace platform {
namespace {
thread_local std::string gLibraryError;
}

Library* openLibrary(const char* path) {
    if (!path || !*path) {
        gLibraryError = "no library name";
        return nullptr;
    }
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* e = dlerror();
        gLibraryError = e ? e : "cannot load library";
        return nullptr;
    }
    gLibraryError.clear();
    return static_cast<Library*>(handle);
}

void* findLibraryFunction(Library* library, const char* name) {
    if (!library || !name) return nullptr;
    // Clears an older error, so that the text read after dlsym belongs to this lookup.
    dlerror();
    void* symbol = dlsym(static_cast<void*>(library), name);
    if (!symbol) {
        const char* e = dlerror();
        gLibraryError = e ? e : "no such function";
    }
    return symbol;
}

void closeLibrary(Library* library) {
    if (library) dlclose(static_cast<void*>(library));
}

const char* libraryError() {
    // The pointer holds only until the next call on this thread that changes the text, a
    // successful openLibrary included.
    return gLibraryError.c_str();
}

} // namespace platform

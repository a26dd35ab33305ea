#include "platform/common/bound_library.h"

#include "platform/library.h"

namespace platform::detail {

std::string bindLibrary(const char* soname, std::initializer_list<BoundFunction> functions) {
    Library* library = openLibrary(soname);
    if (!library) return std::string("cannot load ") + soname + ": " + libraryError();
    for (const BoundFunction& f : functions) {
        *f.slot = findLibraryFunction(library, f.name);
        if (!*f.slot) {
            for (const BoundFunction& g : functions)
                *g.slot = nullptr;
            closeLibrary(library);
            return std::string("no ") + f.name + " in " + soname;
        }
    }
    // Held open for the run: the bound functions stay valid until the process ends.
    return {};
}

} // namespace platform::detail

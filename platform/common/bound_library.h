// A system library opened when the program first needs it rather than linked: a linked library (and every
// one it pulls in: a window system's, a sound server's) is loaded and relocated before the program's first
// line on every start, even in the runs that never open a window, a sound device or a font. The library is
// opened by the soname of the major version the build's headers describe and the functions the program
// calls are found by name into a table; when it or any of them is missing, nothing is usable and the caller
// behaves as when the service is absent (no window, no sound devices, no font).
#pragma once

#include <initializer_list>
#include <string>

namespace platform::detail {

struct BoundFunction {
    const char* name;
    void** slot;
};

// Opens `soname` and fills each slot with its function. Empty on success, else the reason.
std::string bindLibrary(const char* soname, std::initializer_list<BoundFunction> functions);

} // namespace platform::detail

// A table's member for each function of a list, typed as the header declares it...
#define MORVALE_BOUND_POINTER(name) decltype(&::name) name = nullptr;
// ...and its entry for bindLibrary, filling `table`.
#define MORVALE_BOUND_ENTRY(name) {#name, reinterpret_cast<void**>(&table.name)},

// Declares the table of a list's functions; `loaded` false (and every function null) when the library or one
// of them is missing, `error` then saying why.
#define MORVALE_BOUND_TABLE_TYPE(Type, LIST)                                                                 \
    struct Type {                                                                                            \
        LIST(MORVALE_BOUND_POINTER)                                                                          \
        bool loaded = false;                                                                                 \
        std::string error;                                                                                   \
    };

// Defines `const Type& getter()`: the table bound once (thread-safe), kept for the run.
#define MORVALE_BOUND_TABLE(Type, getter, soname, LIST)                                                      \
    const Type& getter() {                                                                                   \
        static const Type bound = [] {                                                                       \
            Type table;                                                                                      \
            table.error = ::platform::detail::bindLibrary(soname, {LIST(MORVALE_BOUND_ENTRY)});              \
            table.loaded = table.error.empty();                                                              \
            return table;                                                                                    \
        }();                                                                                                 \
        return bound;                                                                                        \
    }

// Every live actor of one class, for the hooks that drop references to freed actors. The list is never
// destroyed: actors freed while the program ends still find it.
#pragma once

#include <algorithm>
#include <vector>

template <class T> std::vector<T*>& liveActors() {
    static auto* list = new std::vector<T*>;
    return *list;
}

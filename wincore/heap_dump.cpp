#include "wincore/heap_dump.h"

void dumpHeap(const std::function<void(const char* text)>& write) {
    if (write) write("OK - end of heap\n");
}

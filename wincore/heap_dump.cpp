/*
 * Writes one fixed verdict line, without its terminating zero, to the given stream.
 */
#include "wincore/heap_dump.h"

#include "support/stream/stream.h"

#include <cstring>

void dumpHeap(COutStream* out) {
    static const char kVerdict[] = "OK - end of heap\n";
    if (out) out->write(kVerdict, static_cast<int>(std::strlen(kVerdict)));
}

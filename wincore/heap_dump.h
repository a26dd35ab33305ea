// The heap report for debugging. This platform has no heap walk, so the report is the verdict line only.
#pragma once

class COutStream;

// Writes the report to the stream; nothing for no stream.
void dumpHeap(COutStream* out);

// The HTTP response reader over arbitrary server bytes, fed in pieces, with a sink that may stop early.
#include <cstdint>
#include <cstdlib>

#include "support/socket/http.h"
#include "support/stream/stream.h"

namespace {
class CCountingSink : public COutStream {
  public:
    // Fails on the put that brings count up to limit, so a limit of 1 refuses the very first byte;
    // write() neither counts nor fails.
    int put(int) override { return ++count >= limit ? -1 : 0; }
    int write(const void*, int length) override { return length; }
    int count = 0;
    int limit = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const int piece = 1 + data[0] % 64;
    CCountingSink sink;
    // A zero byte sets a limit far above the 65536-byte input cap; 1 to 255 make the sink stop
    // early.
    sink.limit = data[1] == 0 ? 1 << 30 : data[1];
    CHttpResponseReader reader;
    int outcome = CHttpResponseReader::kMore;
    for (size_t at = 2; at < size && outcome == CHttpResponseReader::kMore;
         at += static_cast<size_t>(piece)) {
        const int count = static_cast<int>(size - at < static_cast<size_t>(piece) ? size - at : piece);
        outcome = reader.feed(data + at, count, &sink);
    }
    // Input that runs out while the reader still wants more stands for the server closing the
    // connection; a two-byte input gets here without a single feed().
    if (outcome == CHttpResponseReader::kMore) outcome = reader.closed();
    if (outcome == CHttpResponseReader::kFailed && !reader.errorText()[0]) std::abort();
    if (reader.contentLength() >= 0 && reader.bodyReceived() > reader.contentLength()) std::abort();
    return 0;
}

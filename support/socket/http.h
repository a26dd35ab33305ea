// Host lookup (blocking, and queued to a worker thread) and an HTTP/1.0 client: blocking transfers that
// report through a callback, and a transfer object advanced by polling. Nothing in the game calls these.
#pragma once

#include <cstdint>

#include "support/socket/socket.h"

class CInStream;
class COutStream;

// Zeroed before use; only 4-byte Internet addresses are taken, without duplicates.
struct SHostInfo {
    char name[128];
    int aliasCount;
    char aliases[4][128];
    int addressCount;
    IpAddr addresses[12];
};
static_assert(sizeof(SHostInfo) == 696);

// True when at least one address was found. A dotted address is taken as it stands.
bool lookupHost(const char* name, SHostInfo& info);
bool lookupAddress(const IpAddr& address, SHostInfo& info);
bool lookupLocalHost(SHostInfo& info);

// A lookup served by the worker thread. Owner's thread only; destroying it cancels it.
struct SDnsRequest {
    enum : int { kIdle = 0, kPending = 1, kDone = 2, kFailed = -1 };
    char name[256] = {};
    IpAddr address;
    SHostInfo result = {};
    int state = kIdle;
    SDnsRequest* next = nullptr;

    SDnsRequest() = default;
    ~SDnsRequest() { cancel(); }
    SDnsRequest(const SDnsRequest&) = delete;
    SDnsRequest& operator=(const SDnsRequest&) = delete;

    void lookupName(const char* hostName);
    void lookupAddress(const IpAddr& reverse);
    // The state; the result when done, a zeroed record otherwise. While pending it yields once first.
    int getResult(SHostInfo& info);
    void cancel();

  private:
    void queue();
};

// "http:" and "//" optional (any case), a host of at most 127 characters, ":port" 1..65535, the rest as
// the path ("/" when empty). False on anything else, and on a space or control character anywhere (the
// path goes verbatim into the request line).
bool parseUrl(const char* url, char* host, int* port, char* path, int pathSize);

// Reports progress (isError 0) and failures (1); answers nonzero to go on. Without one, progress goes on
// and errors stop; a transfer without one fails after 30 s without anything from the server.
using HttpCallback = int (*)(int isError, const char* message);
bool httpGet(const char* url, COutStream* sink, HttpCallback callback);
bool httpPost(const char* url, CInStream* source, COutStream* sink, HttpCallback callback);

// Reads a response as it arrives: the status line, header lines, then the body into the sink.
class CHttpResponseReader {
  public:
    enum : int { kMore = 0, kDone = 1, kFailed = -1 };
    static constexpr int kLineLimit = 2047;

    void reset();
    // Takes received bytes; kDone once the body is complete (or the sink stopped it), kFailed with the
    // error text set.
    int feed(const uint8_t* data, int count, COutStream* sink);
    // The server closed the connection: kDone in the body, else kFailed.
    int closed();
    const char* errorText() const { return error; }
    int contentLength() const { return length; }
    int bodyReceived() const { return received; }
    int stage() const { return readingStage; }

  private:
    int endLine();
    int readingStage = 0; // 0 status line, 1 header lines, 2 body
    char line[kLineLimit + 1] = {};
    int lineLength = 0;
    bool lineTooLong = false;
    int length = -1;
    int received = 0;
    char error[768] = {};
};

// A polled transfer. States: 0 idle, 1 looking up, 2 connecting, 3 uploading, 4 receiving, 5 done;
// negative on failure (-1 bad URL, -2 lookup, -3 connect, -4 request, -5 receive).
class CHttpTransfer {
  public:
    CHttpTransfer() = default;
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // Starts a GET, or with a source a POST of its bytes from its current position.
    void start(const char* url, COutStream* sink);
    void start(const char* url, CInStream* source, COutStream* sink);
    // Advances without waiting; the status text goes to `status` (at least 768 bytes) when given.
    int poll(char* status);
    int state() const { return transferState; }

  private:
    void fail(int newState, const char* text);
    bool sendRequest();
    char urlText[512] = {};
    char host[256] = {};
    char path[256] = {};
    SockAddr server;
    int toUpload = 0;
    CInStream* source = nullptr;
    COutStream* sink = nullptr;
    int transferState = 0;
    char statusText[768] = {};
    CHttpResponseReader reader;
    Socket socket;
    SDnsRequest dns;
};

/*
 * Fetches and posts documents over HTTP/1.0 in two ways: blockingTransfer runs a whole exchange in
 * one call, while CHttpTransfer moves a state machine forward each time poll is called. Both take
 * the address apart with parseUrl and pass received bytes to a CHttpResponseReader, which checks
 * the status and headers and writes the body to the sink. The blocking way resolves the host on
 * the calling thread; the polled way uses an SDnsRequest, served by one worker thread from a
 * linked queue. The queue, the worker's state and the results are shared under gDnsMutex. Starting
 * a transfer or lookup again first cancels the pending one.
 */
#include "support/socket/http.h"

#include "core/base/fatal.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/system.h"
#include "platform/threads.h"
#include "support/stream/stream.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// A blocking transfer without a callback gives up after this long without anything from the server.
constexpr uint32_t kSilenceLimitMs = 30000;
// Receive calls one poll of a transfer makes at most, so a fast server cannot hold the caller.
constexpr int kReceiveRounds = 64;

void copyText(char* destination, int size, const char* text) {
    std::snprintf(destination, static_cast<size_t>(size), "%s", text);
}

// Copies a lookup into the fixed arrays, at most 4 aliases and 12 addresses, in the order found.
// Repeats are dropped before they take a place, so they cannot crowd out later distinct entries.
void fillInfo(const platform::HostLookup& found, SHostInfo& info) {
    info = SHostInfo{};
    copyText(info.name, sizeof info.name, found.name.c_str());
    for (const std::string& alias : found.aliases) {
        if (info.aliasCount == 4) break;
        bool repeated = alias == info.name;
        for (int i = 0; i < info.aliasCount; ++i)
            repeated = repeated || alias == info.aliases[i];
        if (!repeated) copyText(info.aliases[info.aliasCount++], 128, alias.c_str());
    }
    for (uint32_t address : found.addresses) {
        if (info.addressCount == 12) break;
        IpAddr ip;
        ip.fromNetwork(address);
        bool repeated = false;
        for (int i = 0; i < info.addressCount; ++i)
            repeated = repeated || info.addresses[i] == ip;
        if (!repeated) info.addresses[info.addressCount++] = ip;
    }
}

// The worker's shared state, all under gDnsMutex.
platform::Mutex* gDnsMutex = nullptr;
// Requests are linked through their own next field, so a queued one must stay alive until it is
// answered or cancelled.
SDnsRequest* gDnsQueue = nullptr;
// The request whose lookup is under way. It also stays in the queue until the answer is stored;
// cancel clears this pointer to make the worker drop its answer.
SDnsRequest* gDnsServing = nullptr;
int gDnsWorkerState = 0; // 0 none, 1 starting, 2 running, -1 finished
platform::Thread* gDnsThread = nullptr;

// Needs gDnsMutex held. A request that is not in the queue is left as it is apart from its next
// pointer, so cancel can call this at any time.
void unlinkRequest(SDnsRequest* request) {
    for (SDnsRequest** link = &gDnsQueue; *link; link = &(*link)->next)
        if (*link == request) {
            *link = request->next;
            break;
        }
    request->next = nullptr;
}

// Serves the queue from its head until it is empty, then ends; the next queue call starts a new
// thread. The lock is released during the lookup itself, so callers can queue, cancel and ask for
// results meanwhile.
void dnsWorker(void*) {
    platform::lockMutex(gDnsMutex);
    gDnsWorkerState = 2;
    platform::unlockMutex(gDnsMutex);
    while (true) {
        if (!platform::lockMutexTimeout(gDnsMutex, 50)) {
            platform::sleepMilliseconds(0);
            continue;
        }
        SDnsRequest* request = gDnsQueue;
        if (!request) {
            // Set under the same lock that found the queue empty. A request added later therefore
            // sees -1 and starts a new worker, and none is left waiting with nobody to serve it.
            gDnsWorkerState = -1;
            platform::unlockMutex(gDnsMutex);
            return;
        }
        gDnsServing = request;
        // The name and address are copied while the lock is held, because the request may be
        // cancelled or reused for another host once it is released.
        char name[256];
        std::memcpy(name, request->name, sizeof name);
        const IpAddr address = request->address;
        platform::unlockMutex(gDnsMutex);

        SHostInfo info{};
        bool found;
        // An empty name marks a reverse lookup, as lookupAddress sets it.
        if (name[0]) {
            char line[400];
            std::snprintf(line, sizeof line, "DNS: %s", name);
            platform::debugOutput(line);
            found = lookupHost(name, info);
            // 16 bytes hold the longest dotted address, 15 characters and the terminator. A
            // successful lookupHost has at least one address, so the first entry is valid.
            char first[16] = "(FAILED)";
            if (found) info.addresses[0].toString(first);
            std::snprintf(line, sizeof line, "DNS: %s  ->  %s", name, first);
            platform::debugOutput(line);
        } else {
            found = lookupAddress(address, info);
        }

        platform::lockMutex(gDnsMutex);
        // If the request was cancelled during the lookup, this no longer matches and the answer is
        // discarded. If it was also queued again, it is still in the list and gets served afresh.
        if (gDnsServing == request) {
            request->result = info;
            request->state = found ? SDnsRequest::kDone : SDnsRequest::kFailed;
            unlinkRequest(request);
            gDnsServing = nullptr;
        }
        platform::unlockMutex(gDnsMutex);
    }
}

// Waits until the socket is writable (true) or failed, asking the callback in between.
class CBlockingWait {
  public:
    explicit CBlockingWait(HttpCallback callback) : callback(callback) { heard(); }
    void heard() { lastHeard = platform::millisecondClock(); }
    // One pause between polls; false when the transfer must stop.
    bool pause() {
        if (callback) {
            if (!callback(0, "")) return false;
        } else if (platform::millisecondClock() - lastHeard >= kSilenceLimitMs) {
            return false;
        }
        platform::sleepMilliseconds(1);
        return true;
    }
    // Progress: false when the callback asks to stop. An error always ends the transfer (false); the
    // callback hears why.
    bool progress(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const bool goOn = report(0, format, args);
        va_end(args);
        return goOn;
    }
    bool error(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        report(1, format, args);
        va_end(args);
        return false;
    }

  private:
    // Longer text is cut to 767 characters. With no callback the transfer goes on.
    bool report(int isError, const char* format, va_list args) __attribute__((format(printf, 3, 0))) {
        char text[768];
        std::vsnprintf(text, sizeof text, format, args);
        return !callback || callback(isError, text) != 0;
    }

    HttpCallback callback;
    uint32_t lastHeard = 0;
};

// Sends the whole block however the socket splits it: with 512 bytes to go and 200 accepted, the
// next round offers the remaining 312. Each accepted part restarts the silence limit.
bool sendAll(Socket& socket, const void* data, int length, CBlockingWait& wait) {
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const int ready = socket.poll();
        if (ready & platform::kSocketError) return false;
        if (ready & platform::kSocketWritable) {
            const int sent = socket.send(bytes, length);
            if (sent < 0) return false;
            bytes += sent;
            length -= sent;
            wait.heard();
        } else if (!wait.pause()) {
            return false;
        }
    }
    return true;
}

// The bytes from the current position to the end, with the position restored: at 100 in a 612-byte
// stream the answer is 512. The stream must be seekable, since the size goes into the request
// header before the body; -1 means it could not be measured.
int sourceRemaining(CInStream* source) {
    const int start = source->tell();
    if (start < 0 || !source->seek(0, 2)) return -1;
    const int end = source->tell();
    if (!source->seek(start, 0) || end < start) return -1;
    return end - start;
}

// A null source makes this a GET, any other a POST of the rest of that stream. Returns true only
// when the reader reports the response done; bytes already written to the sink stay there after a
// failure.
bool blockingTransfer(const char* url, CInStream* source, COutStream* sink, HttpCallback callback) {
    CBlockingWait wait(callback);
    char host[128], path[256];
    int port = 80;
    if (!parseUrl(url, host, &port, path, sizeof path)) return wait.error("Invalid web address");
    if (!wait.progress("Looking up %s", host)) return false;
    SHostInfo info;
    if (!lookupHost(host, info)) return wait.error("Can't find %s.  (DNS error)", host);
    SockAddr server;
    server.set(info.addresses[0], port);
    char serverText[24];
    server.toString(serverText);
    if (!wait.progress("Connecting to site %s", serverText)) return false;
    Socket socket;
    if (!socket.openTCP() || !socket.setBlocking(false) || !socket.bind(0) || !socket.connect(server))
        return wait.error("Error connecting to %s", serverText);
    // The socket does not block, so connect only starts the connection; becoming writable shows
    // that it is made.
    for (;;) {
        const int ready = socket.poll();
        if (ready & platform::kSocketError) return wait.error("Error connecting to %s", serverText);
        if (ready & platform::kSocketWritable) break;
        if (!wait.pause()) return false;
    }
    if (!wait.progress("Connected to %s OK.", serverText)) return false;
    if (!wait.progress("Requesting document")) return false;
    char request[700];
    int length;
    if (!source) {
        length =
            std::snprintf(request, sizeof request,
                          "GET %s HTTP/1.0\r\nHost: %s:%d\r\nConnection: close\r\n\r\n", path, host, port);
        if (!sendAll(socket, request, length, wait)) return wait.error("Error communicating with server");
    } else {
        const int bodySize = sourceRemaining(source);
        if (bodySize < 0) return wait.error("Internal I/O error");
        length = std::snprintf(request, sizeof request,
                               "POST %s HTTP/1.0\r\nHost: %s:%d\r\nContent-length: %d\r\n\r\n", path, host,
                               port, bodySize);
        if (!sendAll(socket, request, length, wait)) return wait.error("Error communicating with server");
        char chunk[512];
        for (int left = bodySize; left > 0;) {
            const int wanted = left < 512 ? left : 512;
            if (source->read(chunk, wanted) != wanted) return wait.error("Internal I/O error");
            if (!sendAll(socket, chunk, wanted, wait)) return wait.error("Error communicating with server");
            left -= wanted;
        }
    }
    if (!wait.progress(source ? "Receiving server response" : "Receiving document")) return false;
    CHttpResponseReader reader;
    // Restarts the silence limit, so the server gets the full time to begin its answer.
    wait.heard();
    for (;;) {
        uint8_t buffer[512];
        // A positive result is a byte count, 0 means nothing has arrived yet, -1 is an error and
        // -2 means the server closed the connection.
        const int received = socket.receive(buffer, sizeof buffer);
        int outcome = CHttpResponseReader::kMore;
        if (received == 0) {
            if (!wait.pause()) return wait.error("Error communicating with server");
            continue;
        }
        if (received == -1) return wait.error("Error communicating with server");
        wait.heard();
        outcome = received == -2 ? reader.closed() : reader.feed(buffer, received, sink);
        // The text can hold the server's own words, so it goes through %s and not as the format,
        // where a percent sign would be interpreted.
        if (outcome == CHttpResponseReader::kFailed) return wait.error("%s", reader.errorText());
        if (outcome == CHttpResponseReader::kDone) return true;
    }
}

} // namespace

// A dotted address is answered directly, without asking the resolver. True guarantees at least one
// address, which callers rely on when they read addresses[0].
bool lookupHost(const char* name, SHostInfo& info) {
    info = SHostInfo{};
    IpAddr dotted;
    if (dotted.parse(name)) {
        copyText(info.name, sizeof info.name, name);
        info.addresses[0] = dotted;
        info.addressCount = 1;
        return true;
    }
    platform::HostLookup found;
    if (!platform::lookupHostByName(name, found)) return false;
    fillInfo(found, info);
    return info.addressCount > 0;
}

bool lookupAddress(const IpAddr& address, SHostInfo& info) {
    info = SHostInfo{};
    platform::HostLookup found;
    if (!platform::lookupHostByAddress(address.toNetwork(), found)) return false;
    fillInfo(found, info);
    return info.addressCount > 0;
}

bool lookupLocalHost(SHostInfo& info) {
    char name[256];
    if (!getHostName(name, sizeof name)) {
        info = SHostInfo{};
        return false;
    }
    return lookupHost(name, info);
}

// Cancelling first takes the request off the queue, so the worker cannot be copying the name while
// it is overwritten.
void SDnsRequest::lookupName(const char* hostName) {
    cancel();
    copyText(name, sizeof name, hostName);
    queue();
}

void SDnsRequest::lookupAddress(const IpAddr& reverse) {
    cancel();
    name[0] = 0;
    address = reverse;
    queue();
}

// Appends this request and makes sure a worker is running. The request must not be in the queue
// already, because its next pointer is cleared here; both callers cancel first.
void SDnsRequest::queue() {
    if (!gDnsMutex) {
        gDnsMutex = platform::createMutex();
        if (!gDnsMutex) FATAL("Can't create mutex");
    }
    platform::lockMutex(gDnsMutex);
    result = SHostInfo{};
    state = kPending;
    next = nullptr;
    SDnsRequest** link = &gDnsQueue;
    while (*link)
        link = &(*link)->next;
    *link = this;
    const bool startWorker = gDnsWorkerState <= 0;
    if (startWorker) {
        // Joining with the mutex held cannot deadlock: a worker that set -1 has already made its
        // last use of the lock.
        if (gDnsThread) platform::joinThread(gDnsThread); // it has finished
        gDnsWorkerState = 1;
        gDnsThread = platform::createThread(dnsWorker, nullptr);
    }
    platform::unlockMutex(gDnsMutex);
    if (!startWorker) return;
    // Waits until the new worker has left the starting state. It needs the mutex for that, so the
    // lock is taken and released on every turn.
    for (;;) {
        platform::lockMutex(gDnsMutex);
        const bool starting = gDnsWorkerState == 1;
        platform::unlockMutex(gDnsMutex);
        if (!starting) break;
        platform::sleepMilliseconds(0);
    }
}

// Returns the state without waiting for the lookup; info is filled only for kDone and cleared
// otherwise. A pending request yields the processor once before the state is read again, which
// gives the worker a chance to finish.
int SDnsRequest::getResult(SHostInfo& info) {
    if (!gDnsMutex) {
        info = SHostInfo{};
        return state;
    }
    platform::lockMutex(gDnsMutex);
    const bool pending = state == kPending;
    platform::unlockMutex(gDnsMutex);
    if (pending) platform::sleepMilliseconds(0);
    platform::lockMutex(gDnsMutex);
    const int now = state;
    info = now == kDone ? result : SHostInfo{};
    platform::unlockMutex(gDnsMutex);
    return now;
}

// Does not interrupt a lookup already under way; clearing gDnsServing makes the worker throw its
// answer away. Harmless on a request that was never queued.
void SDnsRequest::cancel() {
    if (gDnsMutex) {
        platform::lockMutex(gDnsMutex);
        unlinkRequest(this);
        if (gDnsServing == this) gDnsServing = nullptr;
        state = kIdle;
        platform::unlockMutex(gDnsMutex);
    }
    state = kIdle;
}

// The scheme, the slashes, the port and the path are all optional: "host:8080/a" gives "host",
// 8080 and "/a", while "host" alone gives port 80 and "/". The host buffer must hold 128 bytes,
// and pathSize includes the terminator. The outputs may be partly written when this returns false.
bool parseUrl(const char* url, char* host, int* port, char* path, int pathSize) {
    if (!url) return false;
    // Host and path go into the request text unchanged, so a space or line break in them would
    // split the request line or add a header.
    for (const char* c = url; *c; ++c)
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F) return false;
    const char* p = url;
    if (strncasecmp(p, "http:", 5) == 0) p += 5;
    if (p[0] == '/' && p[1] == '/') p += 2;
    const size_t hostLength = std::strcspn(p, ":/");
    if (hostLength == 0 || hostLength > 127) return false;
    std::memcpy(host, p, hostLength);
    host[hostLength] = 0;
    p += hostLength;
    *port = 80;
    if (*p == ':') {
        int number = 0, used = 0;
        if (std::sscanf(p + 1, "%d%n", &number, &used) != 1 || number < 1 || number > 65535) return false;
        *port = number;
        // Skips the colon and the characters the number took: for ":8080/a" used is 4, so p moves
        // by 5 to "/a".
        p += 1 + used;
    }
    if (!*p) p = "/";
    if (static_cast<int>(std::strlen(p)) >= pathSize) return false;
    std::strcpy(path, p);
    return true;
}

bool httpGet(const char* url, COutStream* sink, HttpCallback callback) {
    return blockingTransfer(url, nullptr, sink, callback);
}

bool httpPost(const char* url, CInStream* source, COutStream* sink, HttpCallback callback) {
    return source && blockingTransfer(url, source, sink, callback);
}

void CHttpResponseReader::reset() {
    *this = CHttpResponseReader{};
}

// Input may be cut anywhere, since the partial line, the stage and the counts live in the object
// between calls. Stage 0 expects the status line, 1 the headers, and 2 passes body bytes on
// unchanged. Without a sink the body is only counted.
int CHttpResponseReader::feed(const uint8_t* data, int count, COutStream* sink) {
    for (int i = 0; i < count; ++i) {
        const uint8_t byte = data[i];
        if (readingStage == 2) {
            // A sink that refuses a byte ends the transfer as done, not as failed.
            if (sink && sink->put(byte) < 0) return kDone;
            ++received;
            // A known length ends the body without waiting for the server to close. A negative
            // length means none was given.
            if (length >= 0 && received >= length) return kDone;
            continue;
        }
        // Dropped in the status line and headers only, so lines may end in CR LF or a bare LF.
        if (byte == '\r') continue;
        if (byte == '\n') {
            const int outcome = endLine();
            if (outcome != kMore) return outcome;
            continue;
        }
        if (lineLength < kLineLimit)
            line[lineLength++] = std::isspace(byte) ? ' ' : static_cast<char>(byte);
        else
            lineTooLong = true;
    }
    return kMore;
}

// Handles one complete line and empties the buffer for the next. A line that passed kLineLimit
// fails here, at its end, whatever it held.
int CHttpResponseReader::endLine() {
    line[lineLength] = 0;
    const int lineLengthRead = lineLength;
    lineLength = 0;
    if (lineTooLong) {
        copyText(error, sizeof error, "Invalid HTTP header returned by server");
        return kFailed;
    }
    if (readingStage == 0) {
        int code = 0;
        char reason[256] = "Unknown error";
        // Skips the protocol name up to the space, then reads the code and the reason: "HTTP/1.0
        // 404 Not Found" gives 404 and "Not Found". One converted field is enough, and a missing
        // reason keeps "Unknown error".
        if (std::sscanf(line, "%*[^ ]%d %255[^\n]", &code, reason) < 1) {
            copyText(error, sizeof error, "Invalid HTTP header returned by server");
            return kFailed;
        }
        if (code >= 400) {
            std::snprintf(error, sizeof error, "%d: %s", code, reason);
            return kFailed;
        }
        // Redirects are not followed: a 302 with the reason "Found" fails with "Not implemented:
        // 302: Found".
        if (code >= 300) {
            std::snprintf(error, sizeof error, "Not implemented: %d: %s", code, reason);
            return kFailed;
        }
        readingStage = 1;
        return kMore;
    }
    // The blank line ends the headers. With a stated length of 0 no body byte will come to trigger
    // the check in feed, so the response is done here.
    if (lineLengthRead == 0) {
        readingStage = 2;
        return length == 0 ? kDone : kMore;
    }
    static const char kLengthKey[] = "Content-length:";
    if (strncasecmp(line, kLengthKey, sizeof kLengthKey - 1) == 0) {
        const char* value = line + sizeof kLengthKey - 1;
        while (*value == ' ')
            ++value;
        char* end = nullptr;
        const long parsed = std::strtol(value, &end, 10);
        while (end && *end == ' ')
            ++end;
        // The value must be a number from 0 to 0x7FFFFFFF with nothing but spaces after it: "12 "
        // is accepted, "12x", "-1" and an empty value fail.
        if (end == value || !end || *end || parsed < 0 || parsed > 0x7FFFFFFF) {
            copyText(error, sizeof error, "Invalid HTTP header returned by server");
            return kFailed;
        }
        length = static_cast<int>(parsed);
    }
    return kMore;
}

// A response without a length has its end marked by the close. Before the blank line, a close is a
// failure.
int CHttpResponseReader::closed() {
    if (readingStage == 2) return kDone;
    copyText(error, sizeof error, "Error communicating with server");
    return kFailed;
}

void CHttpTransfer::start(const char* url, COutStream* output) {
    start(url, nullptr, output);
}

// Drops any transfer in progress before setting up the new one. Only the pointers to input and
// output are kept, so both streams must outlive the transfer. A bad address is not returned to the
// caller but shows as state -1 at the next poll.
void CHttpTransfer::start(const char* url, CInStream* input, COutStream* output) {
    socket.close();
    dns.cancel();
    reader.reset();
    source = input;
    sink = output;
    toUpload = 0;
    copyText(urlText, sizeof urlText, url ? url : "");
    int port = 80;
    if (!url || !parseUrl(url, host, &port, path, sizeof path)) {
        char text[768];
        std::snprintf(text, sizeof text, "Invalid URL: %s", urlText);
        fail(-1, text);
        return;
    }
    server.port = static_cast<uint16_t>(port);
    transferState = 1;
    dns.lookupName(host);
}

// Negative states are final until the next start: -1 bad address, -2 lookup, -3 connection, -4
// sending, -5 receiving. The text is kept so that later polls report it again.
void CHttpTransfer::fail(int newState, const char* text) {
    copyText(statusText, sizeof statusText, text);
    transferState = newState;
    socket.close();
}

bool CHttpTransfer::sendRequest() {
    char request[700];
    int length;
    if (source) {
        // Measured from the stream's current position and kept, because state 3 counts it down as
        // the body goes out.
        toUpload = sourceRemaining(source);
        if (toUpload < 0) return false;
        length = std::snprintf(request, sizeof request,
                               "POST %s HTTP/1.0\r\nHost: %s:%d\r\nContent-length: %d\r\n\r\n", path, host,
                               server.port, toUpload);
    } else {
        length = std::snprintf(request, sizeof request,
                               "GET %s HTTP/1.0\r\nHost: %s:%d\r\nConnection: close\r\n\r\n", path, host,
                               server.port);
    }
    // A fresh connection takes a request of this size whole.
    return socket.send(request, length) == length;
}

// Runs the step of the current state and returns the state that results, so the caller repeats it
// until it gets 5 or a negative value. One call handles one state: a finished lookup starts the
// connection, but the next poll checks it. A status buffer, when given, must hold 768 bytes.
int CHttpTransfer::poll(char* status) {
    char text[768];
    switch (transferState) {
    case 1: {
        SHostInfo info;
        const int lookup = dns.getResult(info);
        if (lookup == SDnsRequest::kFailed || (lookup == SDnsRequest::kDone && info.addressCount == 0)) {
            std::snprintf(text, sizeof text, "DNS error resolving %s", host);
            fail(-2, text);
        } else if (lookup == SDnsRequest::kDone) {
            copyText(host, sizeof host, info.name);
            server.addr = info.addresses[0];
            if (!socket.openTCP() || !socket.setBlocking(false) || !socket.bind(0) ||
                !socket.connect(server)) {
                std::snprintf(text, sizeof text, "Error connecting socket to %s", host);
                fail(-3, text);
            } else {
                transferState = 2;
            }
        }
        break;
    }
    // Neither flag set means the connection is still being made, and the state stays for the next
    // poll.
    case 2: {
        const int ready = socket.poll();
        if (ready & platform::kSocketError) {
            std::snprintf(text, sizeof text, "Error contacting %s", host);
            fail(-3, text);
        } else if (ready & platform::kSocketWritable) {
            if (!sendRequest()) {
                std::snprintf(text, sizeof text, "Error requesting %s", path);
                fail(-4, text);
            } else {
                transferState = source ? 3 : 4;
            }
        }
        break;
    }
    case 3: {
        // Sends for as long as the socket accepts data and leaves the rest to the next poll. An
        // empty body skips the loop and moves on to state 4 at once.
        while (toUpload > 0 && (socket.poll() & platform::kSocketWritable)) {
            char chunk[512];
            const int wanted = toUpload < 512 ? toUpload : 512;
            const int sent = source->read(chunk, wanted) == wanted ? socket.send(chunk, wanted) : -1;
            if (sent < 0) {
                std::snprintf(text, sizeof text, "Error requesting %s", host);
                fail(-4, text);
                break;
            }
            // Steps back over the part the socket did not take, so that it is read again: 200 sent
            // of 512 moves the source by -312, and toUpload falls by 200.
            if (sent < wanted) source->seek(sent - wanted, 1);
            toUpload -= sent;
        }
        if (transferState == 3 && toUpload == 0) transferState = 4;
        break;
    }
    case 4:
        // At most 64 * 512 = 32768 bytes per poll. The state is tested too, because both failure
        // and completion leave state 4 inside the loop.
        for (int round = 0; round < kReceiveRounds && transferState == 4; ++round) {
            uint8_t buffer[512];
            const int received = socket.receive(buffer, sizeof buffer);
            if (received == 0) break;
            if (received == -1) {
                std::snprintf(text, sizeof text, "Error receiving %s from %s", path, host);
                fail(-5, text);
                break;
            }
            const int outcome = received == -2 ? reader.closed() : reader.feed(buffer, received, sink);
            if (outcome == CHttpResponseReader::kFailed) {
                fail(-5, reader.errorText());
            } else if (outcome == CHttpResponseReader::kDone) {
                socket.close();
                transferState = 5;
            }
        }
        break;
    default:
        break;
    }
    if (status) {
        char serverText[24];
        switch (transferState) {
        case 0:
            status[0] = 0;
            break;
        case 1:
            std::snprintf(status, 768, "Looking up %s...", host);
            break;
        case 2:
            server.toString(serverText);
            std::snprintf(status, 768, "Contacting %s...", serverText);
            break;
        case 3:
            std::snprintf(status, 768, "Requesting %s...", path);
            break;
        case 4: {
            const int length = reader.contentLength();
            // Widened to 64 bits because the count times 100 would overflow an int beyond about 21
            // million bytes. 1500 of 6000 bytes gives 25; an unknown or zero length gives 0, which
            // shows the text without a percentage.
            const int percent =
                length > 0 ? static_cast<int>(static_cast<int64_t>(reader.bodyReceived()) * 100 / length) : 0;
            if (percent >= 1 && percent <= 99)
                std::snprintf(status, 768, "Received %d%% of %s... ", percent, path);
            else
                std::snprintf(status, 768, "Receiving %s...", path);
            break;
        }
        case 5:
            copyText(status, 768, "Done");
            break;
        default:
            copyText(status, 768, statusText);
            break;
        }
    }
    return transferState;
}

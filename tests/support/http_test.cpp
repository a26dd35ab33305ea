/*
 * Checks URL parsing, host lookup and an HTTP client that has a one-call form and a polled form.
 * The transfer tests start a Python server as a child process, read its port from its output and
 * build their URLs from that port. Received bodies collect in a CStringSink and are compared with
 * the expected bytes. One-call transfers report through the shared gReports list, which must be
 * cleared before a call if lastError() is to speak for that call alone; polled ones are driven to
 * their end by runTransfer, which collects the status texts.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/socket/http.h"
#include "support/stream/stream.h"
#include "tests/fixtures/temp_tree.h"

namespace {

// A python3 server started for the test; its first output line is "<port>" or http.server's banner.
class ServerProcess {
  public:
    // Returns once the child has printed a line or closed its output, so a test can connect right
    // away. After a failed pipe, fork, chdir or exec the port stays 0, which the tests assert
    // against.
    ServerProcess(const std::vector<std::string>& arguments, const std::string& directory) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            // _exit skips the exit handlers and stdio buffers that the child copied from the test
            // process.
            if (chdir(directory.c_str()) != 0) _exit(127);
            // The pointers refer to the strings in arguments, which outlive the exec; execvp needs
            // the closing null.
            std::vector<char*> argv;
            for (const std::string& a : arguments)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        // With the parent's write end still open, fgets would wait forever on a child that died
        // before printing.
        close(out[1]);
        FILE* stream = fdopen(out[0], "r");
        char line[256] = {};
        if (stream && fgets(line, sizeof line, stream)) {
            const char* portText = std::strstr(line, "port ");
            port = portText ? std::atoi(portText + 5) : std::atoi(line);
        }
        if (stream) fclose(stream);
    }
    ~ServerProcess() {
        // A failed start leaves pid at -1, and kill(-1, ...) would signal every process the user
        // may signal.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    pid_t pid = -1;
    int port = 0;
};

// Appends whatever arrives, so the text is the same however the client cuts up the body.
class CStringSink : public COutStream {
  public:
    int put(int byte) override {
        text.push_back(static_cast<char>(byte));
        return 0;
    }
    int write(const void* buffer, int count) override {
        text.append(static_cast<const char*>(buffer), static_cast<size_t>(count));
        return 0;
    }
    std::string text;
};

// Error flag and text of each non-empty report, oldest first.
std::vector<std::pair<int, std::string>> gReports;
int recordReport(int isError, const char* message) {
    if (message[0]) gReports.emplace_back(isError, message);
    return 1;
}

// Searches from the newest report back and skips those not flagged as errors. Without an error it
// gives "", which the successful table rows expect.
std::string lastError() {
    for (auto it = gReports.rbegin(); it != gReports.rend(); ++it)
        if (it->first) return it->second;
    return "";
}

// Polls a transfer until it ends; a bounded number of polls, never a timed wait.
int runTransfer(CHttpTransfer& transfer, std::vector<std::string>& texts) {
    char status[768];
    for (int round = 0; round < 50000000; ++round) {
        // States 1 to 4 mean still running, 5 is success, and 0 or less ends the transfer too.
        // Running out of rounds gives 99, which no test expects.
        const int state = transfer.poll(status);
        if (texts.empty() || texts.back() != status) texts.push_back(status);
        if (state <= 0 || state == 5) return state;
    }
    return 99;
}

// The i / 256 term shifts each 256-byte row by one: byte 0 is 0 and byte 256 is 1. The pattern
// thus repeats only after 65536 bytes, and a lost or doubled block shows up.
std::string sampleFile() {
    std::string bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.push_back(static_cast<char>((i * 7 + i / 256) & 0xFF));
    return bytes;
}

} // namespace

TEST(ParseUrl, Table) {
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        int port;
        const char* path;
    };
    // A missing port means 80 and a missing path means "/". Port 65536 is one past the largest
    // 16-bit value. Spaces and line breaks are refused because they would end the request target
    // or the header line early.
    const Case cases[] = {
        {"http://example.org/a/b?c=1", true, "example.org", 80, "/a/b?c=1"},
        {"HTTP://host:8080", true, "host", 8080, "/"},
        {"//host/x", true, "host", 80, "/x"},
        {"host", true, "host", 80, "/"},
        {"host:0/x", false, "", 0, ""},
        {"host:65536/x", false, "", 0, ""},
        {"host:port/x", false, "", 0, ""},
        {"http:///x", false, "", 0, ""},
        {"host/a b", false, "", 0, ""},
        {"host/a\r\nX-Injected: 1", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        char host[128] = {}, path[256] = {};
        int port = 0;
        ASSERT_EQ(parseUrl(c.url, host, &port, path, sizeof path), c.ok) << c.url;
        if (!c.ok) continue;
        EXPECT_STREQ(host, c.host) << c.url;
        EXPECT_EQ(port, c.port) << c.url;
        EXPECT_STREQ(path, c.path) << c.url;
    }
    char host[128], path[256];
    int port;
    // 128 characters and the terminator need 129 bytes, one more than host holds.
    EXPECT_FALSE(parseUrl(("http://" + std::string(128, 'h') + "/").c_str(), host, &port, path, sizeof path));
}

TEST(HostLookup, DottedAndLocalhost) {
    SHostInfo info;
    ASSERT_TRUE(lookupHost("10.2.3.4", info));
    EXPECT_STREQ(info.name, "10.2.3.4");
    ASSERT_EQ(info.addressCount, 1);
    EXPECT_EQ(info.addresses[0].toHost(), 0x0A020304u);
    ASSERT_TRUE(lookupHost("localhost", info));
    ASSERT_GE(info.addressCount, 1);
    EXPECT_EQ(info.addresses[0].toHost(), 0x7F000001u);

    SDnsRequest request;
    request.lookupName("localhost");
    int state = SDnsRequest::kPending;
    for (int round = 0; round < 10000000 && state == SDnsRequest::kPending; ++round)
        state = request.getResult(info);
    ASSERT_EQ(state, SDnsRequest::kDone);
    EXPECT_EQ(info.addresses[0].toHost(), 0x7F000001u);
}

TEST(HttpClient, FileFromStandardServerBothForms) {
    CTempTree tree(false);
    const std::string bytes = sampleFile();
    tree.write("sample.bin", bytes);
    // Port 0 lets the system choose a free port, which the banner then reveals. The -u switch
    // stops Python from holding that line back in its pipe buffer.
    ServerProcess server({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"}, tree.root());
    ASSERT_GT(server.port, 0);

    CStringSink sink;
    gReports.clear();
    ASSERT_TRUE(httpGet(server.url("/sample.bin").c_str(), &sink, recordReport));
    EXPECT_TRUE(sink.text == bytes);
    // Asserted, not just expected, because the next lines index the list.
    ASSERT_GE(gReports.size(), 5u);
    EXPECT_EQ(gReports[0].second, "Looking up 127.0.0.1");
    EXPECT_EQ(gReports[1].second, "Connecting to site 127.0.0.1:" + std::to_string(server.port));

    gReports.clear();
    CStringSink missing;
    EXPECT_FALSE(httpGet(server.url("/missing").c_str(), &missing, recordReport));
    EXPECT_EQ(lastError(), "404: File not found");

    CStringSink polled;
    CHttpTransfer transfer;
    transfer.start(server.url("/sample.bin").c_str(), &polled);
    std::vector<std::string> texts;
    ASSERT_EQ(runTransfer(transfer, texts), 5);
    EXPECT_TRUE(polled.text == bytes);
    // The worker may answer before the first poll returns.
    const std::string contacting = "Contacting 127.0.0.1:" + std::to_string(server.port) + "...";
    EXPECT_TRUE(texts.front() == "Looking up 127.0.0.1..." || texts.front() == contacting) << texts.front();
    EXPECT_EQ(texts.back(), "Done");
    bool sawPercent = false;
    for (const std::string& t : texts)
        sawPercent = sawPercent || t.find("% of /sample.bin... ") != std::string::npos;
    EXPECT_TRUE(sawPercent);
}

TEST(HttpClient, ResponsesFromScriptedServer) {
    ServerProcess server(
        {"python3", "-u", std::string(MORVALE_SOURCE_DIR) + "/tests/support/http_test_server.py"}, "/");
    ASSERT_GT(server.port, 0);
    struct Case {
        const char* path;
        bool ok;
        const char* body;
        const char* error;
    };
    // Each row runs through both client forms. The failing rows expect an empty body, so an error
    // page must not reach the sink.
    const Case cases[] = {
        {"/closed", true, "body ended by close", ""},
        {"/trickle", true, "0123456789", ""},
        {"/moved", false, "", "Not implemented: 301: Moved Permanently"},
        {"/garbled", false, "", "Invalid HTTP header returned by server"},
        {"/longheader", false, "", "Invalid HTTP header returned by server"},
        {"/badlength", false, "", "Invalid HTTP header returned by server"},
        {"/other", false, "", "404: Not here"},
    };
    for (const Case& c : cases) {
        gReports.clear();
        CStringSink sink;
        EXPECT_EQ(httpGet(server.url(c.path).c_str(), &sink, recordReport), c.ok) << c.path;
        EXPECT_EQ(sink.text, c.body) << c.path;
        EXPECT_EQ(lastError(), c.error) << c.path;

        CStringSink polled;
        CHttpTransfer transfer;
        transfer.start(server.url(c.path).c_str(), &polled);
        std::vector<std::string> texts;
        // A failure after the transfer has started ends in -5, unlike the -1 of a URL that is
        // refused.
        EXPECT_EQ(runTransfer(transfer, texts), c.ok ? 5 : -5) << c.path;
        EXPECT_EQ(polled.text, c.body) << c.path;
        if (!c.ok) EXPECT_EQ(texts.back(), c.error) << c.path;
    }

    // POST: the body goes up whole and comes back, in both forms; a GET sends exactly its request line and
    // two headers.
    const std::string body = sampleFile().substr(0, 3000);
    CInStreamMemory source(body.data(), static_cast<int>(body.size()));
    CStringSink echoed;
    ASSERT_TRUE(httpPost(server.url("/echo").c_str(), &source, &echoed, nullptr));
    EXPECT_TRUE(echoed.text == body);
    // The second post needs its own stream, as the first one has been read to its end.
    CInStreamMemory again(body.data(), static_cast<int>(body.size()));
    CStringSink polledEcho;
    CHttpTransfer post;
    post.start(server.url("/echo").c_str(), &again, &polledEcho);
    std::vector<std::string> texts;
    ASSERT_EQ(runTransfer(post, texts), 5);
    EXPECT_TRUE(polledEcho.text == body);

    CStringSink request;
    ASSERT_TRUE(httpGet(server.url("/request").c_str(), &request, nullptr));
    EXPECT_EQ(request.text, "GET /request HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port) +
                                "\r\nConnection: close\r\n\r\n");
}

TEST(HttpClient, UnsendableUrlsAreRefused) {
    gReports.clear();
    CStringSink sink;
    // The error text shows that the URL itself was refused, rather than a connection to port 1
    // failing.
    EXPECT_FALSE(httpGet("http://127.0.0.1:1/a\r\nHost: x", &sink, recordReport));
    EXPECT_EQ(lastError(), "Invalid web address");
    CHttpTransfer transfer;
    transfer.start("http://127.0.0.1/a b", &sink);
    char status[768];
    // The very first poll must already report the bad URL.
    EXPECT_EQ(transfer.poll(status), -1);
    EXPECT_STREQ(status, "Invalid URL: http://127.0.0.1/a b");
}

/*
 * Exercises the address type and the socket wrapper with nothing beyond the loopback interface.
 * The address tests carry values between text, bytes and integers, including rejected input and
 * fatal errors. The socket tests bind to port 0 so that the system picks a free port, read the
 * result back through loopback(), and then pass real datagrams or a TCP stream between sockets of
 * this one process. Because delivery may lag, pollUntil() repeats a non-blocking call until data
 * or a state change shows up.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/socket/socket.h"
#include "tests/fixtures/fatal_catch.h"

namespace {

SockAddr loopback(const Socket& socket) {
    SockAddr bound;
    EXPECT_TRUE(socket.getLocalAddress(bound));
    IpAddr local;
    local.setOrDie(127, 0, 0, 1);
    bound.addr = local;
    return bound;
}

// Waits for the condition a bounded number of polls (the kernel's loopback delivery is immediate, but a
// loaded machine may lag); never a timed sleep.
template <typename F> bool pollUntil(F condition) {
    // The bound turns a lost delivery into a failed assertion instead of a hang. Callers receive
    // data inside the condition, so it must not run again once it has answered true.
    for (int round = 0; round < 1000000; ++round)
        if (condition()) return true;
    return false;
}

} // namespace

TEST(IpAddr, ParseTable) {
    struct Case {
        const char* text;
        bool accepted;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {"192.168.1.20", true, {192, 168, 1, 20}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"256.1.1.1", false, {9, 9, 9, 9}},
        {"1.2.3.-1", false, {9, 9, 9, 9}},
        {"10.0.0", false, {9, 9, 9, 9}},
        {"", false, {9, 9, 9, 9}},
        {"host.example", false, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        IpAddr address;
        // The 9s are a marker: rejected rows expect them back, which shows that a failed parse
        // leaves the old address whole, even for "1.2.3.-1", where three parts are valid.
        address.set(9, 9, 9, 9);
        EXPECT_EQ(address.parse(c.text), c.accepted) << c.text;
        EXPECT_EQ(0, std::memcmp(address.bytes, c.bytes, 4)) << c.text;
    }
}

TEST(IpAddr, HostAndNetworkOrderAndText) {
    IpAddr address;
    address.setOrDie(10, 1, 2, 3);
    EXPECT_EQ(address.toHost(), 0x0A010203u);
    char text[32];
    address.toString(text);
    EXPECT_STREQ(text, "10.1.2.3");
    IpAddr back;
    back.fromNetwork(address.toNetwork());
    EXPECT_EQ(back, address);
    SockAddr withPort;
    withPort.set(address, 7647);
    withPort.toString(text);
    EXPECT_STREQ(text, "10.1.2.3:7647");
    EXPECT_EQ(gBroadcastAddr.toHost(), 0xFFFFFFFFu);
    EXPECT_EQ(gAnyAddr.toHost(), 0u);
}

TEST(IpAddr, ProgramTextErrorsAreFatal) {
    ScopedFatalThrow fatal;
    IpAddr address;
    try {
        // ADD_FAILURE is reached only if the call returns normally, so a missing fatal error
        // cannot pass unnoticed.
        address.fromDottedString("1.2.3");
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Invalid dotted decimal string: 1.2.3");
    }
    try {
        address.setOrDie(1, 300, 2, 3);
        ADD_FAILURE();
    } catch (const FatalErrorException& e) {
        EXPECT_STREQ(e.what(), "Invalid IP values: 1, 300, 2, 3");
    }
}

TEST(Socket, ClosingTwiceAndUnopenedPoll) {
    Socket socket;
    EXPECT_TRUE(socket.close());
    EXPECT_EQ(socket.poll(), 4);
    ASSERT_TRUE(socket.openUDP());
    EXPECT_TRUE(socket.isOpen());
    EXPECT_TRUE(socket.close());
    EXPECT_TRUE(socket.close());
    EXPECT_FALSE(socket.isOpen());
}

TEST(Socket, UdpLoopbackSizesAndSender) {
    Socket a, b;
    ASSERT_TRUE(a.openUDP() && a.setBlocking(false) && a.bind(0));
    ASSERT_TRUE(b.openUDP() && b.setBlocking(false) && b.bind(0));
    char buffer[16];
    SockAddr from;
    EXPECT_EQ(a.receive(buffer, sizeof buffer, &from), 0); // empty socket

    const SockAddr toA = loopback(a), fromB = loopback(b);
    // An empty datagram and one larger than the buffer are skipped; the fitting one arrives with its sender.
    const char big[40] = "0123456789012345678901234567890123456";
    ASSERT_EQ(b.send("", 0, &toA), 0);
    ASSERT_EQ(b.send(big, sizeof big, &toA), 40);
    ASSERT_EQ(b.send("hello", 5, &toA), 5);
    int received = 0;
    // Any nonzero answer ends the wait, an error code included; the check of the count below then
    // reports it.
    ASSERT_TRUE(pollUntil([&] { return (received = a.receive(buffer, sizeof buffer, &from)) != 0; }));
    EXPECT_EQ(received, 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(from, fromB);
    EXPECT_EQ(a.receive(buffer, sizeof buffer, &from), 0);
    // A datagram of exactly the buffer's size is whole.
    ASSERT_EQ(b.send(big, 16, &toA), 16);
    ASSERT_TRUE(pollUntil([&] { return (received = a.receive(buffer, sizeof buffer, &from)) != 0; }));
    EXPECT_EQ(received, 16);
}

TEST(Socket, TcpClosedPeerGivesMinusTwo) {
    Socket server, client, accepted;
    ASSERT_TRUE(server.openTCP() && server.bind(0) && server.listen());
    ASSERT_TRUE(client.openTCP() && client.setBlocking(false));
    ASSERT_TRUE(client.connect(loopback(server)));
    // Bit 1 on a listening socket means a connection is waiting, so accept will not block.
    ASSERT_TRUE(pollUntil([&] { return (server.poll() & 1) != 0; }));
    SockAddr peer;
    ASSERT_TRUE(server.accept(accepted, &peer));
    EXPECT_EQ(peer, loopback(client));
    // Bit 2 marks the client writable, which is how a non-blocking connect shows that it has
    // finished.
    ASSERT_TRUE(pollUntil([&] { return (client.poll() & 2) != 0; }));
    char buffer[8];
    EXPECT_EQ(client.receive(buffer, sizeof buffer), 0); // nothing yet, would block
    ASSERT_EQ(accepted.send("ab", 2), 2);
    int received = 0;
    ASSERT_TRUE(pollUntil([&] { return (received = client.receive(buffer, sizeof buffer)) != 0; }));
    EXPECT_EQ(received, 2);
    // An orderly close must answer -2, because 0 already means that nothing has arrived yet.
    accepted.close();
    ASSERT_TRUE(pollUntil([&] { return (received = client.receive(buffer, sizeof buffer)) != 0; }));
    EXPECT_EQ(received, -2);
}

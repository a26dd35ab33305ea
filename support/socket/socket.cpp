/*
 * Converts IPv4 addresses between dotted, host-order and network-order forms, and wraps a platform
 * socket handle in an owning object. toNet and fromNet translate addresses at the border to the
 * platform layer, so callers deal only in SockAddr. A handle comes from openUDP, openTCP or accept
 * and has to exist before the socket is bound, connected or listened on; -1 marks a socket that is
 * not open.
 */
#include "support/socket/socket.h"

#include "core/base/fatal.h"
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cstdio>

IpAddr gBroadcastAddr = {{255, 255, 255, 255}};
IpAddr gAnyAddr = {{0, 0, 0, 0}};

namespace {

bool inByte(int value) {
    return value >= 0 && value <= 255;
}

// The address goes over in network order, while the port is copied as it stands, in host order.
platform::NetAddress toNet(const SockAddr& address) {
    platform::NetAddress net;
    net.address = address.addr.toNetwork();
    net.port = address.port;
    return net;
}

SockAddr fromNet(const platform::NetAddress& net) {
    // An IpAddr has room for four bytes only, so an address of another family cannot be
    // represented.
    if (!net.internet) FATAL("sockaddr is not of AF_INET family!");
    SockAddr address;
    address.addr.fromNetwork(net.address);
    address.port = net.port;
    return address;
}

// Empty and oversized datagrams skipped in one receive call before it answers "nothing waiting".
constexpr int kSkippedDatagramLimit = 64;

} // namespace

bool IpAddr::set(int a, int b, int c, int d) {
    // All four are checked before the first is stored: set(10, 0, 0, 256) fails with no byte
    // written.
    if (!inByte(a) || !inByte(b) || !inByte(c) || !inByte(d)) return false;
    bytes[0] = static_cast<uint8_t>(a);
    bytes[1] = static_cast<uint8_t>(b);
    bytes[2] = static_cast<uint8_t>(c);
    bytes[3] = static_cast<uint8_t>(d);
    return true;
}

void IpAddr::setOrDie(int a, int b, int c, int d) {
    if (!set(a, b, c, d)) FATAL("Invalid IP values: %d, %d, %d, %d", a, b, c, d);
}

bool IpAddr::parse(const char* text) {
    int a = 0, b = 0, c = 0, d = 0;
    if (!text || std::sscanf(text, "%d.%d.%d.%d", &a, &b, &c, &d) != 4) return false;
    return set(a, b, c, d);
}

void IpAddr::fromDottedString(const char* text) {
    if (!parse(text)) FATAL("Invalid dotted decimal string: %s", text ? text : "");
}

void IpAddr::toString(char* buffer) const {
    std::snprintf(buffer, 16, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void IpAddr::get(int* a, int* b, int* c, int* d) const {
    if (a) *a = bytes[0];
    if (b) *b = bytes[1];
    if (c) *c = bytes[2];
    if (d) *d = bytes[3];
}

uint32_t IpAddr::toHost() const {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

void IpAddr::fromHost(uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value >> 24);
    bytes[1] = static_cast<uint8_t>(value >> 16);
    bytes[2] = static_cast<uint8_t>(value >> 8);
    bytes[3] = static_cast<uint8_t>(value);
}

uint32_t IpAddr::toNetwork() const {
    return htonl(toHost());
}
void IpAddr::fromNetwork(uint32_t value) {
    fromHost(ntohl(value));
}

void SockAddr::set(const IpAddr& address, int portNumber) {
    addr = address;
    port = static_cast<uint16_t>(portNumber);
}

void SockAddr::toString(char* buffer) const {
    addr.toString(buffer);
    char* end = buffer;
    while (*end)
        ++end;
    // Starts on the address's NUL; 7 bytes hold the colon, five digits and a new NUL.
    std::snprintf(end, 7, ":%d", port);
}

bool Socket::open(bool datagram) {
    close();
    handle = platform::socketOpen(datagram);
    return handle >= 0;
}

bool Socket::openUDP() {
    return open(true);
}
bool Socket::openTCP() {
    return open(false);
}

bool Socket::close() {
    if (handle < 0) return true;
    const bool closed = platform::socketClose(handle);
    // Forgotten even when the close failed, so that the destructor cannot close a number the
    // system may have given out again.
    handle = -1;
    return closed;
}

bool Socket::bind(int port) {
    // The range is checked before the cast, which would turn 65536 into port 0.
    return port >= 0 && port <= 65535 && platform::socketBind(handle, static_cast<uint16_t>(port));
}

bool Socket::setBlocking(bool blocking) {
    return platform::socketSetBlocking(handle, blocking);
}
bool Socket::setBroadcast(bool broadcast) {
    return platform::socketSetBroadcast(handle, broadcast);
}

bool Socket::getLocalAddress(SockAddr& address) const {
    platform::NetAddress net;
    if (!platform::socketLocalAddress(handle, net)) return false;
    address = fromNet(net);
    return true;
}

bool Socket::connect(const SockAddr& address) {
    return platform::socketConnect(handle, toNet(address));
}
bool Socket::listen() {
    return platform::socketListen(handle, 1);
}

bool Socket::accept(Socket& connection, SockAddr* from) {
    platform::NetAddress net;
    const int accepted = platform::socketAccept(handle, &net);
    if (accepted < 0) return false;
    // The old connection is closed only once a new one is there; a failed accept leaves it alone.
    connection.close();
    connection.handle = accepted;
    if (from) *from = fromNet(net);
    return true;
}

int Socket::poll() const {
    return platform::socketPoll(handle);
}

int Socket::receive(void* buffer, int size, SockAddr* from) {
    if (!from) return platform::socketReceive(handle, buffer, size);
    for (int skipped = 0; skipped <= kSkippedDatagramLimit; ++skipped) {
        platform::NetAddress net;
        const int received = platform::socketReceiveFrom(handle, buffer, size, net);
        // -3 is the one negative answer that means nothing is waiting; the others are failures.
        if (received == -3) return 0;
        if (received < 0) return -1;
        // A count of 0 would read as "nothing waiting" to the caller, and one above size marks a
        // datagram that did not fit. The next receive overwrites the buffer.
        if (received == 0 || received > size) continue;
        *from = fromNet(net);
        return received;
    }
    // Reached after 65 skipped datagrams (0 to 64); more may be waiting for the next call.
    return 0;
}

int Socket::send(const void* data, int length, const SockAddr* to) {
    if (!to) return platform::socketSend(handle, data, length);
    return platform::socketSendTo(handle, data, length, toNet(*to));
}

bool startWinsock() {
    return true;
}

bool getHostName(char* buffer, int size) {
    return platform::hostName(buffer, size);
}

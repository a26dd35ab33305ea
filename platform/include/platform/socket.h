// Internet (IPv4) sockets for datagrams and stream connections, polled without waiting, and host lookup.
// Handles are plain integers; every call is safe on an invalid handle (it fails).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

// An address of the Internet family: the address in network byte order, the port in host order.
// `internet` is false when the system reported an address of another family.
struct NetAddress {
    uint32_t address = 0;
    uint16_t port = 0;
    bool internet = true;
};

// A datagram (true) or stream (false) socket; kInvalidSocket on failure.
SocketHandle socketOpen(bool datagram);
// True when the handle was closed cleanly.
bool socketClose(SocketHandle handle);
// Binds to any local address on the port (0: the system chooses).
bool socketBind(SocketHandle handle, uint16_t port);
bool socketSetBlocking(SocketHandle handle, bool blocking);
bool socketSetBroadcast(SocketHandle handle, bool broadcast);
bool socketLocalAddress(SocketHandle handle, NetAddress& address);
// Starts a connection; one still in progress counts as success.
bool socketConnect(SocketHandle handle, const NetAddress& address);
bool socketListen(SocketHandle handle, int backlog);
// The accepted connection or kInvalidSocket; `from` (optional) receives the peer.
SocketHandle socketAccept(SocketHandle handle, NetAddress* from);

enum : int { kSocketReadable = 1, kSocketWritable = 2, kSocketError = 4 };
// A select with zero timeout on the one socket: never waits. An invalid handle gives kSocketError.
int socketPoll(SocketHandle handle);

// One datagram: its true size (it may exceed `size`; then only `size` bytes were copied and the rest is
// lost), 0 for an empty datagram, -3 when none is waiting, -1 on any other failure.
int socketReceiveFrom(SocketHandle handle, void* buffer, int size, NetAddress& from);
// Stream data: the byte count, 0 when none is waiting, -2 when the peer closed, -1 on failure.
int socketReceive(SocketHandle handle, void* buffer, int size);
// Bytes sent, or -1 (also when the send would block).
int socketSendTo(SocketHandle handle, const void* data, int length, const NetAddress& to);
int socketSend(SocketHandle handle, const void* data, int length);

// The machine's host name; false when the system gives none.
bool hostName(char* buffer, int size);

// What a host lookup found: the official name, aliases and IPv4 addresses (network byte order).
struct HostLookup {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<uint32_t> addresses;
};
// Blocking lookups through the system resolver (any thread). True when the system answered.
bool lookupHostByName(const char* name, HostLookup& result);
bool lookupHostByAddress(uint32_t address, HostLookup& result);

} // namespace platform

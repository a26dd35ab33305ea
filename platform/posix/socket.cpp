/*
 * Wraps IPv4 sockets and name lookup in plain functions that work on integer handles. Addresses
 * enter system calls through toSystem and come back through fromSystem. Nothing is kept here
 * between calls: a handle's binding, blocking mode and broadcast flag live in the kernel. Negative
 * and zero results have different meanings in the datagram and the stream receive, so callers
 * cannot treat the two alike.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

sockaddr_in toSystem(const NetAddress& address) {
    sockaddr_in result{};
    result.sin_family = AF_INET;
    // The port is in host order in NetAddress and is swapped here; the address is already in
    // network order and is copied unchanged.
    result.sin_port = htons(address.port);
    result.sin_addr.s_addr = address.address;
    return result;
}

NetAddress fromSystem(const sockaddr_storage& storage) {
    NetAddress result;
    // The callers pass zeroed storage, so an address the system did not fill in has family 0 and
    // also ends up here.
    if (storage.ss_family != AF_INET) {
        result.internet = false;
        return result;
    }
    sockaddr_in in{};
    std::memcpy(&in, &storage, sizeof in);
    result.address = in.sin_addr.s_addr;
    result.port = ntohs(in.sin_port);
    return result;
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

} // namespace

SocketHandle socketOpen(bool datagram) {
    // Setting close-on-exec in the socket call itself leaves no moment in which another thread's
    // fork and exec could inherit the handle.
    const int handle = ::socket(AF_INET, (datagram ? SOCK_DGRAM : SOCK_STREAM) | SOCK_CLOEXEC, 0);
    return handle < 0 ? kInvalidSocket : handle;
}

bool socketClose(SocketHandle handle) {
    return handle >= 0 && ::close(handle) == 0;
}

bool socketBind(SocketHandle handle, uint16_t port) {
    NetAddress any;
    // Binds on all local interfaces. With port 0 the system picks a free port, which
    // socketLocalAddress can then read back.
    any.address = htonl(INADDR_ANY);
    any.port = port;
    const sockaddr_in in = toSystem(any);
    return ::bind(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0;
}

bool socketSetBlocking(SocketHandle handle, bool blocking) {
    const int flags = ::fcntl(handle, F_GETFL, 0);
    if (flags < 0) return false;
    // The other status flags are read first and written back, since F_SETFL replaces the whole
    // set.
    return ::fcntl(handle, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool socketSetBroadcast(SocketHandle handle, bool broadcast) {
    const int value = broadcast ? 1 : 0;
    return ::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) == 0;
}

bool socketLocalAddress(SocketHandle handle, NetAddress& address) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return false;
    address = fromSystem(storage);
    return true;
}

bool socketConnect(SocketHandle handle, const NetAddress& address) {
    const sockaddr_in in = toSystem(address);
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0) return true;
    // True means connected or still connecting. On a non-blocking socket the outcome shows later
    // in socketPoll; an interrupted connect also goes on in the background.
    return errno == EINPROGRESS || errno == EALREADY || errno == EINTR;
}

bool socketListen(SocketHandle handle, int backlog) {
    return ::listen(handle, backlog) == 0;
}

SocketHandle socketAccept(SocketHandle handle, NetAddress* from) {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // On Linux the accepted socket does not inherit non-blocking mode from the listener, so it
    // starts out blocking.
    const int accepted = ::accept4(handle, reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC);
    if (accepted < 0) return kInvalidSocket;
    if (from) *from = fromSystem(storage);
    return accepted;
}

int socketPoll(SocketHandle handle) {
    // FD_SET on a handle of FD_SETSIZE or more would write outside the fd_set.
    if (handle < 0 || handle >= FD_SETSIZE) return kSocketError;
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(handle, &readable);
    FD_SET(handle, &writable);
    FD_SET(handle, &failed);
    // A zero timeout makes select report the present state and return at once.
    timeval zero{};
    if (::select(handle + 1, &readable, &writable, &failed, &zero) < 0) return kSocketError;
    int result = 0;
    if (FD_ISSET(handle, &readable)) result |= kSocketReadable;
    if (FD_ISSET(handle, &writable)) result |= kSocketWritable;
    // A failed connect is found through SO_ERROR. Reading it clears the error in the kernel, so a
    // later poll may no longer report it.
    int pending = 0;
    socklen_t length = sizeof pending;
    if (FD_ISSET(handle, &failed) ||
        (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &pending, &length) == 0 && pending != 0))
        result |= kSocketError;
    return result;
}

int socketReceiveFrom(SocketHandle handle, void* buffer, int size, NetAddress& from) {
    if (handle < 0 || size < 0) return -1;
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    // MSG_TRUNC returns the datagram's full length even when it did not fit: 700 bytes into a
    // 512-byte buffer return 700 with 512 stored, so callers must compare the result with size.
    // MSG_DONTWAIT keeps the call from waiting even on a blocking socket.
    const ssize_t received = ::recvfrom(handle, buffer, static_cast<size_t>(size), MSG_TRUNC | MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&storage), &length);
    // Nothing waiting is -3 here, because 0 is a valid result: an empty datagram.
    if (received < 0) return wouldBlock(errno) ? -3 : -1;
    from = fromSystem(storage);
    return static_cast<int>(received);
}

int socketReceive(SocketHandle handle, void* buffer, int size) {
    // A size of 0 is refused because recv would return 0 for it, which below means that the peer
    // has closed.
    if (handle < 0 || size <= 0) return -1;
    const ssize_t received = ::recv(handle, buffer, static_cast<size_t>(size), 0);
    // For a stream, 0 means no data yet and -2 an orderly close by the peer.
    if (received < 0) return wouldBlock(errno) ? 0 : -1;
    if (received == 0) return -2;
    return static_cast<int>(received);
}

int socketSendTo(SocketHandle handle, const void* data, int length, const NetAddress& to) {
    if (handle < 0 || length < 0) return -1;
    const sockaddr_in in = toSystem(to);
    const ssize_t sent = ::sendto(handle, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&in), sizeof in);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

int socketSend(SocketHandle handle, const void* data, int length) {
    if (handle < 0 || length < 0) return -1;
    // MSG_NOSIGNAL turns a broken connection into an error return instead of SIGPIPE. The count
    // may be less than length, and the caller has to send the rest.
    const ssize_t sent = ::send(handle, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

bool hostName(char* buffer, int size) {
    if (size <= 0 || ::gethostname(buffer, static_cast<size_t>(size)) != 0) return false;
    // A name cut to fit may come back without a terminator.
    buffer[size - 1] = 0;
    return true;
}

bool lookupHostByName(const char* name, HostLookup& result) {
    result = HostLookup{};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* list = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return false;
    for (addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_canonname && result.name.empty()) result.name = entry->ai_canonname;
        if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
        sockaddr_in in{};
        std::memcpy(&in, entry->ai_addr, sizeof in);
        result.addresses.push_back(in.sin_addr.s_addr);
    }
    ::freeaddrinfo(list);
    if (result.name.empty()) result.name = name;
    return true;
}

bool lookupHostByAddress(uint32_t address, HostLookup& result) {
    result = HostLookup{};
    NetAddress net;
    net.address = address;
    const sockaddr_in in = toSystem(net);
    char name[NI_MAXHOST] = {};
    // NI_NAMEREQD makes an address without a name fail instead of returning its digits as the
    // name.
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, name, sizeof name, nullptr, 0,
                      NI_NAMEREQD) != 0)
        return false;
    result.name = name;
    result.addresses.push_back(address);
    return true;
}

} // namespace platform

// The socket layer: IPv4 addresses, addresses with a port (the 8-byte form packets carry) and an owned
// socket for UDP datagrams (polled, never waiting) and TCP client and server use. Main thread only.
#pragma once

#include <cstdint>

// An IPv4 address: the four numbers in network byte order, first dotted number first.
struct IpAddr {
    uint8_t bytes[4] = {0, 0, 0, 0};

    // All four in 0..255, else false and the address unchanged.
    bool set(int a, int b, int c, int d);
    void setOrDie(int a, int b, int c, int d);
    // Reads "%d.%d.%d.%d"; false (address unchanged) unless four numbers in range were read.
    bool parse(const char* text);
    // For addresses written in the program: a malformed one is fatal.
    void fromDottedString(const char* text);
    // Writes "%d.%d.%d.%d" (at most 16 bytes with the NUL).
    void toString(char* buffer) const;
    void get(int* a, int* b, int* c, int* d) const;
    uint32_t toHost() const;
    void fromHost(uint32_t value);
    uint32_t toNetwork() const;
    void fromNetwork(uint32_t value);
    bool operator==(const IpAddr&) const = default;
};

extern IpAddr gBroadcastAddr; // 255.255.255.255
extern IpAddr gAnyAddr;       // 0.0.0.0; in the network game's player list, this machine

// An address with a port in host byte order; 8 bytes with two unused.
struct SockAddr {
    IpAddr addr;
    uint16_t port = 0;
    uint16_t unused = 0;

    void set(const IpAddr& address, int portNumber);
    // The address text followed by ":%d" (at most 22 bytes with the NUL).
    void toString(char* buffer) const;
    bool operator==(const SockAddr& other) const { return port == other.port && addr == other.addr; }
};
static_assert(sizeof(SockAddr) == 8);

// An owned socket handle; not open when constructed, closed when destroyed, never copied.
class Socket {
  public:
    Socket() = default;
    ~Socket() { close(); }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool openUDP();
    bool openTCP();
    bool isOpen() const { return handle >= 0; }
    // True when it was not open or closed cleanly.
    bool close();
    bool bind(int port);
    bool setBlocking(bool blocking);
    bool setBroadcast(bool broadcast);
    bool getLocalAddress(SockAddr& address) const;
    // A connection still in progress counts as success.
    bool connect(const SockAddr& address);
    bool listen();
    bool accept(Socket& connection, SockAddr* from = nullptr);
    // Bits: 1 readable, 2 writable, 4 error; a socket not open gives 4. Never waits.
    int poll() const;
    // With `from`: one datagram of 1..size bytes and its sender. Empty datagrams are skipped and oversized
    // ones dropped (a few per call, so a flood cannot hold the caller). Without: stream data. The byte
    // count, 0 when nothing is waiting, -2 when a stream's peer closed, -1 on any other failure.
    int receive(void* buffer, int size, SockAddr* from = nullptr);
    // To `to` as a datagram, else on the connection: bytes sent or -1.
    int send(const void* data, int length, const SockAddr* to = nullptr);

  private:
    bool open(bool datagram);
    int handle = -1;
};

// Kept for the callers' order of start-up; the system needs no start.
bool startWinsock();
bool getHostName(char* buffer, int size);

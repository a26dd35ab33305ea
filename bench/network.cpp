// The network game's packet path beside a plain datagram loop of the same size, in one run: a client's
// frame acknowledgement encoded, sent over loopback, received by the server game, decoded and dispatched
// (the client's control record taken), against sendto/recvfrom of the same bytes on two plain sockets.
#include <benchmark/benchmark.h>

#include "core/net/net_game.h"
#include "core/net/net_packets.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

SockAddr loopbackOf(const Socket& socket) {
    SockAddr address;
    socket.getLocalAddress(address);
    address.addr.setOrDie(127, 0, 0, 1);
    return address;
}

void packetPath(benchmark::State& state) {
    // A server game at play with one client, set up by hand (no screen here for its status lines).
    CNetGame server;
    server.socket.openUDP();
    server.socket.setBlocking(false);
    server.socket.bind(0);
    Socket client;
    client.openUDP();
    client.setBlocking(false);
    client.bind(0);
    SockAddr self;
    self.set(gAnyAddr, 0);
    server.myIndex = server.serverIndex = server.addPlayer(self, "Host", 0, 0);
    const int guest = server.addPlayer(loopbackOf(client), "Guest", 0, 0);
    server.mode = CNetGame::kModeServer;
    server.state = CNetGame::kPlaying;
    server.players[server.myIndex].simFrame = 1 << 30;
    const SockAddr to = loopbackOf(server.socket);
    SNetPacket ack;
    ack.type = PSimFrameAck;
    uint8_t datagram[kNetBufferSize];
    int frame = 0;
    for (auto _ : state) {
        ack.value = ++frame;
        ack.controls[0].forward = frame & 1;
        const int size = encodeNetPacket(ack, datagram);
        client.send(datagram, size, &to);
        while (server.players[guest].simFrame != frame)
            server.receivePackets();
    }
    state.counters["bytes"] = encodeNetPacket(ack, datagram);
}
BENCHMARK(packetPath)->Unit(benchmark::kMicrosecond);

int plainSocket() {
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return s;
}

void plainLoop(benchmark::State& state) {
    const int sender = plainSocket(), receiver = plainSocket();
    sockaddr_in to{};
    socklen_t length = sizeof to;
    getsockname(receiver, reinterpret_cast<sockaddr*>(&to), &length);
    SNetPacket ack;
    ack.type = PSimFrameAck;
    uint8_t datagram[kNetBufferSize], in[kNetBufferSize];
    const int size = encodeNetPacket(ack, datagram);
    for (auto _ : state) {
        sendto(sender, datagram, size_t(size), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        benchmark::DoNotOptimize(
            recvfrom(receiver, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLength));
    }
    close(sender);
    close(receiver);
}
BENCHMARK(plainLoop)->Unit(benchmark::kMicrosecond);

} // namespace

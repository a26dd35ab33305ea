// Datagram sequences from three addresses (the joined peer, an unknown one, and the peer's address on
// another port) into a network game in server or client mode, in each state, with frames run between
// them: no fatal error, crash or read past a datagram. The socket stays closed, so nothing is sent.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/base/fatal.h"
#include "core/net/net_game.h"

namespace {
uint32_t gTicks = 0;
uint32_t fuzzTimer() {
    return gTicks;
}
[[noreturn]] void abortOnFatal(const char*) {
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    static CNetGame* game = [] {
        setFatalHook(abortOnFatal);
        auto* made = new CNetGame;
        made->timer = fuzzTimer;
        return made;
    }();
    game->disconnect(false);
    SockAddr addresses[3];
    addresses[0].addr.setOrDie(10, 0, 0, 1);
    addresses[0].port = 7647;
    addresses[1].addr.setOrDie(10, 0, 0, 9);
    addresses[1].port = 7647;
    addresses[2] = addresses[0];
    addresses[2].port = 7648;
    SockAddr local;
    local.set(gAnyAddr, 7647);
    const bool server = data[0] & 1;
    if (server) {
        game->myIndex = game->serverIndex = game->addPlayer(local, "Host", 0, 0);
        game->addPlayer(addresses[0], "Peer", 1, 0);
        game->mode = CNetGame::kModeServer;
    } else {
        game->myIndex = game->addPlayer(local, "Me", 0, 0);
        game->serverIndex = game->addPlayer(addresses[0], "TheServer", 0, 0);
        game->mode = CNetGame::kModeClient;
    }
    game->state = 1 + (data[0] >> 1) % 3;
    std::vector<uint8_t> datagram;
    size_t at = 1;
    while (at + 3 <= size) {
        const int from = data[at] % 3;
        const bool runFrame = data[at] & 0x80;
        const size_t length = (data[at + 1] | (data[at + 2] << 8)) % 1100;
        at += 3;
        const size_t take = length < size - at ? length : size - at;
        datagram.assign(data + at, data + at + take); // exactly the datagram's bytes
        at += take;
        game->processPacket(datagram.data(), static_cast<int>(datagram.size()), addresses[from]);
        gTicks += 18 * 2000;
        if (runFrame && game->mode == CNetGame::kModeServer) game->processServerFrame();
        if (runFrame && game->mode == CNetGame::kModeClient && game->state == CNetGame::kPlaying)
            game->tryClientFrame();
        if (game->mode != CNetGame::kModeNone && game->myIndex >= 0) game->updatePing(game->myIndex, 2.0f);
    }
    return 0;
}

/*
 * Keeps the lent test in one function pointer that inNetworkGame calls; a null pointer answers
 * false.
 */
#include "core/enemies/network_game.h"

namespace {
constinit NetworkGameTest gNetworkGameTest = nullptr;
} // namespace

bool inNetworkGame() {
    return gNetworkGameTest && gNetworkGameTest();
}

NetworkGameTest lendNetworkGameTest(NetworkGameTest test) {
    const NetworkGameTest previous = gNetworkGameTest;
    gNetworkGameTest = test;
    return previous;
}

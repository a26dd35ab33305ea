#!/usr/bin/env python3
"""A lossy UDP relay between one client and one server on loopback, for the network tests.

    udp_relay.py <server port file> <relay port file> <seconds> [seed]

Waits for the server's port in its file, listens on a free port (written to the relay port file) and
forwards every datagram from the client to the server and back, dropping a fifth of them, sending a
tenth twice and holding a tenth back until the next one has gone (reordering)."""
import os
import random
import select
import socket
import sys
import time


def main():
    server_file, relay_file, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 7)
    deadline = time.time() + 20
    server_port = 0
    while not server_port and time.time() < deadline:
        try:
            with open(server_file) as f:
                server_port = int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            time.sleep(0.02)
    if not server_port:
        return 2
    server = ("127.0.0.1", server_port)
    front = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # the client's side
    front.bind(("127.0.0.1", 0))
    back = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)  # the server's side
    back.bind(("127.0.0.1", 0))
    with open(relay_file + ".tmp", "w") as f:
        f.write("%d\n" % front.getsockname()[1])
    os.replace(relay_file + ".tmp", relay_file)
    client = None
    held = {front: None, back: None}
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([front, back], [], [], 0.05)
        for sock in ready:
            data, source = sock.recvfrom(65535)
            if sock is front:
                client = source
                out, target = back, server
            else:
                if client is None:
                    continue
                out, target = front, client
            roll = rng.random()
            if roll < 0.2:
                continue  # dropped
            if roll < 0.3 and held[out] is None:
                held[out] = (data, target)  # goes after the next one
                continue
            out.sendto(data, target)
            if roll < 0.4:
                out.sendto(data, target)  # twice
            if held[out] is not None:
                out.sendto(*held[out])
                held[out] = None
    return 0


if __name__ == "__main__":
    sys.exit(main())

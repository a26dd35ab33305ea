#!/usr/bin/env python3
"""A peer that speaks the network game's datagrams byte by byte, for the network tests.

    raw_peer.py intruder <host port file> <lobby full file> <hold file> <host log> <result file>
    raw_peer.py chatter <host port file> <result file>

intruder: once two players are in the host's lobby (the full file exists) it asks to join as a third, then
lets the lobby start (writes the hold file). Once the host has logged 20 frames it asks to join again,
sends every kind of malformed or out-of-place datagram, then floods the host with 100,000 datagrams and
counts the answers. chatter: joins an open lobby and sends one chat message twice. Both write what they
saw as JSON into the result file."""
import json
import math
import os
import socket
import struct
import sys
import time

SIZES = {1: 37, 2: 109, 3: 5, 4: 5, 5: 5, 6: 261, 7: 5, 8: 5, 9: 5, 10: 37, 11: 173, 12: 5, 13: 5,
         15: 117, 16: 57}
CONTROLS = 52


def wait_for(predicate, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    return None


def read_port(path):
    try:
        with open(path) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 0


def line_count(path):
    try:
        with open(path) as f:
            return sum(1 for _ in f)
    except OSError:
        return 0


def address(ip, port):
    return socket.inet_aton(ip) + struct.pack("<HH", port, 0)


def join(name=b"Raw", hero=0, settings=0, raw_name=None):
    field = raw_name if raw_name is not None else name.ljust(20, b"\0")
    return struct.pack("<B8s20sii", 1, address("127.0.0.1", 0), field, hero, settings)


def chat(ident, text):
    return struct.pack("<Bi256s", 6, ident, text)


def controls(strafe=0.0):
    return struct.pack("<9i3fi", 0, 0, 0, 0, 0, 0, 0, 0, 0, strafe, 0.0, 0.0, 0)


def sim_frame(frame, seed, frame_time):
    return struct.pack("<Biif", 15, frame, seed, frame_time) + controls() + controls()


def settings(count, players):
    body = struct.pack("<Bii80si", 11, 1, 1, b"demo.msn", count)
    for name, ip, port in players:
        body += struct.pack("<20s8siii", name, address(ip, port), 0, 0, 1)
    return body.ljust(SIZES[11], b"\0")


def receive(sock, seconds, until=None):
    """Datagrams received within `seconds` (or until `until` accepts one)."""
    got = []
    deadline = time.time() + seconds
    while time.time() < deadline:
        sock.settimeout(max(0.001, deadline - time.time()))
        try:
            data, _ = sock.recvfrom(70000)
        except (socket.timeout, BlockingIOError):
            break
        got.append(data)
        if until and until(data):
            break
    return got


def malformed():
    """Every datagram the host must drop without a word to the game."""
    out = [b"", b"\0" * 5, bytes([14]) * 5, bytes([17]) * 5, bytes([255]) * 5]
    for kind, size in SIZES.items():
        out.append(bytes([kind]) + b"\0" * (size - 2))  # a byte short
        out.append(bytes([kind]) + b"\0" * size)  # a byte long
    out.append(bytes([1]) * 1029)
    out.append(bytes([11]) * 65507)
    out.append(settings(3, [(b"A", "127.0.0.1", 1), (b"B", "127.0.0.1", 2)]))
    out.append(settings(2, [(b"A", "127.0.0.1", 1), (b"A", "127.0.0.1", 1)]))
    out.append(sim_frame(5, 1, math.nan))
    out.append(sim_frame(5, 1, -1.0))
    out.append(join(hero=10))
    out.append(join(raw_name=b"x" * 20))  # a name without its NUL
    accepted = struct.pack("<B20s80s8s", 2, b"Host", b"..\\..\\x", address("127.0.0.1", 1))
    out.append(accepted)
    out.append(struct.pack("<Bi", 16, 99999) + controls(math.nan))  # an ack far ahead
    out.append(chat(5, b"y" * 256))  # a chat without its NUL, from a stranger
    return out


def connect(port_file):
    """The host's address (once its port file is written) and a socket of our own; None without a host."""
    port = wait_for(lambda: read_port(port_file), 20)
    if not port:
        return None, None
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind(("127.0.0.1", 0))
    return ("127.0.0.1", port), sock


def intruder(port_file, full_file, hold_file, host_log, result_file):
    result = {}
    host, sock = connect(port_file)
    if not host or not wait_for(lambda: os.path.exists(full_file), 30):
        result["error"] = "the lobby never filled"
        return write(result_file, result)

    sock.sendto(join(), host)
    replies = receive(sock, 3, until=lambda d: d[:1] == b"\x03")
    refusals = [struct.unpack("<i", d[1:5])[0] for d in replies if len(d) == 5 and d[0] == 3]
    result["third_join_refusals"] = refusals

    with open(hold_file, "w") as f:
        f.write("go\n")
    if not wait_for(lambda: line_count(host_log) >= 20, 30):
        result["error"] = "play never began"
        return write(result_file, result)

    sock.sendto(join(name=b"Late"), host)
    result["late_join_replies"] = [d[0] for d in receive(sock, 0.5)]
    for datagram in malformed():
        sock.sendto(datagram, host)
    receive(sock, 0.3)

    # The flood: answers to a stranger stay within the host's rate.
    flood = struct.pack("<B20s80s8s", 2, b"Host", b"demo.msn", address("127.0.0.1", 1))
    sock.setblocking(False)
    answers = 0
    start = time.time()
    for i in range(100000):
        try:
            sock.sendto(flood, host)
        except BlockingIOError:
            pass
        if i % 64 == 0:
            while True:
                try:
                    sock.recvfrom(70000)
                    answers += 1
                except BlockingIOError:
                    break
    sent_in = time.time() - start
    sock.setblocking(True)
    answers += len(receive(sock, 1.0))
    result["flood_seconds"] = time.time() - start
    result["flood_send_seconds"] = sent_in
    result["flood_answers"] = answers
    return write(result_file, result)


def chatter(port_file, result_file):
    result = {}
    host, sock = connect(port_file)
    if not host:
        result["error"] = "no host"
        return write(result_file, result)
    sock.sendto(join(), host)
    replies = receive(sock, 3, until=lambda d: d[:1] in (b"\x02", b"\x03"))
    result["joined"] = any(d[0] == 2 for d in replies)
    message = chat(77, b"raw hello")
    sock.sendto(message, host)
    sock.sendto(message, host)
    acks = [d for d in receive(sock, 1.5) if len(d) == 5 and d[0] == 7]
    result["chat_acks"] = [struct.unpack("<i", d[1:5])[0] for d in acks]
    return write(result_file, result)


def write(path, result):
    with open(path, "w") as f:
        json.dump(result, f)
    return 0


def main():
    if len(sys.argv) >= 7 and sys.argv[1] == "intruder":
        return intruder(*sys.argv[2:7])
    if len(sys.argv) >= 4 and sys.argv[1] == "chatter":
        return chatter(sys.argv[2], sys.argv[3])
    sys.stderr.write(__doc__)
    return 64


if __name__ == "__main__":
    sys.exit(main())

"""Single-precision helpers shared by the flight models."""
import math
import struct


def f(x):
    return struct.unpack('f', struct.pack('f', x))[0]


def wrap(a):
    a = f(a)
    while a > math.pi:
        a = f(a - 2 * math.pi)
    while a < -math.pi:
        a = f(a + 2 * math.pi)
    return a

#!/usr/bin/env python3
"""An independent model of the circling bat's flight, in single precision, for the flight test's table.

A bat without orders, home far off, one hero standing still; prints position, orientation, wing rate and
frame after the listed steps."""
import math

from single import f, wrap


dt = f(1.0 / 30.0)
pos = [f(3.0), f(8.0), f(-6.0)]
pitch, heading, bank = 0.0, 0.0, 0.0
rot, move, speed, phase = f(2.0), f(10.0), f(1.0), f(0.5)
hero = [10.0, 0.0, 10.0]
index = 0
frames = 4
flap, frame = 0.0, 0.0
for step in range(1, 301):
    start_y = pos[1]
    goal = [hero[0], f(hero[1] + f(f(phase + 4.0) + f(((index % 8) - 4) * 0.5))), hero[2]]
    d = [f(goal[i] - pos[i]) for i in range(3)]
    h = f(math.sqrt(f(d[0] * d[0] + d[2] * d[2])))
    want_h = f(math.atan2(d[0], d[2]))
    want_p = f(-math.atan2(d[1], h))
    cp = f(math.cos(pitch))
    direction = [f(f(math.sin(heading)) * cp), f(-f(math.sin(pitch))), f(f(math.cos(heading)) * cp)]
    eh = wrap(want_h - heading)
    ep = wrap(want_p - pitch)
    heading = wrap(f(heading + f(f(eh * dt) * rot)))
    pitch = wrap(f(pitch + f(f(ep * dt) * rot)))
    bank = wrap(f(-eh / 3.0))
    pos = [f(pos[i] + f(direction[i] * f(move * dt))) for i in range(3)]
    climb = f(pos[1] - start_y)
    target = min(max(f(f(f(climb * 4.0) / dt) + 35.0), 10.0), 60.0)
    flap = f(flap + f(f(target - flap) * 0.7))
    frame = f(frame + f(f(dt * flap) * speed))
    if frame >= frames:
        frame = 0.0
    if step in (1, 30, 100, 200, 300):
        print('{%d, {%.6f, %.6f, %.6f}, {%.6f, %.6f, %.6f}, %.6f, %.6f},' %
              (step, pos[0], pos[1], pos[2], pitch, heading, bank, flap, frame))

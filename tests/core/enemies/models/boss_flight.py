#!/usr/bin/env python3
"""An independent model of the vampire boss in bat form, in single precision, for the boss tests' tables:
the approach and pull-away flight toward a hero standing still (swoops change only the motion), the bites
counted; and the way-point choice."""
import math

from single import f, wrap


def flight():
    dt = f(1.0 / 30.0)
    pos = [0.0, 10.0, 0.0]
    pitch, heading = 0.0, 0.0
    hero = [3.0, 0.0, 45.0]
    bat_state, action = 1, f(2.0)
    bites = 0
    pi8 = f(math.pi / 8)
    for step in range(1, 181):
        goal = list(hero)
        d = [f(pos[i] - hero[i]) for i in range(3)]
        h = f(math.sqrt(f(d[0] * d[0] + d[2] * d[2])))
        if h < 5.0:
            bat_state = 1
            if d[1] < 10.0:
                bites += 1
        if h > 40.0:
            action, bat_state = f(5.0), 0
        if bat_state == 0:
            action = f(action - dt)
            if action < 0.0:
                action, bat_state = 0.0, 1
        goal[1] = f(goal[1] + 4.0)
        d = [f(goal[i] - pos[i]) for i in range(3)]
        g = f(math.sqrt(f(d[0] * d[0] + d[2] * d[2])))
        want_h = f(math.atan2(d[0], d[2]))
        want_p = f(-math.atan2(d[1], g))
        if bat_state == 1:
            want_h, want_p = -want_h, -want_p
        e = wrap(want_h - heading)
        s = f(f(e * dt) * 1.2)
        heading = want_h if abs(s) >= abs(e) else f(heading + s)
        pitch = f(pitch + f(f(wrap(want_p - pitch) * dt) * 1.2))
        pitch = min(max(pitch, -pi8), pi8)
        cp = f(math.cos(pitch))
        facing = [f(f(math.sin(heading)) * cp), f(-f(math.sin(pitch))), f(f(math.cos(heading)) * cp)]
        pos = [f(pos[i] + f(facing[i] * f(20.0 * dt))) for i in range(3)]
        if pos[1] < goal[1]:
            pos[1] = goal[1]
        pitch, heading = wrap(pitch), wrap(heading)
        if step in (1, 30, 60, 120, 180):
            print('{%d, {%.6f, %.6f, %.6f}, %.6f, %.6f, %d, %d},' %
                  (step, pos[0], pos[1], pos[2], pitch, heading, bat_state, bites))


def choose(points, hero, boss):
    best, index = -8675309.0, 0
    for i, p in enumerate(points):
        s = sum((p[k] - hero[k]) ** 2 for k in range(3)) + sum((p[k] - boss[k]) ** 2 for k in range(3))
        if s > best:
            best, index = s, i
    return index


flight()
points = [(-20, 0, -20), (20, 0, -20), (20, 0, 20), (-20, 0, 20)]
for hero, boss in [((-15, 0, -15), (-18, 0, -18)), ((18, 0, 18), (0, 0, 0)), ((0, 0, 0), (0, 0, 0)),
                   ((25, 0, -5), (10, 5, 0))]:
    print(hero, boss, choose(points, hero, boss))

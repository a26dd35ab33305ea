#!/usr/bin/env python3
"""Checks the include graph of the code folders against the layer table (cmake/layers.cmake).

An include is against the table when it reaches a higher layer. Within a layer, folders may include each
other only one way: folders that include each other, directly or round a circle, are counted too.
Prints both counts and every offending include; exits 1 when a count is above its limit (--limits U C,
0 0 by default), so the build and CI fail on a new upward include.
  --self-test   checks the checker on a small tree of its own
"""
import argparse, collections, os, re, sys, tempfile

CODE_FOLDERS = ['platform', 'plugins', 'wincore', 'support', 'engine', 'sound', 'core']
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_table(root):
    text = open(os.path.join(root, 'cmake', 'layers.cmake')).read()
    text = re.sub(r'#[^\n]*', '', text)
    sets = {m.group(1): m.group(2).split() for m in re.finditer(r'set\(\s*(\S+)\s+([^)]*)\)', text)}
    order = sets['MORVALE_LAYERS']
    places = {}
    for rank, layer in enumerate(order):
        for place in sets.get('MORVALE_LAYER_' + layer, []):
            places[place] = (rank, layer)
    return order, places


def place_of(path, places):
    """The table's entry for a file: the file itself, else its longest named folder."""
    if path in places:
        return path
    parts = path.split('/')[:-1]
    while parts:
        key = '/'.join(parts)
        if key in places:
            return key
        parts.pop()
    return None


def code_files(root):
    files = {}
    for top in CODE_FOLDERS:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in names:
                if name.endswith(('.cpp', '.h', '.c', '.inc')):
                    rel = os.path.relpath(os.path.join(folder, name), root)
                    files[rel] = os.path.dirname(rel)
    return files


def resolve(target, folder, files):
    for cand in (os.path.normpath(os.path.join(folder, target)), target, 'platform/include/' + target):
        if cand in files:
            return cand
    return None


def check(root):
    order, places = read_table(root)
    files = code_files(root)
    upward, unplaced = [], []
    graph = collections.defaultdict(set)
    edge_lines = collections.defaultdict(list)
    for path, folder in sorted(files.items()):
        src = place_of(path, places)
        if src is None:
            unplaced.append(path)
            continue
        for n, line in enumerate(open(os.path.join(root, path), errors='replace'), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            target = resolve(m.group(1), folder, files)
            if target is None:
                continue
            dst = place_of(target, places)
            if dst is None:
                continue
            (srank, slayer), (drank, dlayer) = places[src], places[dst]
            where = '%s:%d: %s -> %s' % (path, n, m.group(1), target)
            if drank > srank:
                upward.append('%s (%s reaches %s)' % (where, slayer, dlayer))
            sfold, dfold = folder, files[target]
            if drank == srank and sfold != dfold:
                graph[sfold].add(dfold)
                edge_lines[(sfold, dfold)].append(where)
    circles = strongly_connected(graph)
    return upward, circles, edge_lines, unplaced


def strongly_connected(graph):
    index, low, stack, on, out, counter = {}, {}, [], set(), [], [0]

    def visit(v):
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        for w in sorted(graph.get(v, ())):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            comp = []
            while True:
                w = stack.pop()
                on.discard(w)
                comp.append(w)
                if w == v:
                    break
            if len(comp) > 1:
                out.append(sorted(comp))

    sys.setrecursionlimit(100000)
    for v in sorted(graph):
        if v not in index:
            visit(v)
    return out


def report(root, limits, quiet=False):
    upward, circles, edge_lines, unplaced = check(root)
    in_circles = sum(len(c) for c in circles)
    if not quiet:
        for line in upward:
            print('upward: ' + line)
        for comp in circles:
            print('circle: ' + ' '.join(comp))
            members = set(comp)
            for (a, b), lines in sorted(edge_lines.items()):
                if a in members and b in members:
                    print('  %s -> %s: %d (%s)' % (a, b, len(lines), lines[0]))
        for path in unplaced:
            print('not in the layer table: ' + path)
    print('layer check: %d includes reach a higher layer (limit %d); %d folders include each other round %d '
          'circles (limit %d); %d files outside the table' % (len(upward), limits[0], in_circles, len(circles),
                                                               limits[1], len(unplaced)))
    return 0 if len(upward) <= limits[0] and in_circles <= limits[1] and not unplaced else 1


def self_test():
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            open(os.path.join(root, path), 'w').write(text)
        write('cmake/layers.cmake', 'set(MORVALE_LAYERS low high)\nset(MORVALE_LAYER_low core/a core/b)\n'
              'set(MORVALE_LAYER_high core/c core/c/main.cpp)\n')
        write('core/a/a.h', '#include "core/b/b.h"\n')
        write('core/b/b.h', '#pragma once\n')
        write('core/c/c.h', '#include "core/a/a.h"\n')
        write('core/c/main.cpp', '#include "c.h"\n')
        up, circles, _, unplaced = check(root)
        assert not up and not circles and not unplaced, (up, circles, unplaced)
        write('core/b/b.cpp', '#include "core/c/c.h"\n#include "../a/a.h"\n')
        up, circles, _, _ = check(root)
        assert len(up) == 1 and 'low reaches high' in up[0], up
        assert circles == [['core/a', 'core/b']], circles
        write('core/d/d.h', '\n')
        assert check(root)[3] == ['core/d/d.h']
    print('layer check self-test passed')
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    ap.add_argument('--limits', nargs=2, type=int, default=[0, 0], metavar=('UPWARD', 'IN_CIRCLES'))
    ap.add_argument('--quiet', action='store_true', help='print only the counts')
    ap.add_argument('--self-test', action='store_true')
    args = ap.parse_args()
    if args.self_test:
        return self_test()
    return report(os.path.abspath(args.root), args.limits, args.quiet)


if __name__ == '__main__':
    sys.exit(main())

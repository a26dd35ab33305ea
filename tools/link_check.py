#!/usr/bin/env python3
"""Checks the calls between the layer libraries against the layer table (cmake/layers.cmake).

The layers are static libraries linked whole into every program, so the link accepts a call that reaches a
higher layer without an include (a function declared low and defined high). This reads each layer's archive
with nm: every symbol an object leaves undefined must be defined in its own layer or a lower one, or outside
the project (the system, SDL, the C++ runtime). The lowest definition answers, weak or strong: inline
functions, templates and vtables of classes without a key function are emitted weak in every object that
uses them, so an object that leaves one undefined finds it in its own layer and a copy higher up is no call
up. A vtable or typeinfo left undefined is one whose class has its key function elsewhere (clang emits it
strong there, gcc weak); found only higher up, the lower code builds or casts to a class defined higher.
Prints every offending reference and their count; exits 1 when the count is above its limit (--limits N,
0 by default), so the build and CI fail on a new upward call.
  --archive LAYER=PATH   a layer's archive (repeated); without any, the archives found in --build
  --self-test            checks the checker on small objects of its own
"""
import argparse, collections, os, re, shutil, subprocess, sys, tempfile

STRONG = set('TDBRCGS')  # code, data, bss, read-only, common, small data
WEAK = set('WVui')  # weak code and objects, unique globals, indirect functions
UNDEFINED = 'U'


def read_layers(root):
    text = open(os.path.join(root, 'cmake', 'layers.cmake')).read()
    text = re.sub(r'#[^\n]*', '', text)
    m = re.search(r'set\(\s*MORVALE_LAYERS\s+([^)]*)\)', text)
    return m.group(1).split()


def find_archives(build, layers):
    """The layer archives under a build directory: libmorvale_<layer>.a for each layer of the table."""
    wanted = {'libmorvale_%s.a' % layer: layer for layer in layers}
    found = {}
    for folder, dirs, names in os.walk(build):
        dirs[:] = [d for d in dirs if d != 'CMakeFiles']
        for name in names:
            if name in wanted and wanted[name] not in found:
                found[wanted[name]] = os.path.join(folder, name)
    return found


def object_sources(archive):
    """Member name -> source path, from the object tree CMake keeps beside the archive (when unique)."""
    stem = os.path.basename(archive)[3:-2]
    top = os.path.join(os.path.dirname(archive), 'CMakeFiles', stem + '.dir')
    where = collections.defaultdict(list)
    for folder, _, names in os.walk(top):
        for name in names:
            if name.endswith('.o'):
                where[name].append(os.path.relpath(os.path.join(folder, name[:-2]), top))
    return {name: paths[0] for name, paths in where.items() if len(paths) == 1}


def read_symbols(nm, archive):
    """(object, symbol, type) for each global symbol of the archive's objects."""
    out = subprocess.run([nm, '-A', '-P', '-g', archive], check=True, capture_output=True, text=True).stdout
    rows = []
    for line in out.splitlines():
        # "archive[member]: symbol type [value size]"
        head, _, rest = line.partition(': ')
        fields = rest.split()
        if len(fields) < 2:
            continue
        member = head[head.rfind('[') + 1:-1] if head.endswith(']') else os.path.basename(head)
        rows.append((member, fields[0], fields[1]))
    return rows


def check(archives, layers, nm):
    """The references from a layer's object to a symbol that only a higher layer defines: (layer, object,
    symbol, the defining layer, its object, 'weak' when that definition is weak)."""
    rank = {layer: n for n, layer in enumerate(layers)}
    defined = {}  # symbol -> (rank, weak, layer, object): the lowest definition, a strong one first
    undefined = []
    for layer, archive in sorted(archives.items(), key=lambda item: rank[item[0]]):
        sources = object_sources(archive)
        for member, symbol, kind in read_symbols(nm, archive):
            obj = sources.get(member, member)
            if kind in STRONG or kind in WEAK:
                entry = (rank[layer], kind in WEAK, layer, obj)
                if symbol not in defined or entry < defined[symbol]:
                    defined[symbol] = entry
            elif kind == UNDEFINED:
                undefined.append((layer, obj, symbol))
    upward = set()
    for layer, obj, symbol in undefined:
        if symbol in defined and defined[symbol][0] > rank[layer]:
            _, weak, dlayer, dobj = defined[symbol]
            upward.add((layer, obj, symbol, dlayer, dobj, 'weak' if weak else ''))
    return sorted(upward)


def demangle(symbols):
    symbols = list(symbols)
    filt = shutil.which('c++filt')
    if not filt or not symbols:
        return {s: s for s in symbols}
    out = subprocess.run([filt], input='\n'.join(symbols) + '\n', capture_output=True, text=True).stdout
    lines = out.splitlines()
    return dict(zip(symbols, lines)) if len(lines) == len(symbols) else {s: s for s in symbols}


def report(archives, layers, nm, limit, quiet=False):
    missing = [layer for layer in layers if layer not in archives and layer not in ('program',)]
    upward = check(archives, layers, nm)
    if not quiet:
        names = demangle(sorted({row[2] for row in upward}))
        for layer, obj, symbol, dlayer, dobj, weak in upward:
            print('upward: %s %s: %s (defined%s in %s %s)' % (layer, obj, names[symbol], ' weak' if weak else '',
                                                              dlayer, dobj))
    print('link check: %d references reach a higher layer (limit %d); %d layer archives read%s'
          % (len(upward), limit, len(archives),
             ' (not found: %s)' % ' '.join(missing) if missing else ''))
    return 0 if len(upward) <= limit else 1


def self_test(cxx, ar, nm):
    with tempfile.TemporaryDirectory() as root:
        def build(layer, sources):
            objects = []
            for name, text in sources.items():
                path = os.path.join(root, name)
                open(path, 'w').write(text)
                subprocess.run([cxx, '-std=c++17', '-O1', '-c', path, '-o', path + '.o'], check=True)
                objects.append(path + '.o')
            archive = os.path.join(root, 'libmorvale_%s.a' % layer)
            subprocess.run([ar, 'qc', archive] + objects, check=True)
            return archive

        shared = ('struct Lent { virtual ~Lent(); virtual int twice(int v) const { return 2 * v; } };\n'
                  'struct Local { virtual int get() const { return 7; } };\n'
                  'inline int shared(int v) { static int calls = 0; return v + ++calls; }\n'
                  'int up(); int low();\n')
        low = build('low', {
            'low.cpp': shared + '#include <cstring>\n'
            'int low() { Local l; const Local* p = &l; return shared(int(std::strlen("x"))) + p->get(); }\n',
            'caller.cpp': shared + 'int callsUp() { return up(); }\n'
            'Lent* makesUp() { return new Lent; }\n'})
        high = build('high', {
            'high.cpp': shared + 'int up() { return low() + shared(1); }\n'
            'Lent::~Lent() = default;\n'})
        layers = ['low', 'high']
        archives = {'low': low, 'high': high}
        rows = check(archives, layers, nm)
        names = demangle(row[2] for row in rows)
        refs = sorted((row[1], names[row[2]]) for row in rows)
        # The call up and the class built low whose key function (its destructor) is defined high; the inline
        # function, the class without a key function, the call down and the C library are no references up.
        assert [r for r in refs if r[1] == 'up()'] == [('caller.cpp.o', 'up()')], refs
        assert any(r[0] == 'caller.cpp.o' and r[1].startswith('vtable for Lent') for r in refs), refs
        assert not any(r[0] == 'low.cpp.o' for r in refs), refs
        assert all(row[3] == 'high' and row[4] == 'high.cpp.o' for row in rows), rows
        assert report(archives, layers, nm, len(rows), quiet=True) == 0
        assert report(archives, layers, nm, len(rows) - 1, quiet=True) == 1
        assert not check({'low': low}, layers, nm)
    print('link check self-test passed')
    return 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--root', default=os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
    ap.add_argument('--build', default='build/ci', help='where to find the archives without --archive')
    ap.add_argument('--archive', action='append', default=[], metavar='LAYER=PATH')
    ap.add_argument('--limits', type=int, default=0, metavar='UPWARD')
    ap.add_argument('--nm', default='nm')
    ap.add_argument('--cxx', default='c++', help='the compiler of the self-test')
    ap.add_argument('--ar', default='ar', help='the archiver of the self-test')
    ap.add_argument('--quiet', action='store_true', help='print only the count')
    ap.add_argument('--self-test', action='store_true')
    args = ap.parse_args()
    if args.self_test:
        return self_test(args.cxx, args.ar, args.nm)
    layers = read_layers(os.path.abspath(args.root))
    if args.archive:
        archives = dict(a.split('=', 1) for a in args.archive)
    else:
        archives = find_archives(args.build, layers)
    unknown = sorted(set(archives) - set(layers))
    if unknown:
        print('link check: archives of no layer: ' + ' '.join(unknown))
        return 1
    return report(archives, layers, args.nm, args.limits, args.quiet)


if __name__ == '__main__':
    sys.exit(main())

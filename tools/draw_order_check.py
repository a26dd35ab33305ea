#!/usr/bin/env python3
"""Finds random draws whose order C++ leaves to the compiler.

The arguments of one call (and the operands of +, *, <, ... ) are evaluated in an order each compiler
picks for itself, so two draws from the game's generator in them land on different values under gcc and
clang, and two programs built by different compilers play different games. A braced list, the operands
of && || , ?: = << >>, and separate statements are evaluated in a defined order.

A draw is a call of the generator's functions, or of a function of the game that returns a value and
draws (found in the sources, over any depth of calls). Usage:
    draw_order_check.py <folder or file>...   report every such expression; exit 1 if there is one
    draw_order_check.py --self-test           run the checker over its own table of cases
"""
import os
import re
import sys

# The generator's own entry points (core/math/random.h, core/base/crt_rand.h).
BASE_DRAWS = {"randomUnit", "randomFloat", "randomInt", "randomChance", "nextRandom24", "crtRand"}

CONTROL_WORDS = {"if", "for", "while", "switch", "catch", "return", "sizeof", "alignof", "decltype",
                 "noexcept", "alignas", "throw", "case", "else", "do", "co_return", "static_assert",
                 "requires", "operator"}
# Operators whose operands are evaluated in a defined order; the rest leave it open.
SEQUENCING = {";", "&&", "||", "?", ":", "=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=",
              ">>=", "<<", ">>", "{", "}"}
PUNCTUATORS = ["->*", "<<=", ">>=", "<=>", "...", "::", "->", "++", "--", "<<", ">>", "<=", ">=", "==",
               "!=", "&&", "||", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", ".*"]
OPEN = {"(": ")", "[": "]", "{": "}"}
SOURCE_SUFFIXES = (".cpp", ".h", ".hpp", ".cc")


class Token:
    __slots__ = ("text", "line")

    def __init__(self, text, line):
        self.text = text
        self.line = line


class Group:
    """A bracketed run of items: tokens and nested groups."""
    __slots__ = ("open", "items", "line")

    def __init__(self, open_, line):
        self.open = open_
        self.items = []
        self.line = line


def tokenize(text):
    tokens = []
    i, line, n = 0, 1, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in " \t\r\f\v":
            i += 1
            continue
        if c == "#" and at_line_start:
            # A preprocessor line, with its continuations.
            while i < n and text[i] != "\n":
                if text[i] == "\\" and i + 1 < n and text[i + 1] == "\n":
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                i += 1
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
            continue
        raw = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 40])
        if raw:
            end = text.find(")" + raw.group(1) + '"', i)
            end = n if end < 0 else end + len(raw.group(1)) + 2
            line += text.count("\n", i, end)
            tokens.append(Token('""', line))
            i = end
            continue
        if c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            tokens.append(Token('""', line))
            i = j + 1
            continue
        word = re.match(r"[A-Za-z_]\w*|\.?\d(?:[\w.']|[eEpP][+-])*", text[i:i + 200])
        if word:
            w = word.group(0)
            if w in ("u8", "u", "U", "L") and i + len(w) < n and text[i + len(w)] in "\"'":
                i += len(w)
                continue
            tokens.append(Token(w, line))
            i += len(w)
            continue
        for p in PUNCTUATORS:
            if text.startswith(p, i):
                tokens.append(Token(p, line))
                i += len(p)
                break
        else:
            tokens.append(Token(c, line))
            i += 1
    return tokens


def build_tree(tokens):
    root = Group("", 1)
    stack = [root]
    for t in tokens:
        if t.text in OPEN:
            g = Group(t.text, t.line)
            stack[-1].items.append(g)
            stack.append(g)
        elif t.text in (")", "]", "}"):
            if len(stack) > 1 and OPEN[stack[-1].open] == t.text:
                stack.pop()
            # An unmatched closer is left out; the rest of the file still parses.
        else:
            stack[-1].items.append(t)
    return root


def is_word(item):
    return isinstance(item, Token) and (item.text[0].isalpha() or item.text[0] == "_")


BODY_AFTER = {"else", "do", "try", "const", "override", "final", "noexcept", "mutable"}


def is_body(items, k):
    """Whether the brace group at items[k] holds statements (a function's, lambda's or block's body)
    rather than being a braced list of values."""
    group = items[k]
    if group.open != "{":
        return False
    if any(isinstance(x, Token) and x.text == ";" for x in group.items):
        return True
    before = items[k - 1] if k > 0 else None
    if isinstance(before, Group):
        return before.open in ("(", "[", "{")
    return before is None or before.text in BODY_AFTER or before.text in (";", ":")


def split(items, cuts):
    """items cut at every item for which cuts(items, k) holds; the cutting items are dropped."""
    parts, part = [], []
    for k, x in enumerate(items):
        if cuts(items, k):
            parts.append(part)
            part = []
        else:
            part.append(x)
    parts.append(part)
    return parts


def is_comma(items, k):
    return isinstance(items[k], Token) and items[k].text == ","


def is_sequence_point(items, k):
    """An operator, block or statement head that orders what stands before it and after it."""
    x = items[k]
    if isinstance(x, Token):
        return x.text in SEQUENCING
    # A statement's keyword and its condition end what came before (if (draw()) return -draw();).
    return is_body(items, k) or k > 0 and isinstance(items[k - 1], Token) \
        and items[k - 1].text in CONTROL_WORDS


def is_operator(items, k):
    x = items[k]
    return isinstance(x, Token) and not is_word(x) and x.text not in (".", "->", "::", '""') \
        and not x.text[0].isdigit() and x.text[0] != "."


def calls_in(items, draws, bodies=False):
    """The names of the draws called among items, nested groups included; the bodies of lambdas and
    blocks only when asked (their draws do not run where they are written)."""
    found = []
    for k, x in enumerate(items):
        if isinstance(x, Group):
            if bodies or not is_body(items, k):
                found += calls_in(x.items, draws, bodies)
        elif x.text in draws and k + 1 < len(items) and isinstance(items[k + 1], Group) \
                and items[k + 1].open == "(":
            found.append(x.text)
    return found


def is_call_args(items, k):
    """Whether the paren group at items[k] is the argument list of a call (or of a constructor)."""
    if k == 0:
        return False
    before = items[k - 1]
    if isinstance(before, Group):
        return before.open in ("(", "[")
    if is_word(before):
        return before.text not in CONTROL_WORDS
    return before.text == ">"


def check_items(items, draws, context, report):
    """Checks one bracketed level. context: 'args' for a call's argument list, else 'plain'."""
    for k, x in enumerate(items):
        if isinstance(x, Group):
            inner = "args" if x.open == "(" and is_call_args(items, k) else "plain"
            check_items(x.items, draws, inner, report)
    segments = split(items, is_comma)
    if context == "args" and open_order(segments, draws, report, "call arguments"):
        return
    for segment in segments:
        # Operands of one expression between two sequence points.
        for run in split(segment, is_sequence_point):
            open_order(split(run, is_operator), draws, report, "operands")


def open_order(parts, draws, report, what):
    """Reports when more than one of parts draws; they run in an order the compiler picks."""
    drawing = [calls_in(p, draws) for p in parts if calls_in(p, draws)]
    if len(drawing) < 2:
        return False
    first = next(p for p in parts if p)
    report(first[0].line, what + " draw in an open order: " + ", ".join(d[0] for d in drawing))
    return True


def function_definitions(items, out):
    """(name, gives a value, body) of each function defined at this level or in classes/namespaces."""
    for k, x in enumerate(items):
        if not (isinstance(x, Group) and x.open == "{"):
            continue
        # The definition's head runs back to the previous statement or block.
        j = k - 1
        while j >= 0 and not (isinstance(items[j], Token) and items[j].text == ";") \
                and not (isinstance(items[j], Group) and items[j].open == "{"):
            j -= 1
        head = items[j + 1:k]
        # A label (public:) ends the head; a constructor's member initialisers follow its parameters.
        colon = next((h for h in range(len(head)) if isinstance(head[h], Token) and head[h].text == ":"),
                     None)
        if colon is not None and colon > 0 and is_word(head[colon - 1]) \
                and head[colon - 1].text in ("public", "private", "protected"):
            head = head[colon + 1:]
        elif colon is not None:
            head = head[:colon]
        # The name is the last word with a parameter list (a macro's call may stand before it).
        name = next((h for h in reversed(range(len(head) - 1)) if is_word(head[h])
                     and head[h].text not in CONTROL_WORDS and isinstance(head[h + 1], Group)
                     and head[h + 1].open == "("), None)
        words = [t.text for t in head[:name] if isinstance(t, Token)]
        if name is None or any(w in ("class", "struct", "namespace", "union", "enum") for w in words):
            function_definitions(x.items, out)
            continue
        # The return type ends before the name's qualifiers (C::D::name).
        start = name
        while start >= 2 and isinstance(head[start - 1], Token) and head[start - 1].text == "::" \
                and is_word(head[start - 2]):
            start -= 2
        last = head[start - 1] if start > 0 else None
        # A constructor (nothing before the name) makes an object, so it gives a value; a destructor not.
        gives = not (isinstance(last, Token) and last.text in ("void", "~"))
        out.append((head[name].text, gives, x))
    return out


def collect(paths):
    files = []
    for path in paths:
        if os.path.isfile(path):
            files.append(path)
            continue
        for folder, subfolders, names in os.walk(path):
            subfolders.sort()
            files += [os.path.join(folder, n) for n in sorted(names) if n.endswith(SOURCE_SUFFIXES)]
    return files


def find_draws(trees):
    """The base draws, and each function of the game all of whose definitions give a value and reach a
    draw (an override that does not draw, or a name shared with a function that does not, keeps a name
    out: the check cannot tell which one a call means)."""
    definitions = {}
    for tree in trees.values():
        for name, gives, body in function_definitions(tree.items, []):
            definitions.setdefault(name, []).append((gives, body))
    draws = set(BASE_DRAWS)
    while True:
        new = {name for name, found in definitions.items() if name not in draws
               and all(gives and calls_in(body.items, draws, bodies=True) for gives, body in found)}
        if not new:
            return draws
        draws |= new


def check_sources(sources):
    """sources: {name: text}. Returns the findings as 'name:line: message' lines."""
    trees = {name: build_tree(tokenize(text)) for name, text in sources.items()}
    draws = find_draws(trees)
    findings = []
    for name, tree in trees.items():
        seen = set()

        def report(line, message, name=name, seen=seen):
            if (line, message) not in seen:
                seen.add((line, message))
                findings.append(f"{name}:{line}: {message}")

        check_items(tree.items, draws, "plain", report)
    return findings


# (source, whether it must be reported), each checked as a file of its own.
SELF_TEST_CASES = [
    ("void f() { CVector v(randomFloat(-3, 3), 0.0f, randomFloat(-3, 3)); }", True),
    ("void f() { v = CVector(randomFloat(0, 1),\n randomFloat(0, 1), 0); }", True),
    ("void f() { g(h(randomInt(0, 3)), randomInt(0, 3)); }", True),
    ("void f() { float a = randomFloat(0, 1) + randomFloat(0, 2); }", True),
    ("void f() { return randomUnit() < randomUnit(); }", True),
    ("void f() { v = p + CVector(randomFloat(0, 1), 0, 0) * randomFloat(1, 2); }", True),
    ("void f() { x = static_cast<float>(randomInt(0, 3)) * static_cast<float>(crtRand()); }", True),
    ("void f() { emit(randomFloat(1, 2) * c, c, 0.0f,\n randomFloat(0, 1), &at); }", True),
    ("void f() { p = new CSpark(randomFloat(0, 1), randomFloat(0, 1)); }", True),
    ("void f() { g(c ? randomInt(0, 1) : 0, randomChance(0.5f)); }", True),
    # A function of the game that draws counts as a draw, over calls of calls.
    ("float calm() { return randomFloat(2, 20); }\n"
     "float twice() { return calm(); }\n"
     "void f() { g(twice(), calm()); }", True),
    ("CVector jitter() { return CVector{randomFloat(0, 1), 0, 0}; }\n"
     "void f() { g(jitter(), randomInt(0, 2)); }", True),
    ("IMPLEMENT_TYPE(CFlies, CActor)\nCVector CFlies::randomPoint(const CVector* p) const {\n"
     " return {randomFloat(0, 1), 0, 0}; }\n"
     "void CFlies::start() { CSpline s(randomPoint(nullptr), randomPoint(nullptr)); }", True),
    # Defined orders.
    ("void f() { CVector v{randomFloat(-3, 3), 0.0f, randomFloat(-3, 3)}; }", False),
    ("void f() { g({randomFloat(0, 1), randomFloat(0, 1)}); }", False),
    ("void f() { const float x = randomFloat(0, 1);\n const float z = randomFloat(0, 1);\n"
     " CVector v(x, 0, z); }", False),
    ("void f() { float a = randomFloat(0, 1), b = randomFloat(0, 1); }", False),
    ("void f() { if (randomChance(0.5f) && randomChance(0.2f)) g(); }", False),
    ("void f() { x = c ? randomInt(0, 1) : randomInt(2, 3); }", False),
    ("void f() { table[randomInt(0, 3)] = randomInt(0, 3); }", False),
    ("void f() { for (int i = randomInt(0, 3); i < 9; i += randomInt(1, 2)) g(i); }", False),
    ("void f() { g(randomFloat(0, 1), 2.0f, \"randomFloat(0, 1)\"); }", False),
    ("void f() { g(randomFloat(0, 1)); // h(randomFloat(0, 1), randomFloat(0, 1))\n }", False),
    ("void f() { a.pick(randomInt(0, 3)).set(randomInt(0, 3)); }", False),
    ("void f() { std::sort(a, b, [](int x, int y) { return randomInt(0, 1) < x; }); }", False),
    ("void f() { atOwnSpeed(randomInt(0, 3), [this] { v.x += randomFloat(0, 1); }); }", False),
    ("C::C() : a(randomFloat(0, 1)), b(randomFloat(0, 1)) {}", False),
    ("void f() { if (randomChance(0.5f)) return -randomFloat(0, 1); }", False),
    ("void f() { auto s = R\"(g(randomInt(0, 1), randomInt(0, 1)))\"; }", False),
    # A name that some definitions give without drawing (an override, a namesake) is left out: the check
    # cannot tell which one a call means.
    ("float CGun::damage() { return randomFloat(25, 35); }\nfloat CBox::damage() { return 5; }\n"
     "void f() { g(w->damage(), randomInt(0, 1)); }", False),
    # A value-giving function that does not draw is not a draw.
    ("float half(float x) { return x / 2; }\nvoid f() { g(half(1), half(2), randomInt(0, 1)); }", False),
]


def self_test():
    failures = 0
    for source, expected in SELF_TEST_CASES:
        found = check_sources({"case.cpp": source})
        if bool(found) != expected:
            failures += 1
            print(f"self-test: {'missed' if expected else 'wrongly reported'}:\n  {source}\n  {found}")
    print(f"self-test: {len(SELF_TEST_CASES) - failures} of {len(SELF_TEST_CASES)} cases right")
    return 1 if failures else 0


def main(argv):
    if argv == ["--self-test"]:
        return self_test()
    if not argv:
        print(__doc__.strip())
        return 2
    sources = {}
    for path in collect(argv):
        with open(path, encoding="utf-8", errors="replace") as f:
            sources[path] = f.read()
    findings = check_sources(sources)
    for line in findings:
        print(line)
    if findings:
        print(f"{len(findings)} expressions draw random numbers in an order the compiler picks: "
              "one draw per statement, or a braced list, in the order the values are listed")
        return 1
    print(f"{len(sources)} files: every draw is in a defined order")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

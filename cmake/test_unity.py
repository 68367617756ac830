#!/usr/bin/env python3
"""Writes one combined source for a group of test sources.

Each test source is included inside a namespace of its own, so file-local helpers, statics and
anonymous namespaces of different files cannot clash. The headers a source includes before its
first line of code are included first, at file scope, so that the source's own includes of them
inside its namespace find their guards already set. A source whose leading lines do more than
include headers (a definition or a condition before an include), or that includes a header
later, cannot be wrapped this way; nor can a source that defines what other files declare (one
with a header of its own name beside it, or without any test). Those compile on their own.

A header that turns library names into macros (the extension header of SQLite makes every
sqlite3_* call go through the extension's routine table) changes every source after it, so
sources whose includes reach such a header are grouped apart from those whose includes do not.

usage: test_unity.py SIZE OUTDIR NAME SOURCE...
  writes OUTDIR/NAME_<k>.cpp for groups of at most SIZE sources (a file only when its text
  changes) and prints, one per line, the sources to compile: the groups and the sources that
  compile alone.
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])')
# Headers meant to be read in place (tables pasted into an initializer) keep their position.
IN_PLACE = re.compile(r'\.(inc|def|tbl)[>"]$')


def prologue(path):
    """Returns (includes of the leading lines, whether the source can be wrapped)."""
    includes = []
    in_comment = False
    in_prologue = True
    with open(path, encoding='utf-8', errors='replace') as f:
        for raw in f:
            line = raw.strip()
            if in_comment:
                if '*/' in line:
                    in_comment = False
                    line = line.split('*/', 1)[1].strip()
                else:
                    continue
            if line.startswith('/*'):
                if '*/' not in line:
                    in_comment = True
                continue
            if not line or line.startswith('//'):
                continue
            m = INCLUDE.match(line)
            if in_prologue:
                if m:
                    includes.append(m.group(1))
                    continue
                if line.startswith('#'):
                    return includes, False
                in_prologue = False
            elif m and not IN_PLACE.search(m.group(1)):
                return includes, False
    return includes, True


def wrappable(path):
    if os.path.exists(os.path.splitext(path)[0] + '.h'):
        return False
    with open(path, encoding='utf-8', errors='replace') as f:
        if not re.search(r'^\s*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\s*\(', f.read(), re.M):
            return False
    return prologue(path)[1]


MACRO_HEADERS = ('sqlite3ext.h',)
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def reaches_macro_header(path, seen):
    """Whether the includes of PATH, followed through the project's headers, reach one of
    MACRO_HEADERS."""
    if path in seen:
        return False
    seen.add(path)
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            text = f.read()
    except OSError:
        return False
    for inc in re.findall(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', text, re.M):
        if os.path.basename(inc) in MACRO_HEADERS:
            return True
        for base in (os.path.dirname(path), ROOT, os.path.join(ROOT, 'tests')):
            cand = os.path.join(base, inc)
            if os.path.isfile(cand):
                if reaches_macro_header(os.path.normpath(cand), seen):
                    return True
                break
    return False


def write_group(out, sources):
    hoisted, seen = [], set()
    for src in sources:
        for inc in prologue(src)[0]:
            if inc not in seen:
                seen.add(inc)
                hoisted.append(inc)
    lines = ['// Generated from the test sources below; each keeps a namespace of its own.']
    lines += ['#include %s' % inc for inc in hoisted]
    for i, src in enumerate(sources):
        lines.append('namespace quillet_test_unit_%d {' % i)
        lines.append('#include "%s"' % src)
        lines.append('}  // namespace quillet_test_unit_%d' % i)
    text = '\n'.join(lines) + '\n'
    try:
        with open(out, encoding='utf-8') as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(out, 'w', encoding='utf-8') as f:
        f.write(text)


def main(argv):
    size, outdir, name, sources = int(argv[1]), argv[2], argv[3], argv[4:]
    alone = [s for s in sources if not s.endswith('.cpp') or not wrappable(s)]
    kinds = {}
    for src in sorted(s for s in sources if s not in alone):
        kinds.setdefault(reaches_macro_header(src, set()), []).append(src)
    os.makedirs(outdir, exist_ok=True)
    listed = list(alone)
    index = 0
    for kind in sorted(kinds):
        group = kinds[kind]
        count = (len(group) + size - 1) // size
        for k in range(count):
            out = os.path.join(outdir, '%s_%d.cpp' % (name, index))
            write_group(out, group[k::count])
            listed.append(out)
            index += 1
    print('\n'.join(listed))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))

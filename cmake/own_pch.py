#!/usr/bin/env python3
"""Chooses, for one target, the outside headers to precompile without letting
any file lean on a header it does not include itself.

A precompiled header is read before a file's own text, so a file compiled
with it sees every declaration it holds. That is harmless for a header the
file reaches through its own includes anyway; for any other it hides a
missing include, which a build without the precompiled header then finds.
So a file is given the precompiled header only when it reaches every header
in it, and the header holds those that spare the target's files the most.

Reaching is read from the include lines, following the project's headers and
Qt's: an include under #if counts as not reached, so the choice errs towards
compiling a file without the header, never the other way.

usage: own_pch.py CACHE_FILE CANDIDATES_HEADER QT_INCLUDE_DIR PROJECT_DIR... -- SOURCE...
prints the chosen headers, separated by ',', on the first line, and the
sources to compile without them, separated by ';', on the second.
"""
import json
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
GUARD = re.compile(r'#\s*ifndef\s+(\w+)')
IF = re.compile(r'#\s*if')
ENDIF = re.compile(r'#\s*endif')
DEFINE = re.compile(r'#\s*define\s+(\w+)')
FEWEST = 4


def main(argv):
    sep = argv.index('--')
    cache_file, candidates_file, qt, *projdirs = argv[1:sep]
    sources = [s for s in argv[sep + 1:] if s.endswith('.cpp') and os.path.isfile(s)]
    moddirs = sorted(os.path.join(qt, d) for d in os.listdir(qt) if d.startswith('Qt'))
    outside = [qt] + moddirs + ['/usr/include']
    # What each file includes, kept between the targets of one configuration
    # while the file is unchanged: Qt's headers are read once, not per target.
    try:
        with open(cache_file, encoding='utf-8') as f:
            kept = json.load(f)
    except (OSError, ValueError):
        kept = {}
    cache = {}

    def resolve(quoted, name, cur):
        dirs = ([os.path.dirname(cur)] if quoted else []) + projdirs + outside
        for d in dirs:
            p = os.path.join(d, name)
            if os.path.isfile(p):
                return os.path.realpath(p)
        return None

    def direct(path):
        if path in cache:
            return cache[path]
        stamp = os.stat(path).st_mtime_ns
        if path in kept and kept[path][0] == stamp:
            cache[path] = kept[path][1]
            return cache[path]
        found, depth, guard = [], 0, False
        lines = [l.strip() for l in open(path, encoding='utf-8', errors='replace') if l.lstrip().startswith('#')]
        for i, s in enumerate(lines):
            m = GUARD.match(s)
            d = DEFINE.match(lines[i + 1]) if m and not guard and i + 1 < len(lines) else None
            if d and d.group(1) == m.group(1):
                guard = True  # an include guard is no condition
                continue
            if IF.match(s):
                depth += 1
            elif ENDIF.match(s):
                depth = max(depth - 1, 0)
            elif depth == 0:
                m = INCLUDE.match(s)
                if m:
                    p = resolve(m.group(1) == '"', m.group(2), path)
                    if p:
                        found.append(p)
        cache[path] = found
        kept[path] = [stamp, found]
        return found

    def followed(p):
        # The standard library's own headers are not followed: no candidate is one.
        return p.startswith(qt) or not p.startswith('/usr/') or '/gtest/' in p or '/gmock/' in p

    def reached(path):
        seen, todo = set(), [path]
        while todo:
            p = todo.pop()
            if p in seen:
                continue
            seen.add(p)
            if followed(p):
                todo += direct(p)
        return seen

    def candidates(header):
        out = []
        for line in open(header, encoding='utf-8'):
            m = INCLUDE.match(line)
            if m and m.group(1) == '<':
                out.append(m.group(2))
            elif m:
                out = candidates(os.path.join(os.path.dirname(header), m.group(2))) + out
        return out

    # A candidate is reached when the file its Qt forwarding header names is.
    wanted = []
    for name in candidates(candidates_file):
        p = resolve(False, name, candidates_file)
        if p and followed(p):
            forwarded = os.path.basename(p)[:1].isupper() and direct(p)
            wanted.append((name, forwarded or [p]))
    own = {s: reached(os.path.realpath(s)) for s in sources}
    brings = {name: set().union(*(reached(t) for t in targets)) for name, targets in wanted}

    def reaches(s, name):
        return all(t in own[s] for t in dict(wanted)[name])

    # Headers are added while what they save grows: the files that still reach
    # every chosen one, times the header files they spare each of them.
    chosen, users, spared, best = [], list(sources), set(), 0
    while True:
        gain = []
        for name, _ in wanted:
            if name in chosen:
                continue
            left = [s for s in users if reaches(s, name)]
            gain.append((len(left) * len(spared | brings[name]), name, left))
        if not gain or max(gain)[0] <= best:
            break
        best, name, users = max(gain)
        chosen.append(name)
        spared |= brings[name]
    # A header precompiled for fewer files costs more than it spares.
    if len(users) < FEWEST:
        chosen, users = [], list(sources)
    chosen = [n for n, _ in wanted if n in chosen]
    without = [s for s in sources if s not in users]
    with open(cache_file + '.part', 'w', encoding='utf-8') as f:
        json.dump(kept, f)
    os.replace(cache_file + '.part', cache_file)
    print(','.join('<%s>' % n for n in chosen))
    print(';'.join(without))


if __name__ == '__main__':
    main(sys.argv)

#!/usr/bin/env python3
"""Holds every #include "..." of src/ to the order of src/layers.txt.

A file may include files of its own folder and of the folders on rows below
its own; folders on one row never include each other. A file belongs to the
longest folder of the order that holds it. The order in docs/architecture.md
must be the same rows.

tests/support sits above all of src/: its files include files of src/ and
of tests/support only (no suite's own helpers), and nothing of src/ includes
them.

Usage: check_layers.py SOURCE_DIR
"""
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.c', '.cc', '.cpp')
DOC_MARKER = '<!-- the rows of src/layers.txt -->'


def read_rows(lines):
    rows = []
    for line in lines:
        line = line.split('#', 1)[0].strip()
        if line:
            rows.append(line.split())
    return rows


def order_problems(rows, src):
    """The order itself: folders that exist, each named once, every top
    folder covered, and the rows of one top folder next to each other."""
    problems = []
    seen = set()
    for row in rows:
        for unit in row:
            if unit in seen:
                problems.append(f'{unit} is named twice')
            seen.add(unit)
            if not os.path.isdir(os.path.join(src, unit)):
                problems.append(f'{unit} is no folder of src/')
    tops = sorted(d for d in os.listdir(src) if os.path.isdir(os.path.join(src, d)))
    for top in tops:
        if not any(u == top or u.startswith(top + '/') for u in seen):
            problems.append(f'the top folder {top} has no row')
        row_numbers = [i for i, row in enumerate(rows) if any(u.split('/')[0] == top for u in row)]
        if row_numbers and row_numbers != list(range(row_numbers[0], row_numbers[-1] + 1)):
            problems.append(f'the rows of {top} are not next to each other')
    return problems


def unit_of(path, rank):
    """The longest folder of the order holding path (relative to src/)."""
    best = None
    for unit in rank:
        if path.startswith(unit + '/') and (best is None or len(unit) > len(best)):
            best = unit
    return best


def include_problems(rows, src):
    rank = {unit: i for i, row in enumerate(rows) for unit in row}
    problems = []
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, src).replace(os.sep, '/')
            unit = unit_of(path, rank)
            if unit is None:
                problems.append(f'src/{path}: in no folder of src/layers.txt')
                continue
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if os.path.isfile(os.path.join(src, target)):
                        resolved = target
                    else:
                        beside = os.path.normpath(os.path.join(folder, target))
                        resolved = os.path.relpath(beside, src).replace(os.sep, '/')
                        if resolved.startswith('..'):
                            continue  # outside src/: the public header
                    other = unit_of(resolved, rank)
                    if other is None or other == unit or rank[other] > rank[unit]:
                        continue
                    where = 'on the same row as' if rank[other] == rank[unit] else 'above'
                    problems.append(f'src/{path}:{number}: includes "{target}": {other} is {where} {unit} '
                                    f'in src/layers.txt')
    return problems


def support_problems(top):
    """tests/support above src/: it includes src/ and itself, and src/ never
    includes it."""
    src = os.path.join(top, 'src')
    support = os.path.join(top, 'tests', 'support')
    problems = []
    if not os.path.isdir(support):
        return problems
    for folder, _, names in os.walk(support):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            path = os.path.relpath(full, top).replace(os.sep, '/')
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m:
                        continue
                    target = m.group(1)
                    if target.startswith('support/') and os.path.isfile(os.path.join(top, 'tests', target)):
                        continue
                    if os.path.isfile(os.path.join(src, target)):
                        continue
                    if os.path.isfile(os.path.normpath(os.path.join(folder, target))):
                        continue
                    problems.append(f'{path}:{number}: includes "{target}", which is neither of src/ '
                                    f'nor of tests/support')
    for folder, _, names in os.walk(src):
        for name in sorted(names):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            full = os.path.join(folder, name)
            with open(full, encoding='utf-8', errors='replace') as f:
                for number, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if m and m.group(1).startswith('support/') and not os.path.isfile(os.path.join(src, m.group(1))):
                        path = os.path.relpath(full, top).replace(os.sep, '/')
                        problems.append(f'{path}:{number}: includes "{m.group(1)}": src/ never includes tests/support')
    return problems


def doc_problems(rows, doc_path):
    with open(doc_path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    try:
        start = lines.index(DOC_MARKER)
    except ValueError:
        return [f'{doc_path}: no line "{DOC_MARKER}" before the order']
    block = []
    inside = False
    for line in lines[start + 1:]:
        if line.startswith('```'):
            if inside:
                break
            inside = True
            continue
        if inside:
            block.append(line)
    if read_rows(block) != rows:
        return [f'{doc_path}: the order shown differs from src/layers.txt']
    return []


def main():
    top = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', '..'))
    src = os.path.join(top, 'src')
    with open(os.path.join(src, 'layers.txt'), encoding='utf-8') as f:
        rows = read_rows(f)
    problems = order_problems(rows, src)
    if not problems:
        problems = (include_problems(rows, src) + support_problems(top) +
                    doc_problems(rows, os.path.join(top, 'docs', 'architecture.md')))
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} against the layer order')
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())

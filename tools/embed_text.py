#!/usr/bin/env python3
"""Writes a C++ source defining one char array holding a text file's bytes.
Usage: embed_text.py INPUT OUTPUT NAMESPACE NAME
"""
import sys


def main():
    source, target, namespace, name = sys.argv[1:5]
    with open(source, 'rb') as f:
        data = f.read()
    rows = []
    for i in range(0, len(data), 16):
        rows.append('  ' + ', '.join(str(b) for b in data[i:i + 16]) + ',')
    text = (f'// Generated from {source.split("/")[-1]} by embed_text.py: do not edit.\n'
            f'namespace {namespace} {{\n'
            f'extern const char {name}[];\n'
            f'const char {name}[] = {{\n' + '\n'.join(rows) + '\n  0};\n'
            f'}}  // namespace {namespace}\n')
    with open(target, 'w') as f:
        f.write(text)
    return 0


if __name__ == '__main__':
    sys.exit(main())

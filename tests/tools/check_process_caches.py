#!/usr/bin/env python3
"""Holds the process-wide state of src/ and tests/support to tests/tools/process_state.txt.

Every variable of static storage that can change (a static, a thread_local,
a variable at namespace scope; locks aside) must be listed there, either as
a cache with the function that empties it, which must then be registered
with ProcessCacheRegistration (so that ResetProcessCachesForTesting reaches
it), or as state that is no cache, with the reason. A new cache therefore
cannot be left out of the tests' reset without this test failing.

Usage: check_process_caches.py SOURCE_DIR
"""
import os
import re
import sys

SOURCE_SUFFIXES = ('.h', '.cpp')
LOCK_TYPES = re.compile(r'^((std::)?(mutex|recursive_mutex|shared_mutex|once_flag)|((Vurn::)?Platform::)?ProcessLock)$')
NOT_A_VARIABLE = re.compile(
    r'^(using|typedef|template|struct|class|union|enum|extern|friend|return|namespace|'
    r'static_assert|public|private|protected|if|for|while|switch|case|default|break|continue|goto|delete|throw)\b')


def strip(text):
    """The text without comments, string and character literals and
    preprocessor lines; line breaks are kept."""
    out = []
    i, n = 0, len(text)
    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == '#':
            j = i
            while True:  # a directive, with its continuation lines
                j = text.find('\n', j)
                if j < 0:
                    j = n
                    break
                if text[j - 1] != '\\':
                    break
                j += 1
            out.append('\n' * text.count('\n', i, j))
            i = j
            continue
        if c == '\n':
            at_line_start = True
            out.append(c)
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith('//', i):
            j = text.find('\n', i)
            i = n if j < 0 else j
            continue
        if text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
            continue
        m = re.match(r'R"([^(\s]*)\(', text[i:i + 20]) if c == 'R' else None
        if m:
            end = ')' + m.group(1) + '"'
            j = text.find(end, i)
            j = n if j < 0 else j + len(end)
            out.append('""' + '\n' * text.count('\n', i, j))
            i = j
            continue
        if c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            out.append(c + c)
            i = j + 1
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def without_template_arguments(text):
    out, depth = [], 0
    for c in text:
        if c == '<':
            depth += 1
        elif c == '>' and depth:
            depth -= 1
        elif depth == 0:
            out.append(c)
    return ''.join(out)


def variable(statement):
    """(type, name) when the statement declares one variable, else None."""
    head = statement.split('=', 1)[0].strip()
    head = re.sub(r'\[[^\]]*\]\s*$', '', head).strip()  # an array
    bare = without_template_arguments(head)
    if '(' in bare or not bare or NOT_A_VARIABLE.match(bare):
        return None
    m = re.match(r'^(.*?)[\s\*&]+(\w+)$', head)
    if not m or not re.match(r'^[\w:<>,\s\*&()]+$', m.group(1)):
        return None
    return m.group(1).strip(), m.group(2)


def constant(statement):
    """True when what the statement declares cannot change: const or
    constexpr, and not a pointer to const that may be pointed elsewhere."""
    if not re.match(r'^(const|constexpr|inline\s+const|inline\s+constexpr)\b', statement):
        return False
    head = without_template_arguments(statement.split('=', 1)[0])
    return not re.search(r'\*\s*\w+\s*$', head) or statement.startswith('constexpr')


def process_state(path):
    """(line, name, type) of each variable of static storage in the file
    that is not constant."""
    text = strip(open(path, encoding='utf-8').read())
    found = []
    scopes = []  # 'namespace', 'class' or 'code' for each open brace
    statement, line, start = '', 1, 1
    after_typedef = False
    for c in text:
        if c == '\n':
            line += 1
        if c not in '{};':
            if not statement.strip():
                start = line
            statement += c
            continue
        s = ' '.join(statement.split())
        in_code = 'code' in scopes
        in_class = bool(scopes) and scopes[-1] in ('class', 'typedef')
        if c in ';{' and s and not after_typedef:
            m = re.match(r'^(?:inline\s+)?(static|thread_local)\s+(?:thread_local\s+|static\s+)?(.*)$', s)
            declared = None
            if m:
                if not constant(m.group(2)):
                    declared = variable(m.group(2))
            elif not in_code and not in_class and not constant(s):
                declared = variable(s)
            if declared and not LOCK_TYPES.match(declared[0].replace('static ', '')):
                found.append((start, declared[1], declared[0]))
        after_typedef = False
        if c == '{':
            if re.match(r'^(inline\s+)?namespace\b', s) or s.startswith('extern ""'):
                scopes.append('namespace')
            elif re.match(r'^(typedef\s+)?(template\s*<.*>\s*)?(struct|class|union|enum)\b', s) and '(' not in s \
                    and '=' not in s:
                scopes.append('class' if not s.startswith('typedef') else 'typedef')
            else:
                scopes.append('code')
        elif c == '}':
            if scopes:
                after_typedef = scopes.pop() == 'typedef'
        statement, start = '', line
    return found


def read_list(path):
    entries = {}
    problems = []
    for number, raw in enumerate(open(path, encoding='utf-8'), 1):
        text = raw.split('#', 1)[0].strip()
        if not text:
            continue
        parts = text.split(None, 3)
        if len(parts) < 4 or parts[2] not in ('reset', 'keep'):
            problems.append(f'{path}:{number}: not "FILE NAME reset FUNCTION" or "FILE NAME keep REASON"')
            continue
        entries[(parts[0], parts[1])] = (parts[2], parts[3], number)
    return entries, problems


def main():
    top = sys.argv[1]
    src = os.path.join(top, 'src')
    list_path = os.path.join(top, 'tests', 'tools', 'process_state.txt')
    entries, problems = read_list(list_path)
    found = {}
    registered = set()
    # tests/support is held to the list as src/ is: what it keeps across tests
    # must be emptied between them too.
    roots = [src, os.path.join(top, 'tests', 'support')]
    for folder, _, files in (walked for root in roots if os.path.isdir(root) for walked in os.walk(root)):
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, top).replace(os.sep, '/')
            for line, variable_name, _ in process_state(path):
                found.setdefault((relative, variable_name), line)
            text = open(path, encoding='utf-8').read()
            registered.update(re.findall(r'ProcessCacheRegistration\s+\w+\s*[({]\s*&(?:\w+::)*(\w+)\s*[)}]', text))
    for (relative, name), line in sorted(found.items()):
        if (relative, name) not in entries:
            problems.append(f'{relative}:{line}: "{name}" is process-wide state that process_state.txt does not '
                            'name (a cache registers its reset with ProcessCacheRegistration and is listed as '
                            '"reset FUNCTION"; other state is listed as "keep REASON")')
    for (relative, name), (kind, what, number) in sorted(entries.items(), key=lambda e: e[1][2]):
        if (relative, name) not in found:
            problems.append(f'{list_path}:{number}: {relative} holds no process-wide "{name}" any more')
        elif kind == 'reset' and what not in registered:
            problems.append(f'{list_path}:{number}: {what}, the reset of "{name}", is not registered with '
                            'ProcessCacheRegistration, so ResetProcessCachesForTesting never runs it')
    for problem in problems:
        print(problem)
    if problems:
        print(f'{len(problems)} problem(s) with the process-wide state')
        return 1
    print(f'{len(found)} process-wide variables, {len(registered)} registered resets')
    return 0


if __name__ == '__main__':
    sys.exit(main())

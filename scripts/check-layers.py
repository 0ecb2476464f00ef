#!/usr/bin/env python3
"""Checks the direction of the program's dependencies.

Each folder of the program below is a node with a rank. A file may include
only headers of its own node and of nodes ranked below it; two nodes of the
same rank (the drawing window and the table window) never include each other.
A file's node is the longest folder of the table that holds it. Tests,
benchmarks and tools may include anything and are not checked.

    scripts/check-layers.py [root]

Prints each forbidden include as `file:line -> header` and exits non-zero.
Accepted exceptions are listed in scripts/layer-exceptions.txt, one a line:
`file -> header  # why`; an exception that no longer matches an include is
an error too, so the list only ever shrinks.
"""
import os
import re
import sys

# rank, node, what it holds
LAYERS = [
    (0, 'platform', 'system seams, SQLite, the grid CVuRaVO over wxGrid (platform/vuravo), messages'),
    (1, 'lib/VeltranoMfc', 'grid and expression evaluator (our library)'),
    (2, 'lib/Ordaline', 'CAD control, drawing model, project store (Project, Drawing, RowData, ManageFile)'),
    (3, 'calc', 'formulas, rule language, review quantities'),
    (4, 'updater', "the updater's settings and install (shared with the Novaltic program)"),
    (5, 'project', 'project folders, names, loading, recycle bin (no window)'),
    (6, 'libraries/records', 'library records and files: norm/bill libraries, templates, common groups, pinyin'),
    (7, 'settings/store', 'settings database, SettingsBlock (AppSettings.h), project register, related-item store'),
    (8, 'workbook', '.xlsx writer (XlsxWorkbook), .xlsx/.xls reader, compound-file check'),
    (9, 'tables/fill', 'table fill, summary entries, category/saved orders, auto-assignment plan'),
    (10, 'ui', 'widgets and small windows that know no subsystem: toolbars, TickList, menus, command ids, '
               'file dialogs, progress dialog'),
    (11, 'export', 'table snapshot writer (TableExport) and the export question dialog'),
    (12, 'libraries', 'library dialogs (browser, templates, related items, common groups)'),
    (13, 'settings', 'the settings window and its pages'),
    (14, 'drawing', 'the drawing window (ChildFrame, CVeltranoView, commands) and its panes (drawing/panes)'),
    (14, 'tables', 'the table window (TableFrame, CTableView, panes) and reconciliation (tables/reconcile)'),
    (15, 'app', 'the application object, main frame, project manager, window openers, project commands, shell'),
]
RANK = {node: rank for rank, node, _ in LAYERS}
# Headers of our libraries are included by their library's name.
LIBRARY_ROOTS = {'Ordaline': 'lib/Ordaline', 'VeltranoMfc': 'lib/VeltranoMfc'}
NOT_CHECKED = ('tests/', 'bench/', 'tools/', 'build/', 'cmake/')
# Both forms: a header of the program named in angle brackets is found
# through the include roots all the same.
INCLUDE = re.compile(r'\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')


def node_of(path):
    best = None
    for node in RANK:
        if (path == node or path.startswith(node + '/')) and (best is None or len(node) > len(best)):
            best = node
    return best


def resolve(root, including, header):
    """The included file's path from the root, as the compiler finds it
    (the including file's folder first, then the include roots)."""
    for base in (os.path.dirname(including), '', 'lib'):
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate
    first = header.split('/')[0]
    if first in LIBRARY_ROOTS:
        return LIBRARY_ROOTS[first] + header[len(first):]
    return None


def program_files(root):
    for top in sorted({node.split('/')[0] for node in RANK}):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(('.cpp', '.h')):
                    path = os.path.relpath(os.path.join(folder, name), root)
                    if not path.startswith(NOT_CHECKED):
                        yield path


def read_exceptions(path):
    exceptions = {}
    if not os.path.isfile(path):
        return exceptions
    for number, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.split('#', 1)[0].strip()
        if not line:
            continue
        if '->' not in line:
            sys.exit('%s:%d: expected "file -> header  # why"' % (path, number))
        source, header = (part.strip() for part in line.split('->', 1))
        exceptions[(source, header)] = number
    return exceptions


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(__file__), '..'))
    exceptions_path = os.path.join(root, 'scripts', 'layer-exceptions.txt')
    exceptions = read_exceptions(exceptions_path)
    used = set()
    offences = []
    edges = set()                 # (node, node) of every include let through
    for path in program_files(root):
        own = node_of(path)
        if own is None:
            continue
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                header = m.group(1) or m.group(2)
                target = resolve(root, path, header)
                other = node_of(target) if target else None
                if other is None or other == own:
                    continue
                if RANK[other] < RANK[own]:
                    edges.add((own, other))
                elif (path, header) in exceptions:
                    used.add((path, header))
                    edges.add((own, other))
                else:
                    offences.append('%s:%d -> %s  (%s, rank %d, includes %s, rank %d)'
                                    % (path, number, header, own, RANK[own], other, RANK[other]))

    # Includes that only go down the ranks cannot form a cycle; an exception
    # that goes up may, and a cycle between folders is never accepted.
    cycle = find_cycle(edges)
    stale = sorted(set(exceptions) - used)
    for line in offences:
        print(line)
    for source, header in stale:
        print('%s:%d: exception "%s -> %s" matches no forbidden include; remove it'
              % (os.path.relpath(exceptions_path, root), exceptions[(source, header)], source, header))
    if cycle:
        print('the folders include each other in a cycle: ' + ' -> '.join(cycle))
    if offences:
        print('check-layers: %d includes of a folder at the same or a higher rank '
              '(the table is in scripts/check-layers.py)' % len(offences))
    if offences or stale or cycle:
        sys.exit(1)


def find_cycle(edges):
    graph = {}
    for a, b in edges:
        graph.setdefault(a, []).append(b)
    state, stack = {}, []

    def visit(node):
        state[node] = 'open'
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 'open':
                return stack[stack.index(nxt):] + [nxt]
            if nxt not in state:
                found = visit(nxt)
                if found:
                    return found
        stack.pop()
        state[node] = 'done'
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node)
            if found:
                return found
    return None


if __name__ == '__main__':
    main()

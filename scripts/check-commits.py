#!/usr/bin/env python3
"""Checks that the drawing window changes its project through undo steps.

A change of the drawing window is made by its undo step: the command builds
the step and CVeltranoView::MakeStep plays its redo in one transaction and
pushes it (drawing/UndoReplay.h), so that the first doing and every redo are
one piece of code. A file of the drawing window (drawing/, drawing/panes/)
that opens a platform::Transaction or pushes a step of its own making with
BeginUndoStep orders lock, store, memory and history by hand again.

    scripts/check-commits.py [root]

Prints each such file with its count and exits non-zero. The handlers not
yet made through their steps are listed in scripts/commit-exceptions.txt,
one a line: `file count`; a file with more uses than listed fails, and so
does one with fewer (lower its count, or drop the line at zero), so the
list only ever shrinks.
"""
import os
import re
import sys

# The commit object itself, and the view that declares and makes steps.
OWN = {
    'drawing/UndoReplay.h', 'drawing/UndoReplay.cpp', 'drawing/UndoReplayModify.cpp',
    'drawing/UndoReplayOther.cpp', 'drawing/VeltranoView.h',
}
USE = re.compile(r'\bplatform::Transaction\b|\bBeginUndoStep\s*\(')
# The definition of BeginUndoStep is no use of it.
DEFINITION = re.compile(r'\bCVeltranoView::BeginUndoStep\s*\(')


def uses(path):
    count = 0
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            code = line.split('//', 1)[0]
            if DEFINITION.search(code):
                continue
            count += len(USE.findall(code))
    return count


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    found = {}
    for folder, _, files in os.walk(os.path.join(root, 'drawing')):
        for name in files:
            if not name.endswith(('.cpp', '.h')):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root).replace(os.sep, '/')
            if rel in OWN:
                continue
            n = uses(path)
            if n:
                found[rel] = n
    allowed = {}
    with open(os.path.join(root, 'scripts', 'commit-exceptions.txt'), encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].strip()
            if line:
                rel, count = line.split()
                allowed[rel] = int(count)
    failed = False
    for rel in sorted(set(found) | set(allowed)):
        have, may = found.get(rel, 0), allowed.get(rel, 0)
        if have > may:
            print(f'{rel}: {have} transactions or undo steps of its own (listed {may}); make the change '
                  'through its step (CVeltranoView::MakeStep)')
            failed = True
        elif have < may:
            print(f'{rel}: {have} transactions or undo steps of its own, listed {may}: lower its line in '
                  'scripts/commit-exceptions.txt')
            failed = True
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())

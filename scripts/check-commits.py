#!/usr/bin/env python3
"""Checks that the drawing window changes its project through undo steps.

A change of the drawing window is made by its undo step: the command builds
the step and CVeltranoView::MakeStep plays its redo in one transaction and
pushes it (drawing/UndoReplay.h), so that the first doing and every redo are
one piece of code. A file of the drawing window (drawing/, drawing/panes/)
that opens a platform::Transaction or pushes a step of its own making with
PushUndoStep orders lock, store, memory and history by hand again.

    scripts/check-commits.py [root]

Prints each such file with its count and exits non-zero.
"""
import os
import re
import sys

# The commit object itself, and the view that declares and makes steps.
OWN = {
    'drawing/UndoReplay.h', 'drawing/UndoReplay.cpp', 'drawing/UndoReplayModify.cpp',
    'drawing/UndoReplayOther.cpp', 'drawing/VeltranoView.h',
}
USE = re.compile(r'\bplatform::Transaction\b|\bPushUndoStep\s*\(')
# The definition of PushUndoStep is no use of it.
DEFINITION = re.compile(r'\bCVeltranoView::PushUndoStep\s*\(')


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
    for rel, n in sorted(found.items()):
        print(f'{rel}: {n} transactions or undo steps of its own; make the change through its step '
              '(CVeltranoView::MakeStep) or, keeping none, through CVeltranoView::Commit')
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())

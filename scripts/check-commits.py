#!/usr/bin/env python3
"""Checks that the drawing window reaches the project store only through
its commit object.

A change of the drawing window is made by its undo step or, keeping none,
by CVeltranoView::Commit; both run their work in one ReplayContext
(drawing/UndoReplay.h), the only part of the window that holds the store.
Its writes are named members of the context, so a write outside it does not
compile as long as no other file of the window sees the store's class: no
file under drawing/ but drawing/UndoReplay*.cpp includes
Ordaline/ManageFile.h, directly or through any header of the program (the
window reads through Ordaline/ProjectReads.h). The compiler cannot check an
include path, so this script does; it also finds what the context cannot
fence off: the project's connection (Project::Db(), which the window hands
to the reads) used for SQL of the window's own (Execute, Prepare or SQLite
itself), a platform::Transaction opened in the window, or a step pushed
without its change (PushUndoStep, which only MakeStep calls).

The data-add page's dialogs (every file under libraries/ but its records,
and the configuration-list manager settings/DialogPeizhi.*) are held to
the same door: they read and change the project's records only through the
page (CDataAddPage), so they see neither the store (Ordaline/ManageFile.h,
Ordaline/ProjectReads.h) nor the project itself (a Project pointer or
reference), and run no SQL on a project's connection. Neither they nor the
drawing window read or write the program files every window shares (the
item templates, the common groups) but through those files' owners.

    scripts/check-commits.py [root]

Prints each offending file and exits non-zero.
"""
import os
import re
import sys

STORE = 'lib/Ordaline/ManageFile.h'
# The commit object itself, and the view that declares and makes steps.
OWN = re.compile(r'^drawing/UndoReplay[A-Za-z]*\.cpp$')
DECLARES = {'drawing/UndoReplay.h', 'drawing/VeltranoView.h'}
# Both forms: a header of the program named in angle brackets is found
# through the include roots all the same.
INCLUDE = re.compile(r'\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
USE = re.compile(r'\bplatform::Transaction\b|\bPushUndoStep\s*\(')
# SQL of the window's own on a connection: every read goes through
# Ordaline/ProjectReads.h, every write through the commit object.
SQL = re.compile(r'(?:\.|->)\s*(?:Execute|Prepare)\s*\(|\bsqlite3_\w+\s*\(')
# The definition of PushUndoStep is no use of it.
DEFINITION = re.compile(r'\bCVeltranoView::PushUndoStep\s*\(')
# The page's dialogs and what they must not see.
DIALOG_FOLDERS = ('libraries',)
DIALOG_SKIP = re.compile(r'^libraries/records/')
DIALOG_FILES = re.compile(r'^settings/DialogPeizhi\.(cpp|h)$')
READS = 'lib/Ordaline/ProjectReads.h'
# The program files every window shares (the item templates, the common
# groups) are read and written by their owners alone: a call of a file's own
# reader or writer (with its arguments; the page's members of the same names
# take none) outside libraries/records/.
PROGRAM_FILES = re.compile(r'\b(?:LoadItemTemplateLibrary|SaveItemTemplateLibrary|OpenCommonGroups|'
                           r'ReadCommonGroups|WriteCommonGroups)\s*\(\s*[^)\s]')
PROJECT = re.compile(r'\bProject\s*[*&]|\bPageProject\s*\(|(?:\.|->)\s*Db\s*\(')
LIBRARY_ROOTS = {'Ordaline': 'lib/Ordaline', 'VeltranoMfc': 'lib/VeltranoMfc'}


def resolve(root, including, header):
    for base in (os.path.dirname(including), '', 'lib'):
        candidate = os.path.normpath(os.path.join(base, header))
        if os.path.isfile(os.path.join(root, candidate)):
            return candidate.replace(os.sep, '/')
    first = header.split('/')[0]
    if first in LIBRARY_ROOTS:
        return LIBRARY_ROOTS[first] + header[len(first):]
    return None


def includes(root, path, cache):
    if path not in cache:
        found = []
        full = os.path.join(root, path)
        if os.path.isfile(full):
            with open(full, encoding='utf-8', errors='replace') as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m:
                        target = resolve(root, path, m.group(1) or m.group(2))
                        if target:
                            found.append(target)
        cache[path] = found
    return cache[path]


def store_path(root, path, cache, stores=(STORE,)):
    """The chain of includes from `path` to one of the store's headers, or None."""
    seen = {path}
    todo = [(path, [path])]
    while todo:
        current, chain = todo.pop()
        for target in includes(root, current, cache):
            if target in stores:
                return chain + [target]
            if target not in seen:
                seen.add(target)
                todo.append((target, chain + [target]))
    return None


def uses(path, pattern):
    count = 0
    with open(path, encoding='utf-8', errors='replace') as f:
        for line in f:
            code = line.split('//', 1)[0]
            if DEFINITION.search(code):
                continue
            count += len(pattern.findall(code))
    return count


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    cache = {}
    offences = []
    for folder, dirs, files in os.walk(os.path.join(root, 'drawing')):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(('.cpp', '.h')):
                continue
            rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
            if OWN.match(rel):
                continue
            chain = store_path(root, rel, cache)
            if chain:
                offences.append(f'{rel}: sees the project store ({" -> ".join(chain)}); write through a named '
                                'member of ReplayContext, read through Ordaline/ProjectReads.h')
            if uses(os.path.join(root, rel), SQL):
                offences.append(f'{rel}: runs SQL of its own; read through Ordaline/ProjectReads.h, write through '
                                'a named member of ReplayContext')
            if uses(os.path.join(root, rel), PROGRAM_FILES):
                offences.append(f'{rel}: reads or writes a program file the windows share; read and save it '
                                'through its owner (Program().ItemTemplates(), Program().CommonGroups())')
            if rel not in DECLARES and uses(os.path.join(root, rel), USE):
                offences.append(f'{rel}: opens a transaction or pushes an undo step of its own; make the change '
                                'through its step (CVeltranoView::MakeStep) or, keeping none, through '
                                'CVeltranoView::Commit')
    dialogs = []
    for top in DIALOG_FOLDERS + ('settings',):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                rel = os.path.relpath(os.path.join(folder, name), root).replace(os.sep, '/')
                if not name.endswith(('.cpp', '.h')) or DIALOG_SKIP.match(rel):
                    continue
                if top == 'settings' and not DIALOG_FILES.match(rel):
                    continue
                dialogs.append(rel)
    for rel in dialogs:
        chain = store_path(root, rel, cache, (STORE, READS))
        if chain:
            offences.append(f'{rel}: a dialog of the data-add page sees the project store ({" -> ".join(chain)}); '
                            'read and change the project through the page (CDataAddPage)')
        if uses(os.path.join(root, rel), PROJECT):
            offences.append(f'{rel}: a dialog of the data-add page holds the project; read and change it through '
                            'the page (CDataAddPage)')
        if uses(os.path.join(root, rel), SQL):
            offences.append(f'{rel}: a dialog of the data-add page runs SQL of its own; read and change the '
                            'project through the page (CDataAddPage)')
        if uses(os.path.join(root, rel), PROGRAM_FILES):
            offences.append(f'{rel}: a dialog of the data-add page reads or writes a program file the windows '
                            'share; read and save it through the page (CDataAddPage)')
    for line in offences:
        print(line)
    return 1 if offences else 0


if __name__ == '__main__':
    sys.exit(main())

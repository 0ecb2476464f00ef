#!/usr/bin/env python3
"""The commit and layer checks (scripts/check-commits.py,
scripts/check-layers.py) find a forbidden include in either form,
"header" or <header>: a file of the drawing window that includes the
store's header, or the table window's, is refused both ways, and so is a
dialog of the data-add page that includes the store or its reads.

    tests/support/check-scripts-test.py <source root>
"""
import os
import subprocess
import sys
import tempfile


def run(script, root):
    done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
    return done.returncode, done.stdout


def main():
    source = os.path.abspath(sys.argv[1])
    failures = []
    cases = [
        ('check-commits.py', 'Ordaline/ManageFile.h', 'lib/Ordaline/ManageFile.h', 'drawing/Window.cpp'),
        ('check-layers.py', 'tables/TableFrame.h', 'tables/TableFrame.h', 'drawing/Window.cpp'),
        ('check-commits.py', 'Ordaline/ManageFile.h', 'lib/Ordaline/ManageFile.h', 'libraries/Dialog.cpp'),
        ('check-commits.py', 'Ordaline/ProjectReads.h', 'lib/Ordaline/ProjectReads.h', 'settings/DialogPeizhi.cpp'),
    ]
    for script, header, path, offender in cases:
        for form in ('"%s"', '<%s>'):
            include = '#include ' + form % header
            with tempfile.TemporaryDirectory() as root:
                for name, text in ((path, '#pragma once\n'),
                                   (offender, include + '\n#include <vector>\n')):
                    os.makedirs(os.path.dirname(os.path.join(root, name)), exist_ok=True)
                    with open(os.path.join(root, name), 'w', encoding='utf-8') as f:
                        f.write(text)
                code, out = run(os.path.join(source, 'scripts', script), root)
                if code == 0 or offender not in out:
                    failures.append('%s let "%s" through (exit %d): %s' % (script, include, code, out.strip()))
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

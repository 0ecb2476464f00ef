#!/usr/bin/env python3
"""The build scripts keep the settings they are given:

- scripts/configure.sh configures afresh a tree configured with other
  compilers, where CMake dropped every -D given with the new compilers (a
  test tree built without sanitizers, without unity batches and with
  precompiled headers, with nothing but a CMake warning to tell), and stops
  naming a setting the tree does not hold;
- scripts/check-includes.sh --built compiles again a source the build
  compiled after a precompiled header, which may hold what the source uses
  without including it; a source compiled with nothing before it needs no
  second compile.

    tests/support/build-scripts-test.py <source root>
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

PROJECT = """cmake_minimum_required(VERSION 3.16)
project(settings C CXX)
option(WANTED "a setting the caller gives" OFF)
set(FORCED OFF CACHE BOOL "a setting the project overrides" FORCE)
"""


def cached(build, name):
    with open(os.path.join(build, 'CMakeCache.txt')) as cache:
        for line in cache:
            if line.startswith(name + ':'):
                return line.split('=', 1)[1].strip()
    return None


def configure_cases(source, failures):
    script = os.path.join(source, 'scripts', 'configure.sh')
    with tempfile.TemporaryDirectory() as top:
        project, build = os.path.join(top, 'project'), os.path.join(top, 'build')
        os.makedirs(project)
        with open(os.path.join(project, 'CMakeLists.txt'), 'w') as f:
            f.write(PROJECT)
        # A tree configured with GCC, as the test command once did.
        subprocess.run(['cmake', '-S', project, '-B', build, '-DCMAKE_C_COMPILER=gcc',
                        '-DCMAKE_CXX_COMPILER=g++', '-DWANTED=ON'], check=True, capture_output=True)
        done = subprocess.run(['bash', script, build, project, '-DCMAKE_C_COMPILER=clang',
                               '-DCMAKE_CXX_COMPILER=clang++', '-DWANTED=ON'], capture_output=True, text=True)
        if done.returncode != 0:
            failures.append('configure.sh failed on a tree of other compilers: ' + done.stderr)
        if cached(build, 'WANTED') != 'ON':
            failures.append('the tree of other compilers lost WANTED=ON: %s' % cached(build, 'WANTED'))
        if 'clang' not in os.path.basename(cached(build, 'CMAKE_CXX_COMPILER') or ''):
            failures.append('the tree kept its compiler %s' % cached(build, 'CMAKE_CXX_COMPILER'))
        done = subprocess.run(['bash', script, build, project, '-DCMAKE_C_COMPILER=clang',
                               '-DCMAKE_CXX_COMPILER=clang++', '-DFORCED=ON'], capture_output=True, text=True)
        if done.returncode == 0 or 'FORCED' not in done.stderr:
            failures.append('configure.sh let a setting the tree does not hold pass (exit %d): %s'
                            % (done.returncode, done.stderr))


def include_cases(source, failures):
    # A source using std::vector without including <vector>, as the build
    # compiled it: after a precompiled header (GCC's and clang's spelling),
    # or with nothing before it.
    cases = [
        ('after GCC\'s precompiled header', ['-include', '{build}/cmake_pch.hxx', '-Winvalid-pch'], True),
        ('after clang\'s precompiled header',
         ['-Xclang', '-include-pch', '-Xclang', '{build}/cmake_pch.hxx.pch', '-Xclang', '-include', '-Xclang',
          '{build}/cmake_pch.hxx'], True),
        ('with nothing before it', [], False),
    ]
    for what, pch, parsed in cases:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, 'scripts'))
            shutil.copy(os.path.join(source, 'scripts', 'check-includes.sh'), os.path.join(root, 'scripts'))
            os.makedirs(os.path.join(root, 'src'))
            file = os.path.join(root, 'src', 'uses.cpp')
            with open(file, 'w') as f:
                f.write('std::vector<int> numbers;\n')
            build = os.path.join(root, 'build')
            os.makedirs(build)
            arguments = ['c++'] + [a.format(build=build) for a in pch] + ['-c', file, '-o', 'uses.o']
            with open(os.path.join(build, 'compile_commands.json'), 'w') as f:
                json.dump([{'directory': build, 'file': file, 'arguments': arguments}], f)
            done = subprocess.run(['bash', os.path.join(root, 'scripts', 'check-includes.sh'), '--built', build],
                                  capture_output=True, text=True)
            refused = done.returncode != 0 and 'src/uses.cpp' in done.stdout + done.stderr
            if refused != parsed:
                failures.append('check-includes.sh --built, a source compiled %s: exit %d, %s'
                                % (what, done.returncode, (done.stdout + done.stderr).strip()))


def main():
    source = os.path.abspath(sys.argv[1])
    failures = []
    configure_cases(source, failures)
    include_cases(source, failures)
    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())

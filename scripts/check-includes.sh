#!/usr/bin/env bash
# Checks that each file includes what it uses: a file is compiled on its own
# (syntax only), without the precompiled headers and unity batches that the
# real builds use and that would hide a missing #include. A header is
# compiled through a one-line translation unit that includes only it.
#
#   scripts/check-includes.sh [--headers] [--built] [build-dir] [path-prefix...]
#
# Without --headers every .cpp and every .h is checked (what the test
# command runs); with it only the headers. --built says that the build tree
# has just been built: a source its build compiled with nothing before it
# (the first of a unity batch, or one outside the batches) is not compiled
# again, nor the header such a source includes first. A file is parsed only, never
# compiled into an object: with an empty compiler cache (a clean clone) an
# object at -O0 through ccache cost about twice the parse. A file that
# passed is not parsed again while it, the files it includes and its flags
# stay the same (a note per file in the build tree, <build>/include-check,
# holds their hashes), so a second check in the same build tree costs reading
# the files.
# Path prefixes (from the repository's root) restrict the check to files
# under them.
#
# The flags come from the build's compile_commands.json (a unity build's
# batches are read for the sources they hold): a header takes those of a
# source that includes it (directly or through other headers), or else of a
# source in its own folder or the nearest folder above it that has one.
# The build tree (default build/includes) is configured if it has no
# compile_commands.json yet; it is never built. clang is used when it is
# installed (it parses faster), otherwise the configured compiler.
# CHECK_INCLUDES_JOBS sets how many compile at once (default: the number of
# cores). Prints each file that does not compile with its errors, and exits
# non-zero naming them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
headers_only=0
built=0
while [ $# -gt 0 ]; do
  case "$1" in
    --headers) headers_only=1; shift ;;
    --built) built=1; shift ;;
    *) break ;;
  esac
done
build="${1:-$root/build/includes}"
shift || true
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DBREVANTA_UNITY=OFF -DBREVANTA_PCH=OFF -DBREVANTA_BENCH=ON >/dev/null
fi
exec python3 - "$root" "$build" "${CHECK_INCLUDES_JOBS:-$(nproc)}" "$headers_only" "$built" "$@" <<'EOF'
import hashlib, json, os, re, resource, shlex, shutil, subprocess, sys, threading, time
from concurrent.futures import ThreadPoolExecutor

root, build, jobs = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
headers_only, built = sys.argv[4] == '1', sys.argv[5] == '1'
prefixes = tuple(os.path.join(root, p) for p in sys.argv[6:])
clang = shutil.which('clang++')

def own_flags(entry):
    """The entry's flags for a syntax-only compile of some other input."""
    args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
    out, skip = [], False
    for i, a in enumerate(args[1:], 1):
        if skip:
            skip = False
            continue
        if a == '-Xclang' and i + 1 < len(args) and (
                args[i + 1] in ('-include-pch', '-include') or args[i + 1].endswith(('.pch', '.hxx'))):
            skip = True          # clang's spelling of a precompiled header
            continue
        if a in ('-o', '-c', '-include', '-MF', '-MT', '-MQ', '-x'):
            skip = True          # the option and its value
            continue
        if a in ('-Winvalid-pch', '-MD', '-MMD') or a.startswith('-fpch') \
                or a.startswith('-include') or a == entry['file']:
            continue
        if clang and (a.startswith('-fsanitize') or a == '-fno-sanitize-recover=undefined'):
            continue             # code generation only; GCC spellings may differ
        out.append(a)
    return out

entries = json.load(open(os.path.join(build, 'compile_commands.json')))
sources = {}                      # source path -> (directory, flags)
alone = set()                     # sources the build compiles with nothing before them
for e in entries:
    f = os.path.realpath(os.path.join(e['directory'], e['file']))
    if f.startswith(root + os.sep) and f.endswith('.cpp'):
        sources.setdefault(f, (e['directory'], own_flags(e)))
        alone.add(f)
    elif os.path.basename(f).startswith('unity_'):
        # A unity batch (CMake writes them when it configures): each source
        # it includes takes the batch's flags; the first has nothing before it.
        first_in_batch = True
        for line in open(f):
            if line.startswith('#include "'):
                src = os.path.realpath(line.split('"')[1])
                if src.startswith(root + os.sep):
                    sources.setdefault(src, (e['directory'], own_flags(e)))
                    if first_in_batch:
                        alone.add(src)
                first_in_batch = False

listed = subprocess.run(['git', '-C', root, 'ls-files', '-z', '--', '*.h', '*.cpp'],
                        capture_output=True, text=True)
if listed.returncode == 0:
    files = [os.path.join(root, p) for p in listed.stdout.split('\0') if p]
else:                             # not a git checkout: every file under the root
    files = [os.path.join(r, f) for r, ds, fs in os.walk(root)
             for f in fs if f.endswith(('.h', '.cpp'))
             if not os.path.relpath(r, root).startswith(('build', 'tools/dwg2dxf/node_modules'))]

by_dir = {}
for f, v in sources.items():
    by_dir.setdefault(os.path.dirname(f), v)

# Who includes each header, read from the text: a header takes the flags of a
# source that includes it (directly, or through other headers).
include_dirs = sorted({a[2:] for _, fl in sources.values() for a in fl if a.startswith('-I')})
included_by = {}
for f in files:
    try:
        text = open(f, encoding='utf-8', errors='replace').read()
    except OSError:
        continue
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
        for base in [os.path.dirname(f)] + include_dirs:
            target = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(target):
                included_by.setdefault(target, []).append(f)
                break

def flags_for_header(h):
    seen, todo = {h}, [h]
    while todo:
        nxt = []
        for x in todo:
            for user in sorted(included_by.get(x, ())):
                if user in sources:
                    return sources[user]
                if user not in seen:
                    seen.add(user)
                    nxt.append(user)
        todo = nxt
    d = os.path.dirname(h)
    while d.startswith(root):
        if d in by_dir:
            return by_dir[d]
        d = os.path.dirname(d)
    return None

def first_include(f, d, fl):
    """The header of ours that the source's first line of code includes, or
    None when anything else (a definition, a condition, a system header)
    comes first."""
    in_comment = False
    for line in open(f, encoding='utf-8', errors='replace'):
        s = line.strip()
        if in_comment:
            if '*/' not in s:
                continue
            s = s.split('*/', 1)[1].strip()
            in_comment = False
        if s.startswith('/*'):
            if '*/' not in s:
                in_comment = True
                continue
            s = s.split('*/', 1)[1].strip()
        if not s or s.startswith('//'):
            continue
        m = re.match(r'#\s*include\s*"([^"]+)"\s*(//.*)?$', s)
        if not m:
            return None
        dirs = [os.path.dirname(f)] + [os.path.join(d, a[2:]) for a in fl if a.startswith('-I') and len(a) > 2]
        for base in dirs:
            target = os.path.normpath(os.path.join(base, m.group(1)))
            if os.path.isfile(target):
                return os.path.realpath(target)
        return None
    return None

tasks = []                        # (file, directory, command, stdin)
unchecked = []
# A source whose first line of code includes a header of ours compiles that
# header with nothing before it, as a unit of its own would: the source's
# check is the header's too, and the header needs no second compile.
proven = {}                       # header -> the source that checks it
built_alone = 0
for f in sorted(files):
    if prefixes and not f.startswith(prefixes):
        continue
    if f.endswith('.cpp'):
        if headers_only:
            continue
        if f not in sources:
            unchecked.append(f)   # in no target of this configuration
            continue
        d, fl = sources[f]
        if built and f in alone:
            built_alone += 1
        else:
            tasks.append((f, d, fl, f))
        first = first_include(f, d, fl)
        if first and first.startswith(os.path.realpath(root) + os.sep) and first.endswith('.h'):
            proven.setdefault(first, f)
for f in sorted(files):
    if prefixes and not f.startswith(prefixes):
        continue
    if f.endswith('.h'):
        if os.path.realpath(f) in proven:
            continue
        v = flags_for_header(f)
        if v is None:
            unchecked.append(f)
            continue
        d, fl = v
        # A translation unit of one line, kept in the build tree under the
        # header's own path and naming it relatively, so that its text is the
        # same in every checkout and the compiler cache knows it again.
        unit = os.path.join(build, 'include-units', os.path.relpath(f, root) + '.cpp')
        os.makedirs(os.path.dirname(unit), exist_ok=True)
        text = '#include "%s"\n' % os.path.relpath(f, os.path.dirname(unit))
        if not os.path.isfile(unit) or open(unit).read() != text:
            with open(unit, 'w') as out:
                out.write(text)
        tasks.append((f, d, fl, unit))

# A note per file that passed: the hash of its command and of every file
# it read. While they match, the file is not parsed again.
notes = os.path.join(build, 'include-check')
hashes, hashes_lock = {}, threading.Lock()

def file_hash(path):
    with hashes_lock:
        h = hashes.get(path)
    if h is None:
        try:
            with open(path, 'rb') as data:
                h = hashlib.sha1(data.read()).hexdigest()
        except OSError:
            h = ''
        with hashes_lock:
            hashes[path] = h
    return h

def read_deps(depfile, d):
    text = open(depfile, encoding='utf-8', errors='replace').read().replace('\\\n', ' ')
    text = text.split(':', 1)[1] if ':' in text else ''
    return sorted({os.path.normpath(os.path.join(d, p.replace('\\ ', ' ')))
                   for p in re.split(r'(?<!\\)\s+', text) if p})

def compile_one(t):
    f, d, fl, unit = t
    cc = clang or first_compiler
    start = time.monotonic()
    note = os.path.join(notes, os.path.relpath(f, root) + '.json')
    cmd = [cc] + fl + ['-fsyntax-only', '-w', unit]
    key = hashlib.sha1('\0'.join(cmd + [d]).encode()).hexdigest()
    try:
        old = json.load(open(note))
        if old['command'] == key and all(file_hash(p) == h for p, h in old['files'].items()):
            return f, 0, '', 0.0, True
    except (OSError, ValueError, KeyError, AttributeError):
        pass
    os.makedirs(os.path.dirname(note), exist_ok=True)
    depfile = note + '.d'
    r = subprocess.run(cmd + ['-MD', '-MF', depfile], cwd=d, capture_output=True, text=True)
    if r.returncode == 0 and os.path.isfile(depfile):
        files_read = {p: file_hash(p) for p in read_deps(depfile, d)}
        with open(note + '.tmp', 'w') as out:
            json.dump({'command': key, 'files': files_read}, out)
        os.replace(note + '.tmp', note)
    elif os.path.isfile(note):
        os.remove(note)
    if os.path.isfile(depfile):
        os.remove(depfile)
    return f, r.returncode, r.stderr, time.monotonic() - start, False

first = entries[0]
first_compiler = (first['arguments'] if 'arguments' in first else shlex.split(first['command']))[0]
start = time.monotonic()
results, failed, unchanged = [], [], 0
with ThreadPoolExecutor(max(1, jobs)) as pool:
    for f, rc, err, s, same in pool.map(compile_one, tasks):
        results.append((f, rc, err, s))
        unchanged += same
        if rc != 0:
            failed.append((f, err))
            print('==== %s\n%s' % (os.path.relpath(f, root), err.strip()), file=sys.stderr, flush=True)
cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
if os.environ.get('CHECK_INCLUDES_TIMES'):
    for f, _, _, s in sorted(results, key=lambda r: -r[3])[:20]:
        print('%6.2f s  %s' % (s, os.path.relpath(f, root)))
print('check-includes: %d files compiled on their own with %s in %.0f s (%.0f s of CPU, %d at once; %d unchanged'
      ' since they passed; %d sources compiled alone by the build; %d headers checked by the source that'
      ' includes them first)%s'
      % (len(tasks), os.path.basename(clang or first_compiler), time.monotonic() - start,
         cpu.ru_utime + cpu.ru_stime, jobs, unchanged, built_alone, len(proven),
         ', %d not in this build: %s' % (len(unchecked), ' '.join(os.path.relpath(u, root) for u in unchecked))
         if unchecked else ''))
if failed:
    print('check-includes: these files do not compile on their own (add the #include lines they miss):',
          file=sys.stderr)
    for f, _ in failed:
        print('  ' + os.path.relpath(f, root), file=sys.stderr)
    sys.exit(1)
EOF

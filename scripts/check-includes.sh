#!/usr/bin/env bash
# Checks that each file includes what it uses: a file is compiled on its own
# (syntax only), without the precompiled headers and unity batches that the
# real builds use and that would hide a missing #include. A header is
# compiled through a one-line translation unit that includes only it. When
# many files are parsed, the headers most of them read anyway are
# precompiled once, and a file is given only one whose every header its own
# includes read (see below; CHECK_INCLUDES_PCH=0 parses without them).
#
#   scripts/check-includes.sh [--headers] [--built] [build-dir] [path-prefix...]
#
# Without --headers every .cpp and every .h is checked (what the test
# command runs); with it only the headers. --built says that the build tree
# has just been built: a source its build compiled with nothing before it
# (the first of a unity batch, or one outside the batches, and no
# precompiled header) is not compiled again, nor the header such a source
# includes first. A file is parsed only, never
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

def with_pch(entry):
    """Whether the build compiles the entry after a precompiled header,
    which holds headers a file may use without including them."""
    args = entry['arguments'] if 'arguments' in entry else shlex.split(entry['command'])
    return any('cmake_pch' in a or a.endswith(('.pch', '.gch')) or a == '-include-pch' for a in args)

entries = json.load(open(os.path.join(build, 'compile_commands.json')))
sources = {}                      # source path -> (directory, flags)
alone = set()                     # sources the build compiles with nothing before them
for e in entries:
    f = os.path.realpath(os.path.join(e['directory'], e['file']))
    if f.startswith(root + os.sep) and f.endswith('.cpp'):
        sources.setdefault(f, (e['directory'], own_flags(e)))
        if not with_pch(e):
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
                    if first_in_batch and not with_pch(e):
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
includes_of = {}                  # file -> the headers of ours it always includes
system_names = {}                 # file -> the <...> headers it always names
defines_first = set()
for f in files:
    try:
        text = open(f, encoding='utf-8', errors='replace').read()
    except OSError:
        continue
    # The includes read whatever the definitions: none inside #if.
    depth, plain = 0, []
    for line in text.splitlines():
        m = re.match(r'\s*#\s*(if|endif|include)\w*\s*(.*)', line)
        if m:
            if m.group(1) == 'if':
                depth += 1
            elif m.group(1) == 'endif':
                depth -= 1
            elif depth == 0:
                plain.append(m.group(2))
    system_names[f] = [m.group(1) for m in (re.match(r'<([^>]+)>', i) for i in plain) if m]
    plain_ours = {m.group(1) for m in (re.match(r'"([^"]+)"', i) for i in plain) if m}
    first_define = re.search(r'^\s*#\s*(define|undef)\b', text, re.M)
    if first_define and re.search(r'^\s*#\s*include\b', text[first_define.start():], re.M):
        defines_first.add(f)      # a definition comes before an include
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
        for base in [os.path.dirname(f)] + include_dirs:
            target = os.path.normpath(os.path.join(base, name))
            if os.path.isfile(target):
                included_by.setdefault(target, []).append(f)
                if name in plain_ours:
                    includes_of.setdefault(f, []).append(target)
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

first = entries[0]
first_compiler = (first['arguments'] if 'arguments' in first else shlex.split(first['command']))[0]
cc = clang or first_compiler

def note_of(f):
    return os.path.join(notes, os.path.relpath(f, root) + '.json')

def key_of(t):
    f, d, fl, unit = t
    return hashlib.sha1('\0'.join([cc] + fl + ['-fsyntax-only', '-w', unit, d]).encode()).hexdigest()

def passed_before(t):
    try:
        old = json.load(open(note_of(t[0])))
        return old['command'] == key_of(t) and all(file_hash(p) == h for p, h in old['files'].items())
    except (OSError, ValueError, KeyError, AttributeError):
        return False

# Precompiled headers. Most of a file's parse is the framework's, the
# standard library's and our widely used headers, read again for every file.
# A file is parsed with a precompiled header holding only headers that its
# own includes read anyway (every header of ours has #pragma once; a file
# that defines a macro before an include gets none), so it changes the
# order in which they are read, never whether: a header of ours that uses
# one without including it fails its own check, which is given only headers
# that header's own includes read (a source that stands for its first
# header, above, is given only those of that header). A file that fails is
# parsed again without it, and that parse decides.
stands_for = {src: h for h, src in proven.items()}

def own_closure(f):
    seen, todo = {f}, [f]
    while todo:
        x = todo.pop()
        for y in includes_of.get(x, ()):
            if y not in seen:
                seen.add(y)
                todo.append(y)
    return seen

def pch_class(fl):
    """The flags a precompiled header is made with: a file's own, less the
    definitions that name its target or its paths (a file may define more
    than its precompiled header; the system headers read none of these)."""
    return tuple(a for a in fl if not (a.startswith('-D') and (
        a.split('=')[0].endswith('_EXPORTS') or 'buildpaths::' in a or a.startswith('-DBREVANTA_'))))

def system_closure(cls, d, name):
    """The system headers that including <name> reads, the first being itself."""
    r = subprocess.run([cc] + list(cls) + ['-w', '-x', 'c++', '-M', '-MT', 'x', '-'],
                       input='#include <%s>\n' % name, cwd=d, capture_output=True, text=True)
    if r.returncode != 0:
        return None
    deps = r.stdout.replace('\\\n', ' ').split(':', 1)[1].split()
    return [os.path.normpath(os.path.join(d, p)) for p in deps if p != '-']

def plan_pch(todo):
    """Precompiled headers worth making for these tasks: {file: (class, names)}."""
    if len(todo) < 8:
        return {}
    roots, ours = {}, {}
    for t in todo:
        f = t[0]
        root_file = stands_for.get(f, f)
        named = set()
        reads = own_closure(root_file)
        if reads & defines_first:
            continue              # its headers may read that definition
        for x in reads:
            named.update(system_names.get(x, ()))
        roots[f] = named
        ours[f] = reads - {root_file, f}
    counts, our_counts = {}, {}
    for f in roots:
        for n in roots[f]:
            counts[n] = counts.get(n, 0) + 1
        for h in ours[f]:
            our_counts[h] = our_counts.get(h, 0) + 1
    common = sorted(n for n, c in counts.items() if c >= 3)
    common_ours = {h for h, c in our_counts.items() if c >= 3}
    # Headers of ours go after the system ones, each after what it includes.
    our_order = {h: (len(own_closure(h)), h) for h in common_ours}
    by_class = {}
    for t in todo:
        if t[0] in roots:
            by_class.setdefault(pch_class(t[2]), []).append(t)
    # What a system header reads is found once, with every target's system
    # folders and definitions together: the targets differ in folders they
    # add (no name is found in two of them, nor in our own folders) and in
    # definitions that choose no include.
    every, seen = [], set()
    for cls in by_class:
        i = 0
        while i < len(cls):
            a = cls[i]
            if a == '-isystem' and i + 1 < len(cls):
                if (a, cls[i + 1]) not in seen:
                    seen.add((a, cls[i + 1]))
                    every += [a, cls[i + 1]]
                i += 2
                continue
            if not (a.startswith('-I') and os.path.abspath(a[2:]).startswith(root)) and a not in seen:
                seen.add(a)
                every.append(a)
            i += 1
    wanted = [n for n in common if any(n in roots[f] for f in roots)]
    with ThreadPoolExecutor(max(1, jobs)) as pool:
        found = dict(zip(wanted, pool.map(lambda n: system_closure(every, root, n), wanted)))
    closures = {(cls, n): found.get(n) for cls in by_class for n in common}
    size = {}
    def weight(paths):
        total = 0
        for p in paths:
            if p not in size:
                try:
                    # Our headers cost more to parse than their size says.
                    size[p] = os.path.getsize(p) * (8 if p.startswith(root + os.sep) else 1)
                except OSError:
                    size[p] = 0
            total += size[p]
        return total
    plan = {}
    for cls, ts in by_class.items():
        # Each task's anchors: the common names whose header its closure reads.
        anchors = {}
        for t in ts:
            read = set()
            for n in roots[t[0]]:
                c = closures.get((cls, n))
                if c:
                    read.update(c)
            anchors[t[0]] = frozenset(n for n in common if closures.get((cls, n)) and closures[(cls, n)][0] in read) \
                | frozenset(ours[t[0]] & common_ours)
        def cost(names):
            paths = set()
            for n in names:
                paths.update(closures[(cls, n)] if (cls, n) in closures else [n])
            return weight(paths)
        # Candidates: each task's anchors, and what the largest of them share.
        distinct = sorted(set(a for a in anchors.values() if a), key=lambda a: -len(a))
        candidates = set(distinct)
        top = distinct[:40]
        for i, a in enumerate(top):
            for b in top[i + 1:]:
                if a & b:
                    candidates.add(a & b)
        candidates = list(candidates)
        weights = {c: cost(c) for c in candidates}
        covers = {c: [t[0] for t in ts if c <= anchors[t[0]]] for c in candidates}
        best = {t[0]: 0 for t in ts}
        chosen = {t[0]: None for t in ts}
        for _ in range(24):
            def gain(c):
                return sum(max(0, weights[c] - best[t]) for t in covers[c]) - 2 * weights[c]
            pick = max(candidates, key=gain, default=None)
            if pick is None or gain(pick) <= 0:
                break
            for t in covers[pick]:
                if weights[pick] > best[t]:
                    best[t], chosen[t] = weights[pick], pick
        for t, c in chosen.items():
            if c:
                plan[t] = (cls, tuple(sorted(n for n in c if n not in our_order))
                           + tuple(sorted((n for n in c if n in our_order), key=our_order.get)))
    return plan

pch_made, pch_lock = {}, threading.Lock()

def make_pch(cls, names, d):
    """The precompiled header of these system headers, or None."""
    key = hashlib.sha1('\0'.join(list(cls) + list(names)).encode()).hexdigest()[:16]
    with pch_lock:
        if key in pch_made:
            return pch_made[key]
        lock = pch_made.setdefault(key + '.lock', threading.Lock())
    with lock:
        with pch_lock:
            if key in pch_made:
                return pch_made[key]
        folder = os.path.join(build, 'include-pch')
        os.makedirs(folder, exist_ok=True)
        header = os.path.join(folder, key + '.h')
        with open(header, 'w') as out:
            out.write(''.join(('#include "%s"\n' if os.path.isabs(n) else '#include <%s>\n') % n for n in names))
        pch = os.path.join(folder, key + '.pch')
        r = subprocess.run([cc] + list(cls) + ['-w', '-x', 'c++-header', header, '-o', pch,
                            '-MD', '-MF', pch + '.d'], cwd=d, capture_output=True, text=True)
        made = (pch, read_deps(pch + '.d', d)) if r.returncode == 0 else None
        with pch_lock:
            pch_made[key] = made
        return made

def parse(t, pch):
    f, d, fl, unit = t
    note = note_of(f)
    os.makedirs(os.path.dirname(note), exist_ok=True)
    depfile = note + '.d'
    extra = ['-include-pch', pch[0]] if pch else []
    r = subprocess.run([cc] + fl + ['-fsyntax-only', '-w'] + extra + [unit, '-MD', '-MF', depfile],
                       cwd=d, capture_output=True, text=True)
    read = read_deps(depfile, d) if r.returncode == 0 and os.path.isfile(depfile) else None
    if os.path.isfile(depfile):
        os.remove(depfile)
    if read is not None and pch:
        read = sorted((set(read) - {pch[0]}) | set(pch[1]))
    return r, read

def compile_one(t, plan):
    f, d = t[0], t[1]
    started = time.monotonic()
    pch = make_pch(plan[f][0], plan[f][1], d) if f in plan else None
    r, read = parse(t, pch)
    if r.returncode != 0 and pch:
        r, read = parse(t, None)
    note = note_of(f)
    if read is not None:
        with open(note + '.tmp', 'w') as out:
            json.dump({'command': key_of(t), 'files': {p: file_hash(p) for p in read}}, out)
        os.replace(note + '.tmp', note)
    elif os.path.isfile(note):
        os.remove(note)
    return f, r.returncode, r.stderr, time.monotonic() - started, bool(pch)

start = time.monotonic()
results, failed = [], []
with ThreadPoolExecutor(max(1, jobs)) as pool:
    same = list(pool.map(passed_before, tasks))
todo = [t for t, s in zip(tasks, same) if not s]
unchanged = len(tasks) - len(todo)
plan_start = time.monotonic()
plan = plan_pch(todo) if clang and os.environ.get('CHECK_INCLUDES_PCH', '1') != '0' else {}
plan_time = time.monotonic() - plan_start
with_pch = 0
with ThreadPoolExecutor(max(1, jobs)) as pool:
    for f, rc, err, s, used in pool.map(lambda t: compile_one(t, plan), todo):
        results.append((f, rc, err, s))
        with_pch += used
        if rc != 0:
            failed.append((f, err))
            print('==== %s\n%s' % (os.path.relpath(f, root), err.strip()), file=sys.stderr, flush=True)
# The precompiled headers (some hundreds of megabytes) serve this run only.
shutil.rmtree(os.path.join(build, 'include-pch'), ignore_errors=True)
cpu = resource.getrusage(resource.RUSAGE_CHILDREN)
if os.environ.get('CHECK_INCLUDES_TIMES'):
    for f, _, _, s in sorted(results, key=lambda r: -r[3])[:20]:
        print('%6.2f s  %s' % (s, os.path.relpath(f, root)))
    print('%6.2f s  choosing the precompiled headers' % plan_time)
print('check-includes: %d files compiled on their own with %s in %.0f s (%.0f s of CPU, %d at once; %d unchanged'
      ' since they passed; %d with precompiled system headers of their own includes, %d of those made;'
      ' %d sources compiled alone by the build; %d headers checked by the source that includes them first)%s'
      % (len(tasks), os.path.basename(cc), time.monotonic() - start,
         cpu.ru_utime + cpu.ru_stime, jobs, unchanged, with_pch, sum(1 for k, v in pch_made.items() if not k.endswith('.lock')),
         built_alone, len(proven),
         ', %d not in this build: %s' % (len(unchecked), ' '.join(os.path.relpath(u, root) for u in unchecked))
         if unchecked else ''))
if failed:
    print('check-includes: these files do not compile on their own (add the #include lines they miss):',
          file=sys.stderr)
    for f, _ in failed:
        print('  ' + os.path.relpath(f, root), file=sys.stderr)
    sys.exit(1)
EOF

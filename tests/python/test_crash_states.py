"""A power cut at any instant of a store that replaces a file or a set leaves the old or the new one
whole. One run of each store is recorded, every state that a cut after each of its calls may leave
is rebuilt (crash_states.py: the ordered and the conservative model), and a fresh process opens
each: it must find the old or the new data whole, and then store the new data over it and read it
back. The replay is checked itself on a writer known to be unsafe (it renames a file written
without a sync over the old one) and on one that syncs the file and its folder; the recorder, on
what strace sees of each store and on a tree that it must rebuild with the entries' inodes.

In CI a seeded sample of the states is checked; BRINDLE_CRASH_STATES=all checks every one (or
gives the sample's size), BRINDLE_CRASH_PER_CUT sets how many states of each cut and model are
rebuilt at most (64), BRINDLE_CRASH_SEED picks other ones."""

import os
import re
import shutil
import subprocess
from collections import Counter
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

import brindle_probe
import pytest

import crash_states
from crash_states import python_command
from processes import child_environment

HARNESS = Path(brindle_probe.__file__).parent / "set_copy_harness"
SEED = int(os.environ.get("BRINDLE_CRASH_SEED", "1"))

# A store as a child process: "read" prints what an open of the target gives ("open ..."), "store"
# stores the new data, "check" opens, stores and opens again ("open", "store", "after").
CHILD = """
import sys
{imports}

def read(path):
    try:
        return {read}
    except Exception as failure:
        return f"error {{type(failure).__name__}}: {{failure}}"

def store(path):
    try:
        {store}
        return "ok"
    except Exception as failure:
        return f"error {{type(failure).__name__}}: {{failure}}"

what, path = sys.argv[1:]
if what == "store":
    sys.exit(store(path) != "ok")
print("open", read(path))
if what == "check":
    print("store", store(path))
    print("after", read(path))
"""

IMAGE = dict(
    imports="""import hashlib
import numpy as np
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
def digest(buffer):
    pixels = buffer.frames[0].components["PIXEL"][0]
    return hashlib.sha1(repr((pixels.dtype.str, pixels.shape)).encode() + pixels.tobytes()).hexdigest()""",
    read="digest(glean(path))",
    store="inscribe(np.arange(48 * 32, dtype=np.uint16).reshape(32, 48), path)")

PARTICLES = dict(
    imports="""from brindle.io.particles import read_particles, write_particles
from particle_fields import digest, field
def of(path):
    with read_particles(path) as read:
        return digest(read)""",
    read="of(path)",
    store="write_particles(field(5, 2), path)")


def bytes_writer(synced):
    """A writer of a plain file through a part renamed over it, the part and the folder synced or not."""
    return dict(
        imports=f"""import hashlib, os
SYNCED = {synced}
def written(path):
    handle = os.open(path + ".part", os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    for block in range(4):
        os.write(handle, bytes([block + 1]) * 3000)
    if SYNCED:
        os.fsync(handle)
    os.close(handle)
    os.rename(path + ".part", path)
    if SYNCED:
        folder = os.open(os.path.dirname(path), os.O_RDONLY)
        os.fsync(folder)
        os.close(folder)
def contents(path):
    with open(path, "rb") as file:
        return hashlib.sha1(file.read()).hexdigest()""",
        read="contents(path)",
        store="written(path)")


@dataclass
class Store:
    """A store below a tree: what lies there before it, the child of each step (see CHILD), and how
    many of its states CI checks (a child of the Python stores costs about 0.3 s)."""
    make: Callable
    command: Callable
    checked: int = 150


def python_store(parts, target, make):
    code = CHILD.format(**parts)
    return Store(make, lambda root, what: python_command(code, what, str(root / target)))


def make_image(root):
    import numpy as np
    from brindle.io.inscribe import inscribe
    inscribe(np.full((32, 48), 7, np.uint16), str(root / "x.im7"))


def make_particles(root):
    from brindle.io.particles import write_particles
    from particle_fields import field
    write_particles(field(3, 1), str(root / "p"))


def make_image_sets(root):
    crash_states.run_checked([str(HARNESS), "make", str(root / "A"), "1", "100"])
    crash_states.run_checked([str(HARNESS), "make", str(root / "B"), "4", "200"])


def copy_command(root, what):
    if what == "read":
        return [str(HARNESS), "read", str(root / "A")]
    return [str(HARNESS), "copy" if what == "store" else "check", str(root / "B"), str(root / "A")]


def make_bytes(root):
    (root / "f").write_bytes(b"old" * 2000)


# A child that changes a tree in every way the recorder follows: the write calls, a stream of the C
# library, a copy in the kernel, an unnamed file given a name, renames over files and folders and an
# exchange, links, modes, removals.
EVERY_WAY = r"""
import ctypes, os, sys
root = sys.argv[1]
def at(name):
    return os.path.join(root, name).encode()
libc = ctypes.CDLL(None, use_errno=True)
libc.fopen.restype = ctypes.c_void_p
libc.fopen.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.fwrite.argtypes = [ctypes.c_char_p, ctypes.c_size_t, ctypes.c_size_t, ctypes.c_void_p]
libc.fclose.argtypes = [ctypes.c_void_p]
libc.renameat2.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_uint]
libc.linkat.argtypes = [ctypes.c_int, ctypes.c_char_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
handle = os.open(at("a"), os.O_WRONLY | os.O_CREAT, 0o640)
os.write(handle, b"1" * 5000)
os.pwrite(handle, b"2" * 10, 100)
os.writev(handle, [b"3" * 7, b"4" * 9])
os.pwritev(handle, [b"5" * 3, b"6" * 4], 4000)
os.ftruncate(handle, 6000)
os.fsync(handle)
os.close(handle)
os.truncate(at("a"), 4500)
source = os.open(at("a"), os.O_RDONLY)
copy = os.open(at("b"), os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
os.copy_file_range(source, copy, 1000)
os.sendfile(copy, source, 2000, 500)
os.close(copy)
os.close(source)
stream = libc.fopen(at("c"), b"w")
libc.fwrite(b"stream" * 100, 1, 600, stream)
libc.fclose(stream)
try:
    unnamed = os.open(root, os.O_TMPFILE | os.O_WRONLY, 0o644)
    os.write(unnamed, b"unnamed")
    assert libc.linkat(-100, f"/proc/self/fd/{unnamed}".encode(), -100, at("d"), 0x400) == 0
except OSError:
    # A file system without unnamed files.
    unnamed = os.open(at("d"), os.O_WRONLY | os.O_CREAT, 0o644)
    os.write(unnamed, b"named")
os.close(unnamed)
os.mkdir(at("e"))
os.rename(at("c"), at("e/c"))
os.replace(at("b"), at("a"))
os.symlink("a", at("l"))
os.link(at("a"), at("a2"))
os.chmod(at("a2"), 0o604)
assert libc.renameat2(-100, at("d"), -100, at("e/c"), 2) == 0
os.unlink(at("old"))
os.rmdir(at("gone"))
os.mkdir(at("empty"))
os.rename(at("e"), at("empty"))
fd = os.open(root, os.O_RDONLY)
os.fsync(fd)
os.close(fd)
"""


def make_every_way(root):
    (root / "old").write_bytes(b"old")
    (root / "gone").mkdir()


EVERY_WAY_STORE = Store(make_every_way, lambda root, what: python_command(EVERY_WAY, str(root)))

STORES = {
    "inscribe over a file": python_store(IMAGE, "x.im7", make_image),
    "Copy of an image set onto another": Store(make_image_sets, copy_command, 300),
    "write_particles over a particle-field set": python_store(PARTICLES, "p", make_particles),
}

UNSAFE = python_store(bytes_writer(False), "f", make_bytes)
SAFE = python_store(bytes_writer(True), "f", make_bytes)


def read_back(store, root):
    done = crash_states.run_checked(store.command(root, "read"))
    assert done.stdout.startswith("open "), done.stdout + done.stderr
    return done.stdout.strip()[len("open "):]


def judge(old, new, root):
    """What is wrong with what the child gave on a state: the open must give the old or the new data,
    the store must work, and the target must then hold the new data. Paths are shown below the root."""

    def shown(text):
        return "the old data" if text == old else "the new data" if text == new else repr(text[:160])

    def verdict(done):
        lines = dict(line.split(" ", 1) for line in done.stdout.replace(f"{root}/", "").splitlines() if " " in line)
        log = done.stderr.replace(f"{root}/", "").strip().splitlines()
        said = f" (its log: {' / '.join(line[:200] for line in log[-2:])!r})" if log else ""
        opened, stored, after = lines.get("open"), lines.get("store"), lines.get("after")
        if done.returncode != 0 or opened is None:
            return f"the child ended with {done.returncode}{said}"
        if opened not in (old, new):
            return f"the open gave {shown(opened)}{said}"
        if stored != "ok":
            return f"the open gave {shown(opened)}, then the store failed: {stored}{said}"
        if after != new:
            return f"the open gave {shown(opened)}; after the store that worked it gave {shown(after)}{said}"
        return ""

    return verdict


def crash_check(store, folder, size):
    """Records the store once, rebuilds the states, checks a sample of them: the checks and the counts
    of the states by model."""
    root = folder / "tree"
    root.mkdir()
    store.make(root)
    old = read_back(store, root)
    recording = crash_states.record(store.command(root, "store"), root, folder / "record")
    new = read_back(store, root)
    assert old != new and not old.startswith("error") and not new.startswith("error"), (old, new)
    found, counts = crash_states.states(recording, crash_states.most_per_cut(), SEED)
    chosen = crash_states.sample(found, size, SEED)
    check = folder / "check"
    check.mkdir()
    results = crash_states.check(recording, chosen, folder / "pool", store.command(root, "check"),
                                 judge(old, new, root), check)
    return results, counts


@pytest.mark.parametrize("name", list(STORES))
def test_a_power_cut_during_a_store_leaves_the_old_or_the_new_data_whole(name, tmp_path):
    results, counts = crash_check(STORES[name], tmp_path, crash_states.sample_size(STORES[name].checked))
    print(crash_states.report(name, results, counts, shown=0))
    assert not any(r.bad for r in results), crash_states.report(name, results, counts)


def test_the_replay_finds_what_a_cut_leaves_of_a_file_renamed_unsynced_over_the_old_one(tmp_path):
    results, _ = crash_check(UNSAFE, tmp_path, None)
    bad = [r for r in results if r.bad]
    assert bad and all(r.state.model == "conservative" for r in bad)
    # The new name kept, the part's bytes lost: an empty file where the old one was.
    assert any("lost write" in r.state.lost and "rename" not in r.state.lost for r in bad)


def test_the_replay_finds_no_bad_state_of_a_file_synced_with_its_folder_before_and_after_its_rename(tmp_path):
    results, counts = crash_check(SAFE, tmp_path, None)
    assert not any(r.bad for r in results), crash_states.report("the synced writer", results, counts)
    assert counts["conservative"] > 2 and counts["ordered"] > 2


# What strace calls the kinds of call that the recorder logs; "unlinkat" with AT_REMOVEDIR is an rmdir.
TRACED = {"write": "write", "pwrite64": "write", "writev": "write", "pwritev": "write", "pwritev2": "write",
          "copy_file_range": "write", "sendfile": "write", "rename": "rename", "renameat": "rename",
          "renameat2": "rename", "unlink": "unlink", "unlinkat": "unlink", "rmdir": "rmdir", "mkdir": "mkdir",
          "mkdirat": "mkdir", "link": "link", "linkat": "link", "symlink": "symlink", "symlinkat": "symlink",
          "fsync": "fsync", "fdatasync": "fdatasync", "sync_file_range": "syncrange", "fchmod": "attrs",
          "fchown": "attrs", "fchmodat": "attrs", "fchownat": "attrs", "chmod": "attrs", "chown": "attrs"}
# Of a write, the argument that names the file written.
WRITTEN_ARGUMENT = {"copy_file_range": 2}


def traced_kinds(trace, root):
    """Of the calls that succeeded on entries below the root: how many of each kind, bytes for writes."""
    kinds = Counter()
    for line in trace.splitlines():
        found = re.match(r"(?:\d+ +)?(\w+)\((.*)\) += (\d+)", line)
        if not found or found[1] not in TRACED:
            continue
        call, arguments, result = found[1], found[2], int(found[3])
        kind = "rmdir" if call == "unlinkat" and "AT_REMOVEDIR" in arguments else TRACED[call]
        if kind == "write":
            descriptors = re.findall(r"(?:^|, )\d+<([^>]*)>", arguments)
            if len(descriptors) > WRITTEN_ARGUMENT.get(call, 0) // 2 and result > 0 and \
                    descriptors[WRITTEN_ARGUMENT.get(call, 0) // 2].startswith(str(root)):
                kinds[kind] += result
        elif str(root) in arguments:
            kinds[kind] += 1
    return kinds


def recorded_kinds(recording):
    kinds = Counter()
    for call in recording.calls:
        if call.kind == "write":
            kinds["write"] += len(call.data)
        elif call.kind in set(TRACED.values()):
            kinds[call.kind] += 1
    return kinds


def test_a_state_is_placed_with_the_entries_of_the_run_also_those_that_it_removed_or_replaced(tmp_path):
    root = tmp_path / "tree"
    root.mkdir()
    make_every_way(root)
    recording = crash_states.record(EVERY_WAY_STORE.command(root, "store"), root, tmp_path / "record")
    # The replay checks that the recording gives the tree that the child left.
    replay = crash_states.Replay(recording, tmp_path / "pool")
    assert not replay.missing
    for tree in (recording.before, recording.after[-1]):
        replay.place(tree)
        placed = crash_states.snapshot(root)
        assert placed.layout() == tree.layout()
        assert {e: placed.data[e] for _, e, kind in placed.layout() if kind != "d"} == \
               {e: tree.data[e] for _, e, kind in tree.layout() if kind != "d"}
        replay.clear()


@pytest.mark.skipif(shutil.which("strace") is None, reason="strace is not installed")
@pytest.mark.parametrize("name", [*STORES, "a child that writes in every way"])
def test_the_recorder_logs_every_call_of_a_store_that_strace_sees(name, tmp_path):
    store = STORES.get(name, EVERY_WAY_STORE)
    # Of one length, as the swap's journal holds the paths.
    traced, recorded = tmp_path / "tree_a", tmp_path / "tree_b"
    for root in (traced, recorded):
        root.mkdir()
        store.make(root)
    log = tmp_path / "trace"
    done = subprocess.run(["strace", "-f", "-qq", "-y", "-o", str(log), "-e", "trace=" + ",".join(TRACED),
                           *store.command(traced, "store")], env=child_environment(),
                          capture_output=True, text=True, timeout=300)
    if done.returncode != 0 and "ptrace" in done.stderr:
        pytest.skip("strace may not trace here: " + done.stderr.strip())
    assert done.returncode == 0, done.stderr
    recording = crash_states.record(store.command(recorded, "store"), recorded, tmp_path / "record")
    assert recorded_kinds(recording) == traced_kinds(log.read_text(), traced)

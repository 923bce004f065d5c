"""What a power cut during a store may leave on the disk. One run of the store is recorded by a
preloaded recorder (shim/fs_recorder.cpp); from the recording and the tree as it lay before the store,
every state that a cut after each call may leave is rebuilt, under two models of the file system:

- "ordered" (ext4 with data=ordered): the changes of folders, the creation of files, their new
  blocks and sizes and their modes reach the disk in the order of the calls, a prefix of them at a
  time; a sync of an entry puts everything on the disk up to the last call that changed it (for
  fdatasync of a file: up to the last that changed its size). A write over blocks that a file holds
  on the disk (since its last sync, or since a change of a folder that followed the write that made
  them) may reach the disk before or after the changes around it, until the file is synced.
- "conservative": each change of a folder's entries made since the folder was last synced may be
  lost on its own, and so may each write of a file since the file was last synced; a file may also
  be cut at the end of any such write.

A state is written as a real folder tree in the place of the recorded one, each entry with the
inode it had in the recorded run (what a crash keeps, and what a journal may name): every entry that
the run removed or replaced was kept aside by the recorder, and all of them wait in a pool beside the
tree between the states."""

import hashlib
import os
import random
import stat
import subprocess
import sys
from bisect import bisect_right
from dataclasses import dataclass, field
from itertools import product
from pathlib import Path
from urllib.parse import unquote_to_bytes

import brindle_probe

from processes import child_environment

RECORDER = Path(brindle_probe.__file__).parent / "fs_recorder.so"

ENTRY_CHANGES = {"create", "mkdir", "symlink", "link", "rename", "unlink", "rmdir"}
DATA_CHANGES = {"write", "truncate", "attrs"}
SYNCS = {"fsync", "fdatasync", "syncrange", "syncfs", "sync"}
# Made before any call: an entry that a call creates exists, empty, from the start of a replay, and
# is found only where an entry change that was kept names it.
CREATIONS = {"create", "tmpfile", "mkdir", "symlink"}
PAGE = 4096
RENAME_EXCHANGE = 2
SYNC_FILE_RANGE_WAIT_AFTER = 4


def _name(text):
    return os.fsdecode(unquote_to_bytes(text))


class Call:
    """One call of the recorded run: its kind, the entry it changes or syncs, and the rest of what the
    recorder logged of it."""

    def __init__(self, kind, entry=None, **details):
        self.kind, self.entry = kind, entry
        self.parent = self.name = self.to_parent = self.to_name = None
        self.mode = self.offset = self.length = self.flags = None
        self.data = b""
        self.__dict__.update(details)
        self.index = -1
        self.where = ""

    def folders(self):
        """The folders whose names the call changes."""
        if self.kind == "rename":
            return {self.parent, self.to_parent}
        return {self.parent} if self.kind in ENTRY_CHANGES else set()

    def __str__(self):
        if self.kind == "rename":
            return f"rename {self.where}"
        if self.kind == "write":
            return f"write of {len(self.data)} bytes at {self.offset} into {self.where}"
        if self.kind == "truncate":
            return f"truncate of {self.where} to {self.length}"
        return f"{self.kind} {self.where}"


def _parse(line, blob):
    kind, *fields = line.split(" ")
    if kind in ("create", "mkdir"):
        parent, name, entry, mode = fields
        return Call(kind, entry, parent=parent, name=_name(name), mode=int(mode))
    if kind == "symlink":
        parent, name, entry, mode, target = fields
        return Call(kind, entry, parent=parent, name=_name(name), mode=int(mode),
                    data=os.fsencode(_name(target)))
    if kind == "tmpfile":
        return Call(kind, fields[0], mode=int(fields[1]))
    if kind == "link":
        entry, parent, name = fields
        return Call(kind, entry, parent=parent, name=_name(name))
    if kind == "rename":
        parent, name, to_parent, to_name, entry, flags = fields
        return Call(kind, entry, parent=parent, name=_name(name), to_parent=to_parent, to_name=_name(to_name),
                    flags=int(flags))
    if kind in ("unlink", "rmdir"):
        parent, name, entry = fields
        return Call(kind, entry, parent=parent, name=_name(name))
    if kind == "write":
        entry, offset, length, at = fields
        return Call(kind, entry, offset=int(offset), data=blob[int(at):int(at) + int(length)])
    if kind == "truncate":
        return Call(kind, fields[0], length=int(fields[1]))
    if kind == "attrs":
        entry, mode, uid, gid = fields
        return Call(kind, entry, mode=(int(mode), int(uid), int(gid)))
    if kind == "syncrange":
        entry, offset, length, flags = fields
        return Call(kind, entry, offset=int(offset), length=int(length), flags=int(flags))
    if kind in ("fsync", "fdatasync", "syncfs"):
        return Call(kind, fields[0])
    if kind == "sync":
        return Call(kind)
    if kind == "open":
        return Call(kind, fields[0])
    if kind == "unsupported":
        return Call(kind, fields[1], what=fields[0])
    raise ValueError(f"the recorder logged what no replay knows: {line}")


class Tree:
    """Entries by identity ("device:inode"): the kind of each, the names in each folder, the bytes
    of each file (and the target of each link), and each one's mode, owner and group."""

    def __init__(self, root):
        self.root = root
        self.kinds, self.names, self.data, self.attrs = {}, {root: {}}, {}, {}
        self._own = set()

    def copy(self):
        tree = Tree.__new__(Tree)
        tree.root, tree._own = self.root, set()
        tree.kinds, tree.names, tree.data, tree.attrs = (dict(self.kinds), dict(self.names), dict(self.data),
                                                         dict(self.attrs))
        return tree

    def folder(self, entry):
        """The names of the folder, to change."""
        if entry not in self._own:
            self.names[entry] = dict(self.names.get(entry, {}))
            self._own.add(entry)
        return self.names[entry]

    def apply(self, call):
        kind, entry = call.kind, call.entry
        if kind in ("create", "mkdir", "symlink", "link"):
            self.folder(call.parent)[call.name] = entry
        elif kind == "rename":
            source, target = self.folder(call.parent), self.folder(call.to_parent)
            there = target.get(call.to_name)
            if call.flags & RENAME_EXCHANGE:
                if source.get(call.name) == entry and there is not None:
                    source[call.name], target[call.to_name] = there, entry
            elif there != entry:
                if source.get(call.name) == entry:
                    del source[call.name]
                target[call.to_name] = entry
        elif kind in ("unlink", "rmdir"):
            names = self.folder(call.parent)
            if names.get(call.name) == entry:
                del names[call.name]
        elif kind == "write":
            old = self.data[entry]
            end = call.offset + len(call.data)
            self.data[entry] = old[:call.offset].ljust(call.offset, b"\0") + call.data + old[end:]
        elif kind == "truncate":
            self.data[entry] = self.data[entry][:call.length].ljust(call.length, b"\0")
        elif kind == "attrs":
            self.attrs[entry] = call.mode

    def layout(self):
        """The entries reachable from the root, folders before what they hold: (path below the root,
        entry, kind); a folder met a second time (as only a partial replay makes it) is listed as
        "again" and not walked."""
        entries, seen = [], {self.root}

        def walk(folder, path):
            for name in sorted(self.names.get(folder, {})):
                entry = self.names[folder][name]
                kind = self.kinds[entry]
                if kind == "d" and entry in seen:
                    entries.append((path + (name,), entry, "again"))
                    continue
                entries.append((path + (name,), entry, kind))
                if kind == "d":
                    seen.add(entry)
                    walk(entry, path + (name,))

        walk(self.root, ())
        return entries

    def below(self, entry):
        """The entry and every entry below it, if it is a folder."""
        entries = [entry]
        for name in sorted(self.names.get(entry, {}) if self.kinds.get(entry) == "d" else {}):
            entries += self.below(self.names[entry][name])
        return entries

    def key(self):
        """A digest of what the tree holds where, by which entries."""
        h = hashlib.sha1()
        for path, entry, kind in self.layout():
            h.update(repr((path, entry, kind, self.attrs.get(entry)[0])).encode())
            if kind in ("f", "l"):
                h.update(hashlib.sha1(self.data[entry]).digest())
        return h.hexdigest()

    def paths(self):
        return {entry: "/".join(path) for path, entry, _ in self.layout()}


def _id(status):
    return f"{status.st_dev}:{status.st_ino}"


def snapshot(root):
    """The tree below the folder as it lies."""
    status = os.lstat(root)
    tree = Tree(_id(status))
    tree.kinds[tree.root] = "d"
    tree.attrs[tree.root] = (stat.S_IMODE(status.st_mode), status.st_uid, status.st_gid)

    def walk(folder, path):
        with os.scandir(path) as entries:
            for item in entries:
                status = item.stat(follow_symlinks=False)
                entry = _id(status)
                tree.names[folder][item.name] = entry
                tree.attrs[entry] = (stat.S_IMODE(status.st_mode), status.st_uid, status.st_gid)
                if stat.S_ISDIR(status.st_mode):
                    tree.kinds[entry] = "d"
                    tree.names[entry] = {}
                    walk(entry, item.path)
                elif stat.S_ISLNK(status.st_mode):
                    tree.kinds[entry], tree.data[entry] = "l", os.fsencode(os.readlink(item.path))
                else:
                    tree.kinds[entry] = "f"
                    with open(item.path, "rb") as file:
                        tree.data[entry] = file.read()

    walk(tree.root, root)
    return tree


def recorder_environment(log=None, keep=None):
    environment = child_environment()
    environment["LD_PRELOAD"] = " ".join(p for p in (environment.get("LD_PRELOAD"), str(RECORDER)) if p)
    environment.pop("FS_RECORD_LOG", None)
    if log is not None:
        environment["FS_RECORD_LOG"] = str(log)
    if keep is not None:
        environment["FS_RECORD_KEEP"] = str(keep)
    return environment


def logged_calls(log):
    """Every call of a recorder's log, as it logged them."""
    blob = Path(str(log) + ".data").read_bytes() if Path(str(log) + ".data").exists() else b""
    return [_parse(line, blob) for line in Path(log).read_text().splitlines()]


class Recording:
    """One run of a store below `root`: the tree before it, the calls that changed the tree or put
    it on the disk (those on other entries left out), and the tree after each call."""

    def __init__(self, root, before, calls, kept):
        self.root, self.kept = Path(root), Path(kept)
        self.before = before
        start = before.copy()
        known = set(before.kinds)
        self.calls = []
        for call in calls:
            if call.kind in ("open", "unsupported") and call.entry not in known:
                continue
            if call.kind == "unsupported":
                raise AssertionError(f"the store changes {call.entry} in a way that no replay knows: {call.what}")
            if call.kind in CREATIONS and (call.kind == "tmpfile" or call.parent in known):
                known.add(call.entry)
                start.kinds[call.entry] = {"mkdir": "d", "symlink": "l"}.get(call.kind, "f")
                start.attrs[call.entry] = (call.mode, None, None)
                if call.kind == "mkdir":
                    start.names[call.entry] = {}
                else:
                    start.data[call.entry] = call.data
            into = call.to_parent if call.kind == "rename" else call.parent
            if call.kind in ENTRY_CHANGES and into in known and call.entry not in known:
                raise AssertionError(f"the store puts {call.entry} into the tree from outside it")
            if call.kind == "sync" or call.entry in known or call.parent in known:
                call.index = len(self.calls)
                self.calls.append(call)
        self.start = start
        self.after = [start]
        paths = {before.root: "."}
        paths.update(start.paths())

        def place(folder, name):
            return name if paths.get(folder) == "." else f"{paths.get(folder, '?')}/{name}"

        for call in self.calls:
            if call.kind == "rename":
                call.where = f"{place(call.parent, call.name)} -> {place(call.to_parent, call.to_name)}"
            elif call.kind in ENTRY_CHANGES:
                call.where = place(call.parent, call.name)
            else:
                call.where = paths.get(call.entry, f"entry {call.entry}")
            tree = self.after[-1].copy()
            tree.apply(call)
            self.after.append(tree)
            paths.update(tree.paths())

    def describe(self, cut):
        if cut == 0:
            return "before the first call"
        return f"after call {cut} of {len(self.calls)} ({self.calls[cut - 1]})"

    def build(self, cut, lost=(), cuts=None):
        """The tree that the calls before `cut` leave when those in `lost` are lost, and each file of
        `cuts` is cut to the length given."""
        first = min(lost, default=cut)
        tree = self.after[first].copy()
        for call in self.calls[first:cut]:
            if call.index not in lost:
                tree.apply(call)
        for entry, length in (cuts or {}).items():
            tree.data[entry] = tree.data[entry][:length]
        return tree


def record(argv, root, folder, cwd=None):
    """Runs the store (a command) once under the recorder; `folder` is a free place on the same file
    system as `root`, outside it, for the recorder's log and what the run removed."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    log, kept = folder / "calls.log", folder / "kept"
    kept.mkdir()
    before = snapshot(root)
    done = subprocess.run(argv, env=recorder_environment(log, kept), cwd=cwd or folder, capture_output=True,
                          text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    return Recording(root, before, logged_calls(log), kept)


@dataclass
class State:
    """A tree that a cut may leave: where the cut fell, the model that first gave it (and every model
    that gives it), the calls lost and what they were."""
    tree: Tree
    cut: int
    when: str
    model: str
    gone: frozenset
    lost: str
    models: set = field(default_factory=set)


def _choices(variables, most, rng):
    """Choices of one option of each variable (each a list of options, the first the one that loses
    nothing, the second the one that loses the most): all of them where few, else the two extremes, each
    variable alone away from either, and random ones up to `most`."""
    count = 1
    for options in variables:
        count *= len(options)
    if count <= most:
        return list(product(*[range(len(options)) for options in variables]))
    nothing = tuple(0 for _ in variables)
    most_lost = tuple(1 if len(options) > 1 else 0 for options in variables)
    picked = {nothing: None, most_lost: None}
    for i, options in enumerate(variables):
        for o in range(1, len(options)):
            picked[nothing[:i] + (o,) + nothing[i + 1:]] = None
        picked[most_lost[:i] + (0,) + most_lost[i + 1:]] = None
    tries = 0
    while len(picked) < most and tries < 20 * most:
        picked[tuple(rng.randrange(len(options)) for options in variables)] = None
        tries += 1
    return list(picked)


class _Syncs:
    """What each call changed last and which writes go over blocks on the disk, as the cuts move on."""

    def __init__(self, recording):
        self.recording = recording
        self.touched, self.sized = {}, {}
        # Of each file: (bytes, ordered calls) for lengths that are on the disk once that many of the
        # ordered calls are.
        self.allocated = {entry: [(len(data), 0)] for entry, data in recording.before.data.items()}

    def overwrites(self, call, ordered):
        """Notes what the call changes, made after `ordered` ordered calls. For a write over blocks that
        the file holds on the disk once a number of the ordered calls are, that number; else None."""
        entry = call.entry
        end = call.offset + len(call.data) if call.kind == "write" else None
        need = min((n for size, n in self.allocated.get(entry, []) if end is not None and size >= end),
                   default=None)
        if call.kind == "truncate":
            self.allocated[entry] = [(min(size, call.length), n) for size, n in self.allocated.get(entry, [])]
        if (call.kind in ("write", "truncate") and need is None) or call.kind in CREATIONS:
            self.sized[entry] = call.index
        if call.kind != "open":
            for touched in {entry} | call.folders():
                self.touched[touched] = call.index
        if call.kind in ENTRY_CHANGES:
            # The new blocks of every file reach the disk before the change of a folder that follows them.
            for written, data in self.recording.after[call.index].data.items():
                if len(data) > max((size for size, _ in self.allocated.get(written, [])), default=0):
                    self.allocated.setdefault(written, []).append((len(data), ordered + 1))
        return need

    def synced(self, call, forced, floating):
        """After a sync: the last call that is on the disk now, and the writes over blocks that are."""
        calls, entry = self.recording.calls, call.entry
        if call.kind in ("syncfs", "sync"):
            return call.index, set(floating)
        if call.kind in ("fsync", "fdatasync"):
            # fdatasync of a file waits for no change of its folders or its mode, only of its size.
            folder = self.recording.start.kinds.get(entry) == "d"
            last = self.touched if call.kind == "fsync" or folder else self.sized
            forced = max(forced, last.get(entry, -1))
            self.allocated.setdefault(entry, []).append(
                (len(self.recording.after[call.index].data.get(entry, b"")), 0))
            return forced, {w for w in floating if calls[w].entry == entry}
        if call.kind == "syncrange" and call.flags & SYNC_FILE_RANGE_WAIT_AFTER:
            end = call.offset + call.length if call.length else None
            return forced, {w for w in floating if calls[w].entry == entry
                            and calls[w].offset + len(calls[w].data) > call.offset
                            and (end is None or calls[w].offset < end)}
        return forced, set()


def _extremes_first(values):
    """The options of a variable: the one that loses nothing, the one that loses the most, the rest."""
    return values[:1] + values[-1:] + values[1:-1] if len(values) > 1 else values


def _summary(lost):
    return "lost " + ", ".join(lost[:6]) + (f" and {len(lost) - 6} more" if len(lost) > 6 else "") if lost \
        else "nothing lost"


def ordered_states(recording, most, rng):
    calls = recording.calls
    syncs = _Syncs(recording)
    ordered, floating, needs = [], [], {}
    forced = -1
    durable = set()
    for cut in range(len(calls) + 1):
        if cut > 0:
            call = calls[cut - 1]
            need = None if call.kind in SYNCS else syncs.overwrites(call, len(ordered))
            if call.kind in SYNCS:
                forced, synced = syncs.synced(call, forced, floating)
                durable.update(synced)
            elif need is not None:
                floating.append(call.index)
                needs[call.index] = need
            elif call.kind != "open":
                ordered.append(call.index)
        kept_least = bisect_right(ordered, forced)
        groups = {}
        for w in floating:
            if w not in durable:
                groups.setdefault((calls[w].entry, calls[w].offset // PAGE), []).append(w)
        # How many of the ordered calls reached the disk; of the writes over each page, how many.
        variables = [_extremes_first(list(range(len(ordered), kept_least - 1, -1)))]
        variables += [_extremes_first(list(range(len(writes), -1, -1))) for writes in groups.values()]
        for choice in _choices(variables, most, rng):
            kept = variables[0][choice[0]]
            lost = set(ordered[kept:])
            text = [f"{calls[i]} (call {i + 1})" for i in ordered[kept:]]
            for writes, options, option in zip(groups.values(), variables[1:], choice[1:]):
                # A write reaches no block that the calls kept never put on the disk.
                gone = writes[options[option]:] + [w for w in writes[:options[option]] if needs[w] > kept]
                lost.update(gone)
                text += [f"{calls[w]} (call {w + 1})" for w in gone]
            yield State(recording.build(cut, lost), cut, recording.describe(cut), "ordered", frozenset(lost),
                        _summary(text))


def _file_options(calls, writes):
    """What of the unsynced writes of one file may stay: (lost calls, length cut to), the first
    option losing nothing, the second all."""
    options = [(frozenset(), None), (frozenset(writes), None)]
    if len(writes) <= 4:
        for size in range(1, len(writes)):
            for index in range(1 << len(writes)):
                lost = frozenset(w for b, w in enumerate(writes) if index >> b & 1)
                if len(lost) == size:
                    options.append((lost, None))
    else:
        options += [(frozenset(writes[i:]), None) for i in range(1, len(writes))]
        options += [(frozenset({w}), None) for w in writes]
    ends = sorted({calls[w].offset + len(calls[w].data) for w in writes if calls[w].kind == "write"})
    options += [(frozenset(), end) for end in ends[:-1]]
    return list(dict.fromkeys(options))


def conservative_states(recording, most, rng):
    calls = recording.calls
    pending_entries = {}
    pending_data = {}
    for cut in range(len(calls) + 1):
        if cut > 0:
            call = calls[cut - 1]
            if call.kind in ("syncfs", "sync"):
                pending_entries.clear()
                pending_data.clear()
            elif call.kind in ("fsync", "fdatasync"):
                for index, unsynced in list(pending_entries.items()):
                    unsynced.discard(call.entry)
                    if not unsynced:
                        del pending_entries[index]
                pending_data.pop(call.entry, None)
            elif call.kind in ENTRY_CHANGES:
                pending_entries[call.index] = set(call.folders())
            elif call.kind in DATA_CHANGES:
                pending_data.setdefault(call.entry, []).append(call.index)
        entries = sorted(pending_entries)
        files = list(pending_data)
        options = [_file_options(calls, pending_data[entry]) for entry in files]
        variables = [[False, True]] * len(entries) + [list(range(len(o))) for o in options]
        for choice in _choices(variables, most, rng):
            lost, cuts, text = set(), {}, []
            for index, gone in zip(entries, choice):
                if gone:
                    lost.add(index)
                    text.append(f"{calls[index]} (call {index + 1})")
            for entry, file_options, option in zip(files, options, choice[len(entries):]):
                gone, length = file_options[option]
                lost.update(gone)
                text += [f"{calls[w]} (call {w + 1})" for w in sorted(gone)]
                if length is not None:
                    cuts[entry] = length
                    text.append(f"{calls[pending_data[entry][0]].where} cut to {length} bytes")
            yield State(recording.build(cut, lost, cuts), cut, recording.describe(cut), "conservative",
                        frozenset(lost), _summary(text))


def states(recording, most_per_cut, seed=0):
    """The distinct states that a cut may leave under both models, each as first met: where it fell,
    under which model, what it lost; and their counts by model."""
    rng = random.Random(seed)
    found, counts = {}, {}
    for model, make in (("ordered", ordered_states), ("conservative", conservative_states)):
        keys = set()
        for state in make(recording, most_per_cut, rng):
            key = state.tree.key()
            keys.add(key)
            found.setdefault(key, state).models.add(model)
        counts[model] = len(keys)
    return list(found.values()), counts


class Replay:
    """Puts states in the place of the recorded tree, one at a time. Every entry that the recording
    knows waits between the states in the pool, a folder beside the tree, under its inode number: a file
    or link as one more link to it, a folder as itself."""

    def __init__(self, recording, pool):
        self.recording = recording
        self.root = recording.root
        self.pool = Path(pool)
        self.pool.mkdir()
        final = recording.after[-1]
        self._check_final(final)
        known = set(recording.start.kinds) - {recording.before.root}
        self._gather(self.root, known)
        self._gather(recording.kept, known)
        self.missing = {entry for entry in known if not os.path.lexists(self._pooled(entry))}
        self.known = known - self.missing

    def _pooled(self, entry):
        return self.pool / entry.split(":")[1]

    def _check_final(self, final):
        """The recording must give the tree that the store left, or it missed some of what the store did."""
        actual = snapshot(self.root)
        got = {"/".join(path): (entry, kind, actual.data.get(entry)) for path, entry, kind in actual.layout()}
        want = {"/".join(path): (entry, kind, final.data.get(entry)) for path, entry, kind in final.layout()}
        if got != want:
            differ = sorted(path for path in got.keys() | want.keys() if got.get(path) != want.get(path))
            raise AssertionError(f"the recording misses some of what the store did, at {differ[:5]}: "
                                 f"{[(got.get(p), want.get(p)) for p in differ[:2]]}")

    def _gather(self, folder, known):
        """Moves what lies below the folder into the pool; removes what the recording does not know."""
        with os.scandir(folder) as items:
            for item in items:
                status = item.stat(follow_symlinks=False)
                entry = _id(status)
                pooled = self._pooled(entry)
                if stat.S_ISDIR(status.st_mode):
                    os.chmod(item.path, stat.S_IMODE(status.st_mode) | stat.S_IRWXU)
                    self._gather(item.path, known)
                    if entry in known and not os.path.lexists(pooled):
                        os.rename(item.path, pooled)
                    else:
                        os.rmdir(item.path)
                elif entry in known and not os.path.lexists(pooled):
                    os.rename(item.path, pooled)
                else:
                    os.unlink(item.path)

    def place(self, tree):
        """Writes the state in the place of the tree; the entries that no longer exist are made anew."""
        root = str(self.root)
        layout = tree.layout()
        # A file is moved out of the pool, so that it has the names that the state gives it and no
        # other: a program may treat a file of more names otherwise.
        placed = {}
        for path, entry, kind in layout:
            where = os.path.join(root, *path)
            pooled = None if kind == "again" or entry in self.missing else self._pooled(entry)
            if kind in ("d", "again"):
                if pooled:
                    os.rename(pooled, where)
                else:
                    os.mkdir(where)
                # Open to the owner until what it holds is in it.
                os.chmod(where, stat.S_IRWXU)
            elif kind == "l":
                if pooled:
                    self._take(pooled, where, placed, entry)
                else:
                    os.symlink(tree.data[entry], where)
            else:
                if pooled:
                    self._take(pooled, where, placed, entry)
                    os.chmod(where, stat.S_IRUSR | stat.S_IWUSR)
                with open(where, "r+b" if pooled else "wb") as file:
                    file.write(tree.data[entry])
                    file.truncate()
                os.chmod(where, tree.attrs[entry][0])
        for path, entry, kind in reversed(layout):
            if kind in ("d", "again"):
                os.chmod(os.path.join(root, *path), tree.attrs[entry][0])

    @staticmethod
    def _take(pooled, where, placed, entry):
        if entry in placed:
            os.link(placed[entry], where, follow_symlinks=False)
        else:
            os.rename(pooled, where)
            placed[entry] = where

    def clear(self, *kept):
        """Moves what the tree and the keeping folders hold back into the pool."""
        for folder in (self.root, *kept):
            self._gather(folder, self.known)
        gone = {entry for entry in self.known if not os.path.lexists(self._pooled(entry))}
        assert not gone, f"the child removed {sorted(gone)} out of the recorder's sight"


@dataclass
class Check:
    """A state and what is wrong with what a fresh process gave on it (empty when nothing is)."""
    state: State
    bad: str


def check(recording, chosen, pool, command, verdict, folder):
    """Puts each state in place and runs the command on it, under the recorder, which keeps aside what
    the command removes; `verdict` takes the command's finished process and says what is wrong, or
    nothing. The checks of the states, in order."""
    replay = Replay(recording, pool)
    kept = Path(folder) / "checked"
    kept.mkdir()
    environment = recorder_environment(keep=kept)
    results = []
    for state in chosen:
        replay.place(state.tree)
        try:
            bad = verdict(subprocess.run(command, env=environment, cwd=folder, capture_output=True, text=True,
                                         timeout=120))
        except subprocess.TimeoutExpired:
            bad = "the open or the store did not end within 120 s"
        results.append(Check(state, bad))
        replay.clear(kept)
    return results


def sample(found, size, seed):
    """A seeded sample of `size` states in the order of their cuts: every state of the ordered model
    first (what ext4 leaves), then states of the conservative model; every state where `size` is None."""
    if size is None or size >= len(found):
        return list(found)
    rng = random.Random(seed)
    ordered = [state for state in found if "ordered" in state.models]
    rest = [state for state in found if "ordered" not in state.models]
    chosen = rng.sample(ordered, size) if len(ordered) >= size else ordered + rng.sample(rest, size - len(ordered))
    return sorted(chosen, key=lambda state: (state.cut, state.model))


def sample_size(default):
    """The number of states to check: BRINDLE_CRASH_STATES, "all" for every one; else `default`."""
    wanted = os.environ.get("BRINDLE_CRASH_STATES")
    if wanted == "all":
        return None
    return int(wanted) if wanted else default


def most_per_cut():
    """How many states of one cut and model are rebuilt at most: BRINDLE_CRASH_PER_CUT, else 64."""
    return int(os.environ.get("BRINDLE_CRASH_PER_CUT", "64"))


def report(name, results, counts, shown=5):
    """The bad states among those checked, by model, and the first of them, each with the cut, the
    model, what was lost and what the open gave."""
    bad = [r for r in results if r.bad]
    by_model = ", ".join(f"{model}: {sum(1 for r in bad if model in r.state.models)} of "
                         f"{sum(1 for r in results if model in r.state.models)} checked, {count} in all"
                         for model, count in counts.items())
    lines = [f"{name}: {len(bad)} of {len(results)} states checked are bad ({by_model})"]
    for r in bad[:shown]:
        lines.append(f"- {r.state.model} model, cut {r.state.when}, {r.state.lost}: {r.bad}")
    return "\n".join(lines)


def run_checked(command):
    """Runs the command with the test's import path; its finished process, which must have succeeded."""
    done = subprocess.run(command, env=child_environment(), capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    return done


def python_command(code, *arguments):
    return [sys.executable, "-c", code, *arguments]

"""inscribe and write_particles over what was there: the new file or set keeps the old one's modes and
owner, names as long as the file system takes are written, and a write killed half-way (SIGKILL) leaves
the old data or the new whole, while the next write to the same path removes what the killed one left."""

import hashlib
import os
import shutil
import signal
import stat
import subprocess
import sys
import time

import numpy as np
import pytest

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
from processes import child_environment

OLD_MODES = [0o600, 0o640, 0o664, 0o444]
KILL_DELAYS = [0.0, 0.002, 0.005, 0.01, 0.02, 0.04, 0.07, 0.1, 0.15, 0.25]


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


def other_owner():
    """An owner and group that only the superuser may give a file; None elsewhere."""
    return (4321, 4322) if os.geteuid() == 0 else None


def parts(folder):
    """The hidden parts below the folder that stores write beside their targets."""
    return sorted(str(p.relative_to(folder)) for p in folder.rglob(".*")
                  if p.name.endswith(".part") or p.name.endswith(".part.set"))


def name_of_bytes(length, extension, character="n"):
    """A name of exactly `length` bytes in UTF-8 ending in the extension."""
    left = length - len(extension.encode())
    width = len(character.encode())
    return character * (left // width) + "a" * (left % width) + extension


def long_names(extension, most=255):
    lengths = [1 + len(extension.encode()), 200, 233, 254, 255]
    names = [name_of_bytes(n, extension) for n in lengths if n <= most]
    for character in ("\u00e9", "\u20ac", "\U0001F600"):
        names += [name_of_bytes(most, extension, character), name_of_bytes(most - 1, extension, character)]
    return names


def field(count):
    return {"times": [0.0], "particles": [[(p, 1, 2, 3) for p in range(count)]]}


def particles_in(path):
    return len(read_particles(path)[0].particles)


@pytest.mark.parametrize("old_mode", OLD_MODES, ids=oct)
def test_inscribe_keeps_the_mode_and_owner_of_the_file_it_replaces(tmp_path, old_mode):
    path = tmp_path / "a.im7"
    inscribe(np.zeros((2, 3), np.uint16), str(path))
    os.chmod(path, old_mode)
    owner = other_owner()
    if owner:
        os.chown(path, *owner)
    before = os.stat(path)
    inscribe(np.ones((4, 5), np.uint16), str(path))
    assert mode(path) == old_mode
    assert (os.stat(path).st_uid, os.stat(path).st_gid) == (before.st_uid, before.st_gid)
    assert glean(str(path)).frames[0].components["PIXEL"][0].shape == (4, 5)


def test_inscribe_gives_a_new_file_the_mode_of_new_files(tmp_path):
    old_mask = os.umask(0o027)
    try:
        inscribe(np.zeros((2, 3), np.uint16), str(tmp_path / "a.im7"))
    finally:
        os.umask(old_mask)
    assert mode(tmp_path / "a.im7") == 0o640


@pytest.mark.parametrize("name", long_names(".im7"), ids=lambda name: f"{len(name.encode())} bytes")
def test_inscribe_writes_names_up_to_the_limit(tmp_path, name):
    path = tmp_path / name
    inscribe(np.zeros((2, 3), np.uint16), str(path))
    inscribe(np.ones((2, 3), np.uint16), str(path))
    assert [p.name for p in tmp_path.iterdir()] == [name]
    assert glean(str(path)).frames[0].components["PIXEL"][0].tolist() == [[1, 1, 1], [1, 1, 1]]
    (tmp_path / "plain").write_bytes(b"x")
    with pytest.raises(RuntimeError) as caught:
        inscribe(np.zeros((2, 3), np.uint16), str(tmp_path / "plain" / name))
    # The message names the path the caller gave (its characters beyond Latin-1 as "?", as every
    # library message reaches Python), never a part beside it, and ends in the system's reason.
    message = str(caught.value)
    assert message.startswith(f'Unable to create file "{tmp_path / "plain"}/')
    assert message.endswith('.im7": Not a directory')
    assert ".part" not in message



def test_write_particles_keeps_the_modes_and_owners_of_the_set_it_replaces(tmp_path):
    path = tmp_path / "p"
    write_particles(field(3), str(path))
    entries = [path, tmp_path / "p.set"] + sorted(path.iterdir())
    owner = other_owner()
    for entry in entries:
        os.chmod(entry, 0o2750 if entry.is_dir() else 0o640)
        if owner:
            os.chown(entry, *owner)
    owners = {entry: (os.stat(entry).st_uid, os.stat(entry).st_gid) for entry in entries}
    write_particles(field(5), str(path))
    assert particles_in(str(path)) == 5
    for entry in entries:
        assert mode(entry) == (0o2750 if entry.is_dir() else 0o640), entry
        assert (os.stat(entry).st_uid, os.stat(entry).st_gid) == owners[entry], entry


@pytest.mark.parametrize("name", long_names("", 251), ids=lambda name: f"{len(name.encode())} bytes")
def test_write_particles_writes_names_up_to_the_limit(tmp_path, name):
    path = tmp_path / name
    write_particles(field(3), str(path))
    write_particles(field(4), str(path))
    assert particles_in(str(path)) == 4
    assert sorted(p.name for p in tmp_path.iterdir()) == sorted([name, name + ".set"])


# Writes without end in a child until it is killed; it says when it starts. The field is a read one,
# which goes to the library as it is, so that nearly all of the time is spent in its store.
WRITING = """
import sys
import numpy as np
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
kind, path, scratch = sys.argv[1], sys.argv[2], sys.argv[3]
image = (np.arange(4 * 1024 * 1024, dtype=np.uint32) * 2654435761 % 65521).astype(np.uint16).reshape(4, 1024, 1024)
write_particles({"times": [0.0], "particles": [[(p, 1, 2, 3) for p in range(200000)]]}, scratch + "/f")
field = read_particles(scratch + "/f")
print("ready", flush=True)
while True:
    if kind == "inscribe":
        inscribe(image, path, compress=False)
    else:
        write_particles(field, path)
"""


def kill_writes_after(kind, path, delay, scratch):
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    child = subprocess.Popen([sys.executable, "-c", WRITING, kind, str(path), str(scratch)], stdout=subprocess.PIPE,
                             env=child_environment())
    assert child.stdout.readline().strip() == b"ready"
    time.sleep(delay)
    child.send_signal(signal.SIGKILL)
    child.wait(timeout=60)
    assert child.returncode == -signal.SIGKILL


def test_a_killed_inscribe_leaves_the_old_file_or_the_new_and_the_next_one_cleans(tmp_path):
    folder = tmp_path / "files"
    folder.mkdir()
    path = folder / "a.im7"
    inscribe(np.zeros((2, 3), np.uint16), str(path))
    left_behind = 0
    for delay in KILL_DELAYS:
        kill_writes_after("inscribe", path, delay, tmp_path / "scratch")
        shape = glean(str(path)).frames[0].components["PIXEL"][0].shape
        assert shape in ((2, 3), (1024, 1024)), delay
        left_behind += bool(parts(folder))
        inscribe(np.zeros((2, 3), np.uint16), str(path))
        assert parts(folder) == [], delay
    assert left_behind > 0


def cut_in_the_swap(path):
    """Whether a kill fell into the swap of the set at the path: from the moment its old folder goes
    aside until the old set is discarded, the set may be cut and its old parts lie hidden beside it."""
    aside = "." + hashlib.sha256(b"aside:" + os.fsencode(path.name)).hexdigest()[:16] + "."
    whole = path.is_dir() and path.with_name(path.name + ".set").is_file()
    return not whole or any(p.name.startswith(aside) for p in path.parent.iterdir())


def test_a_killed_write_particles_leaves_the_old_set_or_the_new_and_the_next_one_cleans(tmp_path):
    folder = tmp_path / "sets"
    path = folder / "p"
    left_behind = 0
    for delay in KILL_DELAYS:
        # A round whose kill fell into the swap is put back as it was and killed again.
        for _ in range(4):
            shutil.rmtree(folder, ignore_errors=True)
            folder.mkdir()
            write_particles(field(10), str(path))
            kill_writes_after("particles", path, delay, tmp_path / "scratch")
            if not cut_in_the_swap(path):
                break
        assert particles_in(str(path)) in (10, 200000), delay
        left_behind += bool(parts(folder))
        write_particles(field(10), str(path))
        assert parts(folder) == [], delay
    assert left_behind > 0

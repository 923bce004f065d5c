"""What a failed call says: a file that is not made, opened or written is named as the caller gave
it, with the system's reason at the end; running out of descriptors is told as such, naming the set,
never as a damaged set; the folders missing above the path of a store are made, and a read of a path
that is not there names it."""

import json
import os

import numpy as np
import pytest

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
from processes import run_as_owner, run_python

REFUSED_CALLS = """
import json
import os
import numpy as np
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles
os.mkdir("ro")
os.chmod("ro", 0o555)
os.mkdir("folder.im7")
with open("secret.im7", "wb") as secret:
    secret.write(b"x")
os.chmod("secret.im7", 0)
with open("plain", "wb") as plain:
    plain.write(b"x")
field = {"times": [0.0], "particles": [np.zeros((3, 4))]}
write_particles(field, "read")
calls = {
    "inscribe into a read-only folder": lambda: inscribe(np.zeros((2, 2), np.uint16), "ro/x.im7"),
    "inscribe onto a folder": lambda: inscribe(np.zeros((2, 2), np.uint16), "folder.im7"),
    "glean of a file that may not be read": lambda: glean("secret.im7"),
    "write_particles into a read-only folder": lambda: write_particles(field, "ro/p"),
    "write_particles of a field read into a read-only folder": lambda: write_particles(read_particles("read"),
                                                                                       "./ro/q.set"),
    "write_particles below a file": lambda: write_particles(field, "plain/p"),
    "write_particles by its absolute path": lambda: write_particles(field, os.path.abspath("ro/p")),
}
for name, call in calls.items():
    try:
        call()
        print(name + ": <done>")
    except RuntimeError as error:
        print(name + ": " + str(error))
"""


def test_refused_files_are_named_as_given_with_the_reason_of_the_system(open_folder):
    done = run_as_owner(open_folder, REFUSED_CALLS)
    assert done.returncode == 0, done.stderr
    if "write_particles into a read-only folder: <done>" in done.stdout:
        pytest.skip("file modes do not bind this user")
    assert done.stdout.splitlines() == [
        'inscribe into a read-only folder: Unable to create file "ro/x.im7": Permission denied',
        'inscribe onto a folder: Unable to create file "folder.im7": Is a directory',
        'glean of a file that may not be read: Unable to open file "secret.im7": Permission denied',
        "write_particles into a read-only folder: Can't store the set ro/p: the folder ro may not be written: "
        "Permission denied",
        "write_particles of a field read into a read-only folder: Can't store the set ro/q: the folder ro may not "
        "be written: Permission denied",
        "write_particles below a file: Can't create the folder plain/p: Not a directory",
        f"write_particles by its absolute path: Can't store the set {open_folder}/ro/p: the folder {open_folder}/ro "
        "may not be written: Permission denied",
    ]


DESCRIPTORS_RUN_OUT = """
import os, resource, shutil, sys
import numpy as np
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles
sets = sys.argv[1:]
# A sanitizer build checks the type of each exception once, through descriptors of its own: the
# failures of the library are met here first, while descriptors are left.
shutil.copytree(sets[0], sets[0] + "-cut")
shutil.copy(sets[0] + ".set", sets[0] + "-cut.set")
os.remove(sets[0] + "-cut/info.bin")
os.mkdir(sets[0] + ".im7")
for first in (lambda: inscribe(np.zeros((2, 2), np.uint16), sets[0] + ".im7"),
              lambda: read_particles(sets[0] + "-cut")):
    try:
        first()
    except RuntimeError:
        pass
resource.setrlimit(resource.RLIMIT_NOFILE, (64, 64))
kept = []
try:
    for path in sets:
        kept.append(read_particles(path))
    print("all read")
except RuntimeError as error:
    print(sets[len(kept)], error, sep="\\n")
kept.clear()
print(len(read_particles(sets[-1])))
"""


def test_running_out_of_descriptors_is_told_as_such_and_never_as_a_damaged_set(tmp_path):
    # Every field read holds its set's files: a few dozen of them use up 64 descriptors.
    sets = [str(tmp_path / f"F{i}") for i in range(40)]
    for path in sets:
        write_particles({"times": [0.0], "particles": [np.zeros((3, 4))]}, path)
    done = run_python(DESCRIPTORS_RUN_OUT, *sets)
    assert done.returncode == 0, done.stderr
    failed, message, last = done.stdout.splitlines()
    assert failed in message and message.endswith("Too many open files")
    assert "corrupt" not in message.lower()
    assert last == "1"


def test_stores_make_the_missing_folders_of_their_path_and_reads_name_a_missing_path(tmp_path):
    image = tmp_path / "no" / "such" / "x.im7"
    inscribe(np.full((2, 3), 7, np.uint16), str(image))
    assert glean(str(image)).frames[0].components["PIXEL"][0].tolist() == [[7] * 3] * 2
    particles = tmp_path / "not" / "there" / "p"
    write_particles({"times": [0.0], "particles": [np.ones((3, 4))]}, str(particles))
    assert len(read_particles(str(particles))) == 1
    for read in (glean, read_particles):
        missing = str(tmp_path / "missing" / "y.im7")
        with pytest.raises(RuntimeError, match=os.path.basename(missing)):
            read(missing)
    assert sorted(os.listdir(tmp_path)) == ["no", "not"]


STORES_WITH_FEW_DESCRIPTORS = """
import json, os, resource, sys
import numpy as np
from brindle.io.particles import write_particles
folder, free = sys.argv[1], int(sys.argv[2])
field = {"times": [0.0, 1.0], "particles": [np.zeros((3, 4)), np.ones((2, 4))]}
path = os.path.join(folder, "s")
write_particles(field, path)
used = {int(name) for name in os.listdir("/proc/self/fd")}
used = {fd for fd in used if os.path.exists(f"/proc/self/fd/{fd}")}
# Descriptors are the lowest free numbers: the limit leaves exactly `free` of them below it.
limit = next(n for n in range(1, 4096) if n - len(used & set(range(n))) == free and n not in used)
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (limit, hard))
try:
    write_particles(field, path)
    message = None
except RuntimeError as error:
    message = str(error)
resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
write_particles(field, path)
print(json.dumps({"message": message, "after": sorted(os.listdir(folder))}))
"""


@pytest.fixture(scope="module", params=range(13), ids=lambda free: f"{free} free")
def few_descriptors(request, tmp_path_factory):
    """The folder, what a store over its set said with that many descriptors left (None when it
    succeeded), and what the folder held after the next store with descriptors enough."""
    folder = tmp_path_factory.mktemp("descriptors")
    done = run_python(STORES_WITH_FEW_DESCRIPTORS, str(folder), str(request.param))
    assert done.returncode == 0, done.stderr
    return folder, json.loads(done.stdout)


def test_a_store_that_runs_out_of_descriptors_ends_in_the_reason(few_descriptors):
    folder, outcome = few_descriptors
    if outcome["message"] is not None:
        assert str(folder / "s") in outcome["message"]
        assert outcome["message"].endswith("Too many open files")


def test_the_next_store_removes_what_a_store_out_of_descriptors_left(few_descriptors):
    assert few_descriptors[1]["after"] == ["s", "s.set"]

"""The order in which a store that replaces a set or a file puts it on the disk, from the calls of a
child process that a preloaded shim logs (shim/sync_order_shim.cpp): every file and folder that
takes the place was synced after its last write, before the swap's journal was written; the journal
was synced before the first rename; the folder was synced after the renames; and the old set was
removed only after all of that."""

import os
import subprocess
import sys
from pathlib import Path

import brindle_probe
import numpy as np

from brindle.io.inscribe import inscribe
from brindle.io.particles import write_particles
from processes import child_environment

SHIM = Path(brindle_probe.__file__).parent / "sync_order_shim.so"

STORE_PARTICLES = """
import sys
import numpy as np
from brindle.io.particles import write_particles
write_particles({"times": [0.0, 1.0, 2.0], "particles": [np.full((4, 4), 2.0)] * 3,
                 "attributes": {"run": "second"}}, sys.argv[1])
"""

STORE_IMAGE = """
import sys
import numpy as np
from brindle.io.inscribe import inscribe
inscribe(np.full((32, 48), 9, np.uint16), sys.argv[1])
"""


class Call:
    def __init__(self, what, entry=None, kind=None, detail=None):
        self.what, self.entry, self.kind, self.detail = what, entry, kind, detail
        self.tree = []


def logged_calls(folder, script, *arguments):
    """The calls of a child that runs the script, as the shim logged them."""
    log = folder / "calls.log"
    environment = child_environment()
    environment["LD_PRELOAD"] = " ".join(p for p in (environment.get("LD_PRELOAD"), str(SHIM)) if p)
    environment["SYNC_ORDER_LOG"] = str(log)
    done = subprocess.run([sys.executable, "-c", script, *arguments], env=environment, capture_output=True,
                          text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    calls = []
    for line in log.read_text().splitlines():
        if line.startswith("rename "):
            calls.append(Call("rename", detail=line[len("rename "):].split(" -> ")))
        elif line.startswith("in "):
            _, entry, kind, path = line.split(" ", 3)
            calls[-1].tree.append((entry, kind, path))
        else:
            what, entry, kind, *path = line.split(" ", 3)
            calls.append(Call(what, entry, kind, path[0] if path else None))
    os.remove(log)
    return calls


def entry_of(path):
    status = os.stat(path)
    return f"{status.st_dev}:{status.st_ino}"


def at(calls, what, entry):
    return [i for i, call in enumerate(calls) if call.what in what and call.entry == entry]


def synced_between(calls, entry, after, before):
    return any(after < i < before for i in at(calls, {"sync"}, entry))


def test_a_replaced_set_is_on_the_disk_before_its_journal_and_the_old_set_goes_last(tmp_path):
    target = str(tmp_path / "p")
    write_particles({"times": [0.0], "particles": [np.zeros((2, 4))]}, target)
    calls = logged_calls(tmp_path, STORE_PARTICLES, target)
    renames = [i for i, call in enumerate(calls) if call.what == "rename"]
    into_place = [i for i in renames if calls[i].detail[1] in (target, target + ".set")]
    assert len(into_place) == 2, [calls[i].detail for i in renames]
    # The swap's first rename moves the old set aside.
    first = next(i for i in renames if calls[i].detail[0] == target)
    last = into_place[-1]
    journals = {call.entry for call in calls[:first] if call.what == "pwrite"}
    assert journals
    journal_written = min(i for entry in journals for i in at(calls, {"pwrite"}, entry))
    placed = [(entry, kind, path) for i in into_place for entry, kind, path in calls[i].tree]
    assert {path.rsplit("/", 1)[-1] for _, kind, path in placed if kind == "f"} >= {
        "info.bin", "snapshots.bin", "shapes.bin", "tracks.bin", "attributes.attr", "scales.xml"}
    for entry, kind, path in placed:
        written = [i for i in at(calls, {"write", "pwrite"}, entry) if i < first]
        assert synced_between(calls, entry, max(written, default=-1), journal_written), path
    for journal in journals:
        written = max(i for i in at(calls, {"write", "pwrite"}, journal) if i < first)
        assert synced_between(calls, journal, written, first)
    folder = entry_of(tmp_path)
    after = [i for i in at(calls, {"sync"}, folder) if i > last]
    assert after, "the folder is not synced after the renames"
    removed = [i for i, call in enumerate(calls) if call.what == "remove" and i > first]
    assert removed and min(removed) > after[0]
    assert sorted(os.listdir(tmp_path)) == ["p", "p.set"]


def test_a_replaced_file_is_on_the_disk_before_it_takes_the_place_and_its_folder_after(tmp_path):
    target = str(tmp_path / "x.im7")
    inscribe(np.zeros((8, 8), np.uint16), target)
    calls = logged_calls(tmp_path, STORE_IMAGE, target)
    renames = [i for i, call in enumerate(calls) if call.what == "rename" and call.detail[1] == target]
    assert len(renames) == 1
    placed = renames[0]
    part = calls[placed].tree[0][0]
    written = at(calls, {"write", "pwrite"}, part)
    assert written and max(written) < placed
    assert synced_between(calls, part, max(written), placed)
    assert synced_between(calls, entry_of(tmp_path), placed, len(calls))

"""The order in which a store that replaces a set or a file puts it on the disk, from the calls of a
child process that the preloaded recorder logs (crash_states.py): every file and folder that takes
the place was synced after its last write, before the swap's journal was written; the journal was
synced before the first rename; the folder was synced after the renames; and the old set was removed
only after all of that."""

import os

import numpy as np

import crash_states
from brindle.io.inscribe import inscribe
from brindle.io.particles import write_particles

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


def recorded(tmp_path, script, target):
    return crash_states.record(crash_states.python_command(script, str(tmp_path / "tree" / target)),
                               tmp_path / "tree", tmp_path / "record")


def at(calls, kinds, entry):
    return [call.index for call in calls if call.kind in kinds and call.entry == entry]


def synced_between(calls, entry, after, before):
    return any(after < i < before for i in at(calls, {"fsync", "fdatasync"}, entry))


def test_a_replaced_set_is_on_the_disk_before_its_journal_and_the_old_set_goes_last(tmp_path):
    (tmp_path / "tree").mkdir()
    write_particles({"times": [0.0], "particles": [np.zeros((2, 4))]}, str(tmp_path / "tree" / "p"))
    recording = recorded(tmp_path, STORE_PARTICLES, "p")
    calls, folder = recording.calls, recording.before.root
    renames = [call for call in calls if call.kind == "rename"]
    into_place = [call for call in renames if call.to_parent == folder and call.to_name in ("p", "p.set")]
    assert len(into_place) == 2, [call.where for call in renames]
    # The swap's first rename moves the old set aside.
    first = next(call.index for call in renames if call.parent == folder and call.name == "p")
    last = into_place[-1].index
    placed = {entry for call in into_place for entry in recording.after[call.index].below(call.entry)}
    final = recording.after[-1]
    assert {name for entry in placed for name, e in final.names.get(entry, {}).items()} >= {
        "info.bin", "snapshots.bin", "shapes.bin", "tracks.bin", "attributes.attr", "scales.xml"}
    journals = {call.entry for call in calls[:first] if call.kind == "write"} - placed
    assert journals
    journal_written = min(i for entry in journals for i in at(calls, {"write"}, entry))
    for entry in placed:
        written = [i for i in at(calls, {"write", "truncate"}, entry) if i < first]
        assert synced_between(calls, entry, max(written, default=-1), journal_written), calls[first].where
    for journal in journals:
        written = max(i for i in at(calls, {"write"}, journal) if i < first)
        assert synced_between(calls, journal, written, first)
    after = [i for i in at(calls, {"fsync"}, folder) if i > last]
    assert after, "the folder is not synced after the renames"
    removed = [call.index for call in calls if call.kind in ("unlink", "rmdir") and call.index > first]
    assert removed and min(removed) > after[0]
    assert sorted(os.listdir(tmp_path / "tree")) == ["p", "p.set"]


def test_a_replaced_file_is_on_the_disk_before_it_takes_the_place_and_its_folder_after(tmp_path):
    (tmp_path / "tree").mkdir()
    inscribe(np.zeros((8, 8), np.uint16), str(tmp_path / "tree" / "x.im7"))
    recording = recorded(tmp_path, STORE_IMAGE, "x.im7")
    calls, folder = recording.calls, recording.before.root
    renames = [call for call in calls if call.kind == "rename" and call.to_name == "x.im7"]
    assert len(renames) == 1
    placed = renames[0].index
    part = renames[0].entry
    written = at(calls, {"write"}, part)
    assert written and max(written) < placed
    assert synced_between(calls, part, max(written), placed)
    assert synced_between(calls, folder, placed, len(calls))

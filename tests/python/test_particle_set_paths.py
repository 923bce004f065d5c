"""Particle-field sets by path: a path names one set wherever it is given, read or written, and
a folder of the user's that is no set is never written into."""

import hashlib
import os
import re

import pytest

from brindle.io.particles import read_particles, write_particles

FIELD = {"times": [0.0, 1.0, 2.0], "particles": [[(0, 0, 0, 1)], [], [(1, 2, 3, 4)]]}
DECOY = {"times": [0.0], "particles": [[]]}


def digest(root):
    """Every entry below root: folders as None, files as the SHA-1 of their bytes."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for name in folders:
            entries[os.path.relpath(os.path.join(folder, name), root)] = None
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                entries[os.path.relpath(os.path.join(folder, name), root)] = hashlib.sha1(f.read()).hexdigest()
    return entries


def test_a_folder_that_holds_files_but_is_no_set_is_refused_and_kept(tmp_path):
    folder = tmp_path / "results"
    (folder / "sub").mkdir(parents=True)
    for name in ["info.bin", "scales.xml", "snapshots.bin", "notes.txt", "sub/B00001.im7"]:
        (folder / name).write_bytes(b"the user's " + name.encode())
    before = digest(tmp_path)
    with pytest.raises(RuntimeError, match=re.escape(str(folder))):
        write_particles(FIELD, str(folder))
    assert digest(tmp_path) == before


def test_an_empty_folder_takes_the_set(tmp_path):
    folder = tmp_path / "results"
    folder.mkdir()
    write_particles(FIELD, str(folder))
    assert len(read_particles(str(folder))) == 3


@pytest.fixture
def decoy(tmp_path):
    """A set named "a\\b" in the folder "dir", made by hand beside the empty folder "dir/a"."""
    made = tmp_path / "made"
    write_particles(DECOY, str(made))
    (tmp_path / "dir" / "a").mkdir(parents=True)
    os.rename(made, tmp_path / "dir" / "a\\b")
    os.rename(str(made) + ".set", tmp_path / "dir" / "a\\b.set")
    return tmp_path / "dir"


@pytest.mark.parametrize("spelling", ["dir/a\\b", "dir\\a\\b", "dir/a/b.set", "dir//a//b", "dir/a/b"])
def test_a_set_opens_under_the_path_it_was_written_to(tmp_path, decoy, spelling):
    before = {name: hashes for name, hashes in digest(decoy).items() if name.startswith("a\\b")}
    path = str(tmp_path) + "/" + spelling
    # Nothing is at "dir/a/b" yet: the decoy is never taken for it.
    with pytest.raises(RuntimeError, match="is not a set"):
        read_particles(path)
    write_particles(FIELD, path)
    assert (decoy / "a" / "b.set").is_file()
    assert len(read_particles(path)) == 3
    assert len(read_particles(str(decoy / "a" / "b"))) == 3
    assert {name: hashes for name, hashes in digest(decoy).items() if name.startswith("a\\b")} == before


@pytest.mark.parametrize("given", [
    pytest.param(lambda folder: folder / "x", id="Path"),
    pytest.param(lambda folder: str(folder / "x") + "/", id="trailing slash"),
    pytest.param(lambda folder: str(folder / "sub" / ".." / "x"), id="parent step"),
    pytest.param(lambda folder: "x", id="relative"),
])
def test_a_set_is_written_where_a_read_of_the_same_path_finds_it(tmp_path, monkeypatch, given):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "sub").mkdir()
    write_particles(FIELD, given(tmp_path))
    assert sorted(p.name for p in tmp_path.iterdir()) == ["sub", "x", "x.set"]
    assert len(read_particles(given(tmp_path))) == 3


class BytesPath:
    """An os.PathLike whose path is bytes."""

    def __init__(self, path):
        self.path = os.fsencode(path)

    def __fspath__(self):
        return self.path


@pytest.mark.parametrize("call", ["read_particles", "write_particles"])
@pytest.mark.parametrize("kind", [os.fsencode, BytesPath], ids=["bytes", "os.PathLike of bytes"])
def test_a_path_in_bytes_names_the_set_its_text_names(tmp_path, kind, call):
    path = str(tmp_path / "Messung ä")
    if call == "read_particles":
        write_particles(FIELD, path)
        field = read_particles(kind(path))
    else:
        write_particles(FIELD, kind(path))
        field = read_particles(path)
    assert field.times().tolist() == [0.0, 1.0, 2.0]
    assert sorted(os.listdir(tmp_path)) == ["Messung ä", "Messung ä.set"]

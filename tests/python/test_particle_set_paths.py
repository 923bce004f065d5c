"""Particle-field sets by path: a path names one set however it is spelled, read or written, and
what is no set (a folder of the user's, a ".set" that is a folder or a link) is never written
into, through or over."""

import hashlib
import os
import re

import pytest

from brindle.io.particles import read_particles, write_particles
from path_kinds import BYTES_PATH_KINDS

FIELD = {"times": [0.0, 1.0, 2.0], "particles": [[(0, 0, 0, 1)], [], [(1, 2, 3, 4)]]}
DECOY = {"times": [0.0], "particles": [[]]}


def digest(root):
    """Every entry below root, links not followed: folders as None, links as "-> " and what they
    point to, files as the SHA-1 of their bytes."""
    entries = {}
    for folder, folders, files in os.walk(root):
        for name in folders + files:
            path = os.path.join(folder, name)
            if os.path.islink(path):
                entry = "-> " + os.readlink(path)
            elif os.path.isdir(path):
                entry = None
            else:
                with open(path, "rb") as f:
                    entry = hashlib.sha1(f.read()).hexdigest()
            entries[os.path.relpath(path, root)] = entry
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


def users_folder(folder):
    (folder / "sub").mkdir(parents=True)
    for name in ["info.bin", "snapshots.bin", "sub/x.txt"]:
        (folder / name).write_bytes(b"the user's " + name.encode())


@pytest.mark.parametrize("place", [
    pytest.param(lambda folder, notes: (users_folder(folder), (folder.parent / "results.set").mkdir()),
                 id="the user's folder beside a .set folder"),
    pytest.param(lambda folder, notes: (folder.parent / "results.set").mkdir(), id=".set folder"),
    pytest.param(lambda folder, notes: (users_folder(folder), (folder.parent / "results.set").symlink_to("gone")),
                 id="the user's folder beside a dangling .set link"),
    pytest.param(lambda folder, notes: (users_folder(folder), (folder.parent / "results.set").symlink_to(notes)),
                 id="the user's folder beside a .set link"),
    pytest.param(lambda folder, notes: folder.write_bytes(b"the user's file"), id="a file as folder"),
])
def test_what_is_no_set_is_refused_and_kept(tmp_path, place):
    notes = tmp_path / "notes.txt"
    notes.write_bytes(b"the user's notes")
    folder = tmp_path / "results"
    place(folder, notes)
    before = digest(tmp_path)
    with pytest.raises(RuntimeError, match=re.escape(str(folder))):
        write_particles(FIELD, str(folder))
    assert digest(tmp_path) == before


def test_a_set_file_link_is_replaced_and_not_written_through(tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_bytes(b"the user's notes")
    (tmp_path / "results.set").symlink_to(notes)
    write_particles(FIELD, str(tmp_path / "results"))
    assert not (tmp_path / "results.set").is_symlink()
    assert notes.read_bytes() == b"the user's notes"
    assert len(read_particles(str(tmp_path / "results"))) == 3


@pytest.mark.parametrize("linked", [["results"], ["results", "results.set"]], ids=["folder", "folder and .set file"])
def test_links_in_the_places_of_a_set_are_replaced_and_what_they_point_at_kept(tmp_path, linked):
    write_particles(DECOY, str(tmp_path / "elsewhere"))
    for name in ["results", "results.set"]:
        pointed = tmp_path / name.replace("results", "elsewhere")
        if name in linked:
            (tmp_path / name).symlink_to(pointed.name)
        else:
            (tmp_path / name).write_bytes(pointed.read_bytes())
    assert len(read_particles(str(tmp_path / "results"))) == 1
    before = digest(tmp_path / "elsewhere"), (tmp_path / "elsewhere.set").read_bytes()
    write_particles(FIELD, str(tmp_path / "results"))
    assert not (tmp_path / "results").is_symlink() and not (tmp_path / "results.set").is_symlink()
    assert len(read_particles(str(tmp_path / "results"))) == 3
    assert (digest(tmp_path / "elsewhere"), (tmp_path / "elsewhere.set").read_bytes()) == before
    assert sorted(os.listdir(tmp_path)) == ["elsewhere", "elsewhere.set", "results", "results.set"]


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


@pytest.mark.parametrize("spelling", ["dir/a\\b", "dir\\a\\b", "dir/a/b.set", "dir//a//b", "dir/a/b", "dir/a/b/",
                                      "dir/a/b\\", "dir\\a\\b\\"])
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
    pytest.param(lambda folder: str(folder / "x") + "\\", id="trailing backslash"),
    pytest.param(lambda folder: "x\\", id="relative with a trailing backslash"),
    pytest.param(lambda folder: str(folder / "sub" / ".." / "x"), id="parent step"),
    pytest.param(lambda folder: "x", id="relative"),
])
def test_a_set_is_written_where_a_read_of_the_same_path_finds_it(tmp_path, monkeypatch, given):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "sub").mkdir()
    write_particles(FIELD, given(tmp_path))
    assert sorted(p.name for p in tmp_path.iterdir()) == ["sub", "x", "x.set"]
    assert len(read_particles(given(tmp_path))) == 3



@pytest.mark.parametrize("call", ["read_particles", "write_particles"])
@pytest.mark.parametrize("kind", BYTES_PATH_KINDS.values(), ids=BYTES_PATH_KINDS.keys())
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


def test_the_set_file_names_the_set_itself_in_its_header(tmp_path):
    path = tmp_path / "s"
    # The second store replaces the first: it is made under a hidden name beside the set.
    for _ in range(2):
        write_particles(FIELD, str(path))
        header = (tmp_path / "s.set").read_text(encoding="utf-8").splitlines()[0]
        assert header == f"// set file <{path}.set> created by NoRix"


def long_set_path(root, length):
    """A path of exactly length bytes below root: folders of 200 bytes, then the set's own name."""
    path = str(root)
    while length - len(path) - 1 > 250:
        path = os.path.join(path, "d" * 199)
    return os.path.join(path, "s" * (length - len(path) - 1))


# The set's files lie at its path and 44 bytes more at most: a hidden part of 43 bytes and its
# separator, in the set or beside it. The system takes paths of 4,095 bytes.
@pytest.mark.parametrize("length, fits", [(4000, True), (4051, True), (4052, False), (4074, False),
                                          (4089, False), (4090, False), (4200, False)])
def test_a_set_whose_files_would_lie_at_too_long_paths_is_refused_before_anything_is_written(
        tmp_path, length, fits):
    path = long_set_path(tmp_path, length)
    assert len(path.encode()) == length
    os.makedirs(os.path.dirname(path))
    if fits:
        write_particles(FIELD, path)
        with read_particles(path) as field:
            assert len(field) == 3 and len(field[2].particles) == 1
        return
    before = digest(tmp_path)
    with pytest.raises(RuntimeError, match="is too long") as raised:
        write_particles(FIELD, path)
    assert path in str(raised.value)
    assert digest(tmp_path) == before

"""Set paths: a set is a folder with its ".set" file beside it."""

import os
from pathlib import Path

import pytest

import brindle_probe
from path_kinds import BYTES_PATH_KINDS


@pytest.fixture
def data_set(tmp_path):
    folder = tmp_path / "Messung ä"
    folder.mkdir()
    (tmp_path / "Messung ä.set").write_text("SetType=1\n")
    return folder


@pytest.mark.parametrize(
    "given",
    [
        pytest.param(lambda s: str(s), id="str"),
        pytest.param(lambda s: Path(s), id="Path"),
        pytest.param(lambda s: str(s) + "/", id="trailing slash"),
        pytest.param(lambda s: str(s.parent) + "//" + s.name, id="doubled slash"),
        pytest.param(lambda s: str(s / "sub" / ".."), id="parent step"),
    ],
)
def test_set_path_is_the_absolute_folder(data_set, given):
    assert brindle_probe.set_path(given(data_set)) == str(data_set)


def test_relative_set_path_becomes_absolute(data_set, monkeypatch):
    monkeypatch.chdir(data_set.parent)
    assert brindle_probe.set_path(data_set.name) == str(data_set)


# What exists on disk beside the refused path "x": folders end in "/".
NOT_SETS = {
    "nothing": [],
    "folder without set file": ["x/"],
    "set file without folder": ["x.set"],
    "file with set file": ["x", "x.set"],
    "set file named as folder": ["x/", "x.set/"],
}


@pytest.mark.parametrize("entries", NOT_SETS.values(), ids=NOT_SETS.keys())
def test_a_path_that_names_no_set_is_refused_with_runtime_error(tmp_path, entries):
    for entry in entries:
        if entry.endswith("/"):
            (tmp_path / entry).mkdir()
        else:
            (tmp_path / entry).write_text("")
    with pytest.raises(RuntimeError, match="x is not a set"):
        brindle_probe.set_path(str(tmp_path / "x"))



@pytest.mark.parametrize("kind", BYTES_PATH_KINDS.values(), ids=BYTES_PATH_KINDS.keys())
def test_a_path_in_bytes_names_the_set_its_text_names(data_set, kind):
    assert brindle_probe.set_path(kind(str(data_set))) == str(data_set)


@pytest.mark.parametrize("path", [3, None, ["/tmp"]])
def test_a_path_that_is_no_path_is_refused_with_type_error(path):
    with pytest.raises(TypeError, match="^expected a set path as str, bytes or os.PathLike, got "):
        brindle_probe.set_path(path)


def test_a_name_that_is_not_utf8_is_refused_with_value_error(tmp_path):
    with pytest.raises(ValueError, match="^the set name .* is not UTF-8 text$"):
        brindle_probe.set_path(os.fsencode(str(tmp_path)) + b"/\xff")

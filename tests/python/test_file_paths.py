"""The file paths that glean and inscribe take: str, bytes and os.PathLike, and what they
say of a path that names no regular file or is no path at all."""

import os
import threading
import time
from pathlib import Path

import numpy as np
import pytest

from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from path_kinds import BYTES_PATH_KINDS

IMAGE = np.arange(12, dtype=np.uint16).reshape(3, 4)



PATH_KINDS = {**BYTES_PATH_KINDS, "pathlib.Path": Path}


@pytest.mark.parametrize("call", ["glean", "inscribe"])
@pytest.mark.parametrize("kind", PATH_KINDS.values(), ids=PATH_KINDS.keys())
def test_each_path_kind_names_the_file(tmp_path, kind, call):
    path = str(tmp_path / "ä.im7")
    if call == "glean":
        inscribe(IMAGE, path)
        buffer = glean(kind(path))
    else:
        inscribe(IMAGE, kind(path))
        buffer = glean(path)
    np.testing.assert_array_equal(buffer.frames[0].components["PIXEL"][0], IMAGE)
    assert buffer.attributes["LoadFile"] == path
    assert os.listdir(tmp_path) == ["ä.im7"]


class ReaderWatch:
    """Tells whether anyone opened the FIFO for reading while the watch ran. A writer's
    non-blocking open succeeds only while the FIFO has a reader, and closing it again lets a
    reader that waits for a writer go on: a call that opened the FIFO ends instead of hanging."""

    def __init__(self, fifo):
        self.fifo, self.opened, self.done = fifo, False, threading.Event()
        self.thread = threading.Thread(target=self.watch)

    def watch(self):
        while not self.done.is_set():
            try:
                os.close(os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK))
                self.opened = True
            except OSError:
                time.sleep(0.001)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exception):
        self.done.set()
        self.thread.join()


def test_glean_of_a_fifo_refuses_it_without_opening_it(tmp_path):
    fifo = tmp_path / "pipe.im7"
    os.mkfifo(fifo)
    with ReaderWatch(str(fifo)) as watch, pytest.raises(RuntimeError) as caught:
        glean(fifo)
    assert str(caught.value) == f"{fifo} is not a regular file"
    assert not watch.opened


@pytest.fixture
def files(tmp_path):
    """A folder, a stream file inside a set and a file whose name is not UTF-8."""
    (tmp_path / "folder.im7").mkdir()
    (tmp_path / "recording").mkdir()
    (tmp_path / "recording.set").write_text("")
    (tmp_path / "recording" / "s.ims").write_bytes(b"not read")
    with open(os.fsencode(tmp_path) + b"/\xff.im7", "wb"):
        pass
    return tmp_path


KINDS = "expected a file path as str, bytes or os.PathLike, got "

# name: (call, error, message) of the files in folder f.
REFUSALS = {
    "glean of a character device": lambda f: (
        lambda: glean(Path("/dev/null")), RuntimeError, "/dev/null is not a regular file"),
    "glean of a folder as bytes": lambda f: (
        lambda: glean(os.fsencode(f / "folder.im7")), RuntimeError, f"{f / 'folder.im7'} is a directory"),
    "glean of a stream file as a path object": lambda f: (
        lambda: glean(f / "recording" / "s.ims"), RuntimeError,
        ".ims files always belong to a stream set and can't be read separately.\n"
        f"Instead of glean({f / 'recording' / 's.ims'}), open the stream set {f / 'recording'} in C++ with "
        "SetApi::C_SetFactory::Open (brindle.io reads no stream sets)."),
    "glean of an int": lambda f: (lambda: glean(3), TypeError, KINDS + "int"),
    "glean of None": lambda f: (lambda: glean(None), TypeError, KINDS + "NoneType"),
    "glean of a name that is not UTF-8": lambda f: (
        lambda: glean(os.fsencode(f) + b"/\xff.im7"), ValueError,
        f"the file name {str(f) + '/' + chr(0xdcff) + '.im7'!r} is not UTF-8 text"),
    "inscribe to an int": lambda f: (lambda: inscribe(IMAGE, 3), TypeError, KINDS + "int"),
    "inscribe to a name that is not UTF-8": lambda f: (
        lambda: inscribe(IMAGE, os.fsencode(f) + b"/\xfe.im7"), ValueError,
        f"the file name {str(f) + '/' + chr(0xdcfe) + '.im7'!r} is not UTF-8 text"),
}


@pytest.mark.parametrize("case", REFUSALS.values(), ids=REFUSALS.keys())
def test_refusals_say_what_is_wrong_and_write_nothing(files, case):
    call, error, message = case(files)
    before = sorted(os.listdir(files))
    with pytest.raises(error) as caught:
        call()
    assert (type(caught.value), str(caught.value)) == (error, message)
    assert sorted(os.listdir(files)) == before

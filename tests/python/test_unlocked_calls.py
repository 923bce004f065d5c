"""glean and inscribe let other threads run while the library reads or writes a file; what
the library throws or the decode warns about meanwhile still reaches the caller. The file
type LOCKPROBE of the test probe notes whether its import and export held the lock."""

import concurrent.futures
import sys
import warnings

import numpy as np
import pytest

import brindle_probe
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.types.buffer import Buffer
from test_library_errors import TRANSLATIONS

brindle_probe.use_lock_probe()

IMAGE = np.arange(4, dtype=np.uint16).reshape(2, 2)


def test_the_file_is_read_and_written_without_the_lock(tmp_path):
    path = tmp_path / "a.lockprobe"
    path.write_text("image")
    assert len(glean(str(path)).frames) == 1
    assert brindle_probe.lock_held() is False
    inscribe(IMAGE, str(tmp_path / "b.lockprobe"))
    assert brindle_probe.lock_held() is False
    assert (tmp_path / "b.lockprobe").read_text() == "exported"


def fail_read(folder, kind):
    path = folder / f"{kind}.lockprobe"
    path.write_text(f"throw {kind} failed")
    return lambda: glean(str(path))


def fail_write(folder, kind):
    path = str(folder / f"{kind}.lockprobe")
    buffer = Buffer(brindle_probe.any_buffer(IMAGE).frames, {"Throw": f"{kind} failed"})
    return lambda: inscribe(buffer, path)


ROADS = {"glean": fail_read, "inscribe": fail_write}


@pytest.mark.parametrize("road", ROADS.values(), ids=ROADS.keys())
@pytest.mark.parametrize("kind, error, message", TRANSLATIONS, ids=[t[0] for t in TRANSLATIONS])
def test_what_the_library_throws_becomes_the_python_exception(tmp_path, road, kind, error, message):
    with pytest.raises(error) as raised:
        road(tmp_path, kind)()
    assert (type(raised.value), str(raised.value)) == (error, message)
    assert brindle_probe.lock_held() is False
    assert sorted(p.name for p in tmp_path.iterdir()) == ([f"{kind}.lockprobe"] if road is fail_read else [])


@pytest.mark.parametrize("road", ROADS.values(), ids=ROADS.keys())
def test_threads_that_fail_at_once_each_get_their_own_exception(tmp_path, road):
    calls = [road(tmp_path, kind) for kind, _, _ in TRANSLATIONS]

    def outcome(call):
        try:
            call()
        except Exception as caught:
            return type(caught), str(caught)
        return None

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for _ in range(20):
            assert list(pool.map(outcome, calls)) == [(error, message) for _, error, message in TRANSLATIONS]


def test_a_warning_of_the_decode_reaches_python_and_can_fail_the_read(tmp_path):
    path = tmp_path / "w.lockprobe"
    path.write_text("warn")
    with pytest.warns(RuntimeWarning, match="^attribute p holds a plane of data type 0, which has no array form"):
        buffer = glean(str(path))
    assert buffer.attributes["p"] is None
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match="^attribute p holds"):
            glean(str(path))


@pytest.mark.parametrize("fails", [False, True], ids=["written", "refused"])
def test_the_arrays_that_a_write_lies_on_are_given_back(tmp_path, fails):
    # The planes lie on the arrays until the library buffer goes, without the lock after a
    # write: the keepers take it to give their references back.
    arrays = [np.full((64, 64), i, np.uint16) for i in range(8)]
    before = [sys.getrefcount(a) for a in arrays]
    (tmp_path / "plain").write_bytes(b"x")
    folder = tmp_path / "plain" if fails else tmp_path

    def write(index):
        try:
            inscribe(arrays[index], str(folder / f"{index}.im7"))
        except RuntimeError:
            return None
        return glean(str(folder / f"{index}.im7")).frames[0].components["PIXEL"][0][0, 0]

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        assert list(pool.map(write, range(8))) == ([None] * 8 if fails else list(range(8)))
    assert [sys.getrefcount(a) for a in arrays] == before

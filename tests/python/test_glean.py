"""Reading buffer files into Buffer objects with brindle.io.glean."""

import gc
import struct
import tracemalloc
import warnings
import zlib

import numpy as np
import pytest

import brindle_probe
from memory_use import memory_in_use
from brindle.io.glean import _is_set_path, glean
from brindle.io.inscribe import inscribe
from brindle.types.buffer import Buffer
from brindle.types.frame import ImageFrame, VectorFrame
from brindle.types.scale import Scale

REPORT = ", please report a bug to the brindle issue tracker"
IMS = ".ims files always belong to a stream set and can't be read separately.\n"


@pytest.fixture
def image_file(tmp_path):
    path = str(tmp_path / "a.im7")
    inscribe(np.arange(12, dtype=np.uint16).reshape(3, 4), path)
    return path


def make_set(folder):
    folder.mkdir()
    folder.with_name(folder.name + ".set").write_text("")
    return folder


def test_glean_reads_a_buffer_of_image_frames(image_file):
    buffer = glean(image_file)
    assert type(buffer) is Buffer
    assert [type(frame) for frame in buffer.frames] == [ImageFrame]
    np.testing.assert_array_equal(buffer.frames[0].components["PIXEL"][0], np.arange(12).reshape(3, 4))
    assert buffer.attributes["LoadFile"] == image_file


def test_glean_reads_vector_frames_with_grid_and_choices(tmp_path):
    vectors = np.zeros((2, 3, 4), dtype=[("u", np.float32), ("v", np.float32)])
    vectors["u"] = np.arange(24).reshape(2, 3, 4)
    path = str(tmp_path / "v.vc7")
    inscribe(vectors, path)
    (frame,) = glean(path).frames
    assert type(frame) is VectorFrame
    assert (frame.choices, frame.grid, len(frame), frame.shape) == (1, (1, 1, 1), 2, (3, 4))
    np.testing.assert_array_equal(np.stack(frame.components["U0"].planes), vectors["u"])


def test_image_and_vector_frames_are_decoded_in_buffer_order():
    vectors = brindle_probe.any_buffer(np.zeros((3, 4), dtype=[("u", np.float32), ("v", np.float32)])).frames[0]
    image = brindle_probe.any_buffer(np.ones((3, 4), np.uint16)).frames[0]
    decoded = brindle_probe.any_buffer(Buffer([image, vectors, image], {}))
    assert [type(frame) for frame in decoded.frames] == [ImageFrame, VectorFrame, ImageFrame]


def test_path_refusals(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "folder.ims").mkdir()
    (tmp_path / "f.txt").write_text("text")
    cases = [
        ("nope.im7", "file nope.im7 doesn't exist"),
        ("nope.ims", "file nope.ims doesn't exist"),
        ("folder.ims", "folder.ims is a directory"),
        (str(tmp_path), f"{tmp_path} is a directory"),
        ("f.txt", "Can't read files of type 'TXT'"),
    ]
    for path, message in cases:
        with pytest.raises(RuntimeError) as caught:
            glean(path)
        assert type(caught.value) is RuntimeError and str(caught.value) == message, path


@pytest.mark.parametrize("name", ["s.ims", "s.IMS", "s.iMs"])
def test_stream_files_are_refused_before_they_are_opened(tmp_path, name):
    stream_set = make_set(tmp_path / "x")
    inside = stream_set / name
    inside.write_bytes(b"not read")
    with pytest.raises(RuntimeError) as caught:
        glean(str(inside))
    assert str(caught.value) == IMS + (f"Instead of glean({inside}), open the stream set {stream_set} in C++ with "
                                       "SetApi::C_SetFactory::Open (brindle.io reads no stream sets).")

    loose = tmp_path / "loose"
    loose.mkdir()
    (loose / name).write_bytes(b"not read")
    with pytest.raises(RuntimeError) as caught:
        glean(str(loose / name))
    assert str(caught.value) == IMS + (f"However, {loose}, the folder of {loose / name}, is not a set. Has the ims "
                                       "file been moved?")


def test_a_stream_file_named_without_its_folder_is_named_with_the_folder(tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "x.ims").write_bytes(b"not read")
    with pytest.raises(RuntimeError) as caught:
        glean("x.ims")
    assert str(caught.value) == IMS + (f"However, {tmp_path}, the folder of x.ims, is not a set. Has the ims file "
                                       "been moved?")


def test_is_set_path(tmp_path):
    assert _is_set_path(str(make_set(tmp_path / "s"))) is True
    assert _is_set_path(path=str(tmp_path)) is False
    with pytest.raises(TypeError):
        _is_set_path(5)


@pytest.mark.parametrize("call, message", [
    (lambda: glean(), "glean() takes exactly 1 positional argument (0 given)"),
    (lambda: glean("a", "b"), "glean() takes exactly 1 positional argument (2 given)"),
    (lambda: glean("a", file="b"), "glean() got an unexpected keyword argument 'file'"),
    (lambda: glean("a", path="a"), "glean() got multiple values for keyword argument 'path'"),
    (lambda: _is_set_path(), "_is_set_path() takes exactly 1 positional argument (0 given)"),
], ids=["none", "two", "unknown keyword", "twice", "set path none"])
def test_argument_errors(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert str(caught.value) == message


def test_docstring():
    assert glean.__doc__.splitlines()[0] == "Load an image or vector buffer from the path and return it."


def test_module_imports_its_python_names():
    import os.path
    import warnings as warnings_module

    import brindle.io.glean as module
    import brindle.types.buffer
    import brindle.types.component
    import brindle.types.frame
    assert module.warnings is warnings_module
    assert (module.isfile, module.isdir, module.splitext, module.dirname) == (
        os.path.isfile, os.path.isdir, os.path.splitext, os.path.dirname)
    assert module.np is np
    assert module.Component is brindle.types.component.Component
    assert module.Components is brindle.types.component.Components
    assert (module.ImageFrame, module.VectorFrame) == (ImageFrame, VectorFrame)
    assert module.Buffer is brindle.types.buffer.Buffer


def planes(count):
    return [np.full((2, 3), index, dtype=np.uint16) for index in range(count)]


def test_a_buffer_without_frames_still_gives_its_attributes():
    buffer = brindle_probe.decode_gapped_buffer([], -1, attributes={"Title": "empty"})
    assert buffer.frames == []
    assert buffer.attributes == {"Title": "empty"}


def test_a_frame_that_is_missing_is_skipped_with_a_warning():
    with pytest.warns(RuntimeWarning) as caught:
        buffer = brindle_probe.decode_gapped_buffer(planes(4), 2)
    assert [frame.components["PIXEL"][0][0, 0] for frame in buffer.frames] == [0, 1, 3]
    assert [str(w.message) for w in caught] == ["can't load frame 2" + REPORT]


def test_a_missing_frame_fails_the_decode_when_warnings_are_errors():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match="can't load frame 0" + REPORT):
            brindle_probe.decode_gapped_buffer(planes(2), 0)


def test_a_vector_frame_without_vector_view_is_skipped_as_malformed():
    with pytest.warns(UserWarning) as caught:
        buffer = brindle_probe.decode_gapped_buffer(planes(3), -1, 1)
    assert [frame.components["PIXEL"][0][0, 0] for frame in buffer.frames] == [0, 2]
    assert [(w.category, str(w.message)) for w in caught] == [(UserWarning, "can't load frame 1, malformed data")]


@pytest.mark.parametrize("attribute", [
    pytest.param(("p", "plane", (2, 2, 2, None)), id="RGB plane"),
    pytest.param(("p", "bool plane", (2, 2)), id="bool plane"),
    pytest.param(("p", "plane", (7, 0, 1, None)), id="empty plane"),
])
def test_an_attribute_without_array_form_costs_only_itself(attribute):
    # Such attributes used to fail the decode of the whole buffer.
    probe = brindle_probe.ProbeBuffer(buffer_attributes=[attribute, ("s", "string", "kept")],
                                      frame_attributes=[attribute, ("f", "string", "kept")])
    with pytest.warns(RuntimeWarning, match="attribute p holds"):
        buffer = probe.glean()
    assert buffer.attributes == {"p": None, "s": "kept"}
    assert [frame.attributes for frame in buffer.frames] == [{"p": None, "f": "kept"}]


def test_a_failure_while_a_frame_is_made_fails_glean(image_file, monkeypatch):
    import brindle.io.component as module

    def refuse(*args):
        raise KeyError("refused")

    monkeypatch.setattr(module, "Components", refuse)
    with pytest.raises(KeyError, match="refused"):
        glean(image_file)


def corruptions(data):
    """(name, bytes) of damaged copies of a valid file: cut at every length, and header
    fields overwritten."""
    for length in range(len(data)):
        yield f"cut at {length}", data[:length]
    for offset in (0, 1, 2, 3, 4, 6, 8, 12, 16, 20, 24):
        damaged = bytearray(data)
        damaged[offset] ^= 0xFF
        yield f"byte {offset} flipped", bytes(damaged)


@pytest.mark.parametrize("compress", [True, False], ids=["packed", "unpacked"])
def test_damaged_files_raise(tmp_path, compress):
    source = tmp_path / "a.im7"
    inscribe(np.arange(12, dtype=np.uint16).reshape(3, 4), str(source), compress=compress)
    target = tmp_path / "damaged.im7"
    for name, data in corruptions(source.read_bytes()):
        target.write_bytes(data)
        with pytest.raises(Exception):
            glean(str(target))
            pytest.fail(f"{name} was read")



@pytest.mark.parametrize("compress", [True, False], ids=["packed", "unpacked"])
@pytest.mark.parametrize("appended", [1, 16, 100, 4096, 70_000])
def test_a_file_with_bytes_appended_is_refused_as_damaged(tmp_path, compress, appended):
    # A copy cut short of its preallocation or a file being grown: its offset table lies inside it,
    # and zeros or the table shifted where the reader looks for it.
    path = tmp_path / "a.im7"
    pixels = np.arange(12, dtype=np.uint16).reshape(3, 4)
    inscribe(np.ma.MaskedArray(pixels, mask=np.eye(3, 4, dtype=bool)), str(path), compress=compress)
    read = glean(str(path))
    assert read.frames[0].components["MASK"][0].tolist() == np.logical_not(np.eye(3, 4)).tolist()
    assert "_brindleVersion" in read.attributes
    path.write_bytes(path.read_bytes() + bytes(appended))
    with pytest.raises(RuntimeError, match="^File corrupt with incomplete data$"):
        glean(str(path))


def every_array(buffer):
    return [plane for frame in buffer.frames for component in frame.components.values() for plane in component]


@pytest.mark.parametrize("compress", [True, False], ids=["packed", "unpacked"])
def test_arrays_are_independent_of_each_other_and_of_later_reads(tmp_path, compress):
    path = str(tmp_path / "a.im7")
    first = np.arange(2 * 3 * 4, dtype=np.uint16).reshape(2, 3, 4)
    second = np.ma.array(first + 100, mask=first % 5 == 0)
    inscribe([first, second], path, compress=compress)
    arrays = every_array(glean(path))
    assert len(arrays) == 8  # PIXEL and MASK, two planes each, of two frames
    assert all(not np.shares_memory(a, b) for i, a in enumerate(arrays) for b in arrays[i + 1:])
    kept = arrays[1]  # PIXEL plane 1 of frame 0
    expected = first[1].copy()
    np.testing.assert_array_equal(kept, expected)
    for other in arrays[2:]:
        other[...] = 7
    arrays[0][...] = 9
    del arrays, other
    for _ in range(3):
        again = every_array(glean(path))
        np.testing.assert_array_equal(again[1], expected)
        again[1][...] = 1
    np.testing.assert_array_equal(kept, expected)
    kept[0, 0] = 55
    assert kept[0, 0] == 55 and kept.flags.writeable


@pytest.mark.parametrize("compress", [True, False], ids=["packed", "unpacked"])
def test_the_memory_of_the_arrays_goes_with_them(tmp_path, compress):
    # 16 MB of pixels and 8 MB of mask per read: arrays whose memory outlived them would
    # make the process grow by that much every time.
    path = str(tmp_path / "big.im7")
    inscribe(np.ones((2, 2048, 2048), np.uint16), path, compress=compress)
    glean(path)
    before = memory_in_use()
    for _ in range(10):
        buffer = glean(path)
        views = [plane[::2] for plane in every_array(buffer)]
        del buffer
        assert views[0].base is not None
        del views
    assert memory_in_use() - before < 24 * 2**20


# What the IM7 reader charges its budget for a frame of one plane (frame, component, plane),
# and the stored bytes that it lets such objects take at most per byte of the file.
FRAME_CHARGE = 768 + 256 + 192
LARGEST_EXPANSION = 1032


def tiny_frames_file(path, frames, spare=0):
    """An IM7 file of frames of 1 x 1 words, packed in one zlib block and padded to the
    fewest bytes (plus spare) whose budget lets the reader make that many frames."""
    header = struct.pack("<4h4i", 0, 2, 0, 0, 1, 1, 1, frames).ljust(256, b"\0")
    packed = zlib.compress(bytes(2 * frames))
    data = header + struct.pack("<I", len(packed)) + packed + bytes(8)  # the end tag
    size = -(-frames * FRAME_CHARGE // LARGEST_EXPANSION) + spare
    assert len(data) <= size
    path.write_bytes(data.ljust(size, b"\0"))
    return str(path)


def test_the_tiny_frames_file_is_the_most_that_the_reader_admits(tmp_path):
    assert len(glean(tiny_frames_file(tmp_path / "a.im7", 2000))) == 2000
    with pytest.raises(RuntimeError, match="File corrupt with incomplete data"):
        glean(tiny_frames_file(tmp_path / "b.im7", 2000, spare=-1))


def gleaned_bytes(path):
    """The frame count and the peak of the Python objects made while reading the file."""
    tracemalloc.start()
    try:
        frames = len(glean(path).frames)
        return frames, tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()


def test_the_objects_of_many_tiny_frames_cost_no_more_than_the_reader_charges_for_them(tmp_path):
    # The reader's budget bounds its own objects; what glean makes beside them must stay
    # within the same bound, at any frame count.
    small = gleaned_bytes(tiny_frames_file(tmp_path / "a.im7", 10_000))
    large = gleaned_bytes(tiny_frames_file(tmp_path / "b.im7", 20_000))
    assert (small[0], large[0]) == (10_000, 20_000)
    assert large[1] <= 20_000 * FRAME_CHARGE
    assert large[1] <= 2.1 * small[1]


def test_many_small_frames_that_the_writer_makes_read_back(tmp_path):
    path = str(tmp_path / "a.im7")
    arrays = [np.full((1, 1), index, np.uint16) for index in range(40)]
    inscribe(arrays, path)
    buffer = glean(path)
    assert [frame.components["PIXEL"][0].tolist() for frame in buffer.frames] == [[[i]] for i in range(40)]
    # Frames share nothing that can be changed through one of them.
    buffer.frames[0].scales.x.unit = "mm"
    buffer.frames[0].components["PIXEL"].scale.factor = 2.0
    buffer.frames[0].attributes["AcqTimeSeries"] += "!"
    assert buffer.frames[1].scales.x == Scale(1.0, 0.0, "pixel", "")
    assert buffer.frames[1].components["PIXEL"].scale == Scale(1.0, 0.0, "counts", "")
    assert not buffer.frames[1].attributes["AcqTimeSeries"].endswith("!")


@pytest.mark.parametrize("collecting", [True, False], ids=["enabled", "disabled"])
def test_glean_leaves_the_garbage_collector_as_it_found_it(image_file, monkeypatch, collecting):
    import brindle.io.component as module

    def refuse(*args):
        raise KeyError("refused")

    (gc.enable if collecting else gc.disable)()
    try:
        glean(image_file)
        assert gc.isenabled() is collecting
        monkeypatch.setattr(module, "Components", refuse)
        with pytest.raises(KeyError):
            glean(image_file)
        assert gc.isenabled() is collecting
    finally:
        gc.enable()


def frame_sized_file(path, extents):
    """A version 12.0 IM7 file of word frames of their own sizes (depth, height, width each),
    stored plane by plane unpacked: the header holds the largest sizes, then the planes, an
    empty tag list (slot 0), the plane table (slot 1, zero past a frame's depth), the
    frame-size table (slot 10, width, height and depth as u32) and the offset table."""
    deep, high, wide = (max(e[k] for e in extents) for k in range(3))
    frames = [
        [np.arange(h * w, dtype=np.uint16).reshape(h, w) + 100 * f + 10 * z for z in range(d)]
        for f, (d, h, w) in enumerate(extents)
    ]
    # kind, pack type, format, sparse, sizes, frames, extra, grid, flags, scalar pack type,
    # grid Y and Z, isValid, version 12.0
    data = struct.pack("<4h4i9h", 1, 0, -4, 0, wide, high, deep, len(extents), 0, 1, 5, 0, 0, 0, 0, 12, 0)
    data = bytearray(data.ljust(256, b"\0"))
    table = []
    for planes in frames:
        for z in range(deep):
            table.append(len(data) if z < len(planes) else 0)
            if z < len(planes):
                data += planes[z].tobytes()
    slots = [0] * 32
    slots[0] = len(data)
    data += bytes(8)  # the end tag
    slots[1] = len(data)
    data += struct.pack(f"<{len(table)}Q", *table)
    slots[10] = len(data)
    for d, h, w in extents:
        data += struct.pack("<3I", w, h, d)
    data += struct.pack("<32Q", *slots)
    path.write_bytes(bytes(data))
    return str(path), frames


@pytest.mark.parametrize("extents", [[(1, 2, 3), (1, 1, 1)], [(2, 4, 1), (1, 1, 5), (3, 2, 2)]])
def test_frames_of_their_own_sizes_read_back(tmp_path, extents):
    path, frames = frame_sized_file(tmp_path / "sized.im7", extents)
    buffer = glean(path)
    assert buffer.attributes["_Header_MinimalVersion"] == "12.0"
    assert len(buffer.frames) == len(frames)
    for frame, planes in zip(buffer.frames, frames):
        pixels = frame.components["PIXEL"]
        assert len(pixels) == len(planes)
        for read, written in zip(pixels, planes):
            np.testing.assert_array_equal(read, written)


def test_a_frame_size_beyond_the_header_is_refused(tmp_path):
    path, _ = frame_sized_file(tmp_path / "sized.im7", [(1, 2, 3), (1, 1, 1)])
    data = bytearray(open(path, "rb").read())
    (sizes,) = struct.unpack_from("<Q", data, len(data) - 256 + 8 * 10)
    struct.pack_into("<I", data, sizes, 4)
    (tmp_path / "wide.im7").write_bytes(bytes(data))
    with pytest.raises(RuntimeError, match="Frame size invalid."):
        glean(str(tmp_path / "wide.im7"))

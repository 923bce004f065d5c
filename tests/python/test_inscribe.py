"""Writing arrays and Buffer objects as buffer files with brindle.io.inscribe."""

import struct
import sys

import numpy as np
import pytest

import brindle
import brindle_probe
from processes import run_python
from memory_use import memory_in_use
from brindle.io.glean import glean
from brindle.io.inscribe import arrays_to_buffer, get_3d_shape, inscribe
from brindle.types.buffer import Buffer
from brindle.types.component import Component
from brindle.types.frame import ImageFrame, VectorFrame, vec2c, vec3c
from brindle.types.scale import Scale

UNKNOWN = "unknown error, please report a bug to the brindle issue tracker"


def pack_type(path):
    """The pack type of an IM7 file: the i16 at byte 2 of its header."""
    with open(path, "rb") as file:
        return struct.unpack_from("<h", file.read(4), 2)[0]


def pixels(frame):
    return np.stack(frame.components["PIXEL"].planes)


def vectors(dtype, shape):
    array = np.zeros(shape, dtype=dtype)
    for index, field in enumerate(dtype.names):
        array[field] = np.arange(np.prod(shape)).reshape(shape) + 100 * index
    return array


def test_an_array_is_written_as_one_image_frame_with_the_version_tag(tmp_path):
    path = str(tmp_path / "a.im7")
    array = np.arange(12, dtype=np.uint16).reshape(3, 4)
    assert inscribe(array, path) is None
    buffer = glean(path)
    (frame,) = buffer.frames
    assert type(frame) is ImageFrame and len(frame) == 1
    np.testing.assert_array_equal(frame.components["PIXEL"][0], array)
    assert frame.components["PIXEL"][0].dtype == np.uint16
    np.testing.assert_array_equal(frame.components["MASK"][0], np.ones((3, 4)))
    assert buffer.attributes["_brindleVersion"] == brindle.__version__


@pytest.mark.parametrize("options, expected", [({}, 2), ({"compress": True}, 2), ({"compress": np.True_}, 2),
                                               ({"compress": False}, 0), ({"compress": np.False_}, 0)])
def test_compress_chooses_the_pack_type(tmp_path, options, expected):
    path = str(tmp_path / "a.im7")
    array = np.arange(12, dtype=np.uint16).reshape(3, 4)
    inscribe(array, path, **options)
    assert pack_type(path) == expected
    np.testing.assert_array_equal(glean(path).frames[0].components["PIXEL"][0], array)


# Element types of planes, and the type that an IM7 file gives back (bytes come back as words).
DTYPES = [(np.uint8, np.uint16), (np.uint16, np.uint16), (np.int32, np.int32), (np.float32, np.float32),
          (np.float64, np.float64)]


@pytest.mark.parametrize("shape", [(3, 4), (2, 3, 4)], ids=["2-D", "3-D"])
@pytest.mark.parametrize("dtype, read", DTYPES, ids=[d.__name__ for d, _ in DTYPES])
def test_every_plane_type_survives_a_file(tmp_path, dtype, read, shape):
    path = str(tmp_path / "a.im7")
    array = (np.arange(np.prod(shape)).reshape(shape) * 7 - (dtype in (np.int32, np.float32, np.float64)) * 30)
    array = array.astype(dtype)
    inscribe(array, path)
    (frame,) = glean(path).frames
    assert pixels(frame).dtype == read
    np.testing.assert_array_equal(pixels(frame), array.reshape(get_3d_shape(array)))


def read_only(array):
    array.flags.writeable = False
    return array


# Arrays whose elements the written planes use in place, and arrays they are copied from first.
LAYOUTS = {
    "C-ordered": lambda a: a,
    "read-only": read_only,
    "Fortran-ordered": np.asfortranarray,
    "every other column": lambda a: np.repeat(a, 2, axis=-1)[..., ::2],
    "masked": lambda a: np.ma.array(a, mask=a % 3 == 0),
}


@pytest.mark.parametrize("compress", [False, True])
@pytest.mark.parametrize("shape", [(5, 6), (3, 5, 6)], ids=["2-D", "3-D"])
@pytest.mark.parametrize("layout", LAYOUTS)
def test_arrays_are_written_from_any_layout_and_left_as_they_were(tmp_path, layout, shape, compress):
    path = str(tmp_path / "a.im7")
    array = LAYOUTS[layout](np.arange(np.prod(shape), dtype=np.uint16).reshape(shape) * 3)
    before = np.ma.copy(array)
    references = sys.getrefcount(array)
    inscribe(array, path, compress=compress)
    assert sys.getrefcount(array) == references
    np.testing.assert_array_equal(np.ma.getdata(array), np.ma.getdata(before))
    (frame,) = glean(path).frames
    np.testing.assert_array_equal(pixels(frame), np.ma.getdata(array).reshape(get_3d_shape(array)))
    valid = ~np.ma.getmaskarray(array)
    np.testing.assert_array_equal(np.stack(frame.components["MASK"].planes), valid.reshape(get_3d_shape(array)))


@pytest.mark.parametrize("dtype", [np.uint8, np.uint16, np.int32, np.uint32, np.float32, np.float64],
                         ids=lambda d: d.__name__)
def test_arrays_to_buffer_keeps_every_plane_type(dtype):
    array = np.arange(24).reshape(2, 3, 4).astype(dtype)
    buffer = arrays_to_buffer(array)
    assert "_brindleVersion" not in buffer.attributes
    assert pixels(buffer.frames[0]).dtype == dtype
    np.testing.assert_array_equal(pixels(buffer.frames[0]), array)


def test_a_type_that_the_file_type_cannot_store_writes_nothing(tmp_path):
    path = tmp_path / "a.im7"
    with pytest.raises(RuntimeError, match="^Can't export this data type to IM7.$"):
        inscribe(np.ones((3, 4), dtype=np.uint32), str(path))
    assert list(tmp_path.iterdir()) == []


def test_a_masked_array_writes_its_data_and_the_negated_mask(tmp_path):
    path = str(tmp_path / "a.im7")
    data = np.arange(12, dtype=np.int32).reshape(3, 4)
    mask = data % 5 == 0
    inscribe(np.ma.array(data, mask=mask), path)
    (frame,) = glean(path).frames
    np.testing.assert_array_equal(frame.components["PIXEL"][0], data)
    np.testing.assert_array_equal(frame.components["MASK"][0], np.where(mask, 0, 1))


def test_a_masked_array_without_mask_is_all_valid():
    frame = arrays_to_buffer(np.ma.array(np.arange(6.0).reshape(2, 3))).frames[0]
    np.testing.assert_array_equal(frame.components["MASK"][0], np.ones((2, 3)))


@pytest.mark.parametrize("dtype, names", [(vec2c, ["U0", "V0"]), (vec3c, ["U0", "V0", "W0"])], ids=["vec2c", "vec3c"])
def test_vector_arrays_become_vector_frames_of_one_choice(tmp_path, dtype, names):
    array = vectors(dtype, (2, 3, 4))
    frame = brindle_probe.any_buffer(array).frames[0]
    assert type(frame) is VectorFrame and frame.choices == 1 and frame.is_3c == (dtype == vec3c)
    assert [name for name in frame.components if name in ("U0", "V0", "W0")] == names
    np.testing.assert_array_equal(frame.components["MASK"].planes, frame.components["ENABLED"].planes)
    np.testing.assert_array_equal(np.stack(frame.components["MASK"].planes), np.ones((2, 3, 4)))
    for name, field in zip(names, dtype.names):
        assert frame.components[name][0].dtype == np.float32
        np.testing.assert_array_equal(np.stack(frame.components[name].planes), array[field])

    path = str(tmp_path / "v.vc7")
    inscribe(array, path)
    read = glean(path).frames[0]
    for name, field in zip(names, dtype.names):
        np.testing.assert_array_equal(np.stack(read.components[name].planes), array[field])


@pytest.mark.parametrize("dtype", [vec2c, vec3c], ids=["vec2c", "vec3c"])
def test_a_masked_vector_array_writes_the_negated_mask_of_u_into_mask_and_enabled(dtype):
    array = np.ma.array(vectors(dtype, (3, 4)))
    array.mask["u"][1, 2] = True
    array.mask["v"][0, 0] = True  # only the mask of u counts
    frame = arrays_to_buffer(array).frames[0]
    expected = np.ones((3, 4))
    expected[1, 2] = 0
    for name in ("MASK", "ENABLED"):
        np.testing.assert_array_equal(frame.components[name][0], expected)
    np.testing.assert_array_equal(frame.components["U0"][0], array["u"].data)


def test_a_list_of_arrays_gives_one_frame_per_array_in_order(tmp_path):
    path = str(tmp_path / "a.im7")
    arrays = [np.full((3, 4), value, dtype=np.uint16) for value in (7, 1, 5)]
    inscribe(arrays, path)
    assert [frame.components["PIXEL"][0][0, 0] for frame in glean(path).frames] == [7, 1, 5]


class Frames(list):
    pass


def test_a_list_subclass_is_a_list_of_arrays():
    buffer = arrays_to_buffer(Frames([np.zeros((2, 2)), np.ones((2, 2))]))
    assert [frame.components["PIXEL"][0][0, 0] for frame in buffer.frames] == [0, 1]


def test_a_buffer_survives_a_file_with_its_scales_and_attributes(tmp_path):
    first = str(tmp_path / "a.im7")
    inscribe([np.arange(12, dtype=np.float32).reshape(3, 4)] * 2, first)
    buffer = glean(first)
    buffer.attributes["Comment"] = "second write"
    buffer.frames[1].attributes["Exposure"] = "12 ms"
    buffer.frames[1].scales.x = Scale(0.5, -3.0, "mm", "X")
    buffer.frames[1].components["PIXEL"].planes[0][1, 1] = -8

    second = str(tmp_path / "b.im7")
    inscribe(buffer, second)
    read = glean(second)
    assert read.attributes["Comment"] == "second write"
    assert read.attributes["_brindleVersion"] == brindle.__version__
    assert read.frames[1].attributes["Exposure"] == "12 ms"
    assert read.frames[1].scales.x == Scale(0.5, -3.0, "mm", "X")
    assert read.frames[1].components["PIXEL"][0][1, 1] == -8
    np.testing.assert_array_equal(pixels(read.frames[0]), pixels(buffer.frames[0]))


def test_a_buffer_of_vector_frames_keeps_grid_and_choices():
    frame = VectorFrame(brindle_probe.any_buffer(vectors(vec3c, (3, 4))).frames[0].components, grid=(4, 2, 1),
                        choices=1)
    (read,) = brindle_probe.any_buffer(Buffer([frame], {})).frames
    assert (type(read), read.grid, read.choices, read.is_3c) == (VectorFrame, (4, 2, 1), 1, True)
    np.testing.assert_array_equal(read.components["W0"][0], frame.components["W0"][0])


def test_a_frame_of_another_type_id_is_written_as_an_image_frame():
    class Tagged(ImageFrame):
        type_id = "Tagged"

    (read,) = brindle_probe.any_buffer(Buffer([Tagged({"PIXEL": Component([np.ones((2, 3), np.uint16)])})], {})).frames
    assert type(read) is ImageFrame
    np.testing.assert_array_equal(read.components["PIXEL"][0], np.ones((2, 3)))


def test_the_version_tag_is_read_at_each_call(monkeypatch):
    import brindle.io.inscribe as module

    monkeypatch.setattr(module, "__version__", "9.9")
    assert brindle_probe.any_buffer(np.zeros((2, 2))).attributes == {"_brindleVersion": "9.9"}


@pytest.mark.parametrize("shape, expected", [((3, 4), (1, 3, 4)), ((2, 3, 4), (2, 3, 4))])
def test_get_3d_shape(shape, expected):
    assert get_3d_shape(np.zeros(shape)) == expected
    assert get_3d_shape(array=np.zeros(shape)) == expected


@pytest.mark.parametrize("shape", [(4,), (1, 2, 3, 4)], ids=["1-D", "4-D"])
def test_get_3d_shape_of_other_dimensions(shape):
    with pytest.raises(RuntimeError) as caught:
        get_3d_shape(np.zeros(shape))
    assert str(caught.value) == UNKNOWN


def test_docstrings():
    assert get_3d_shape.__doc__.splitlines()[0] == "Returns a triple of depth, height, width"


def refusal_cases(tmp_path):
    a = np.zeros((2, 2), np.uint16)
    path = str(tmp_path / "a.im7")
    return [
        (lambda: inscribe((a, a), path), TypeError, "expected Buffer, np.ndarray or list[np.ndarray], got tuple"),
        (lambda: inscribe("a", path), TypeError, "expected Buffer, np.ndarray or list[np.ndarray], got str"),
        (lambda: arrays_to_buffer(Buffer([], {})), TypeError, "expected np.ndarray or list[np.ndarray], got Buffer"),
        (lambda: arrays_to_buffer((a,)), TypeError, "expected np.ndarray or list[np.ndarray], got tuple"),
        # The path is read first: a path object fails before the (invalid) input is looked at.
        (lambda: inscribe((a,), 5), TypeError, "expected a file path as str, bytes or os.PathLike, got int"),
        (lambda: inscribe(a, path, True), TypeError, "inscribe() takes exactly 2 positional arguments (3 given)"),
        (lambda: inscribe(a), TypeError, "inscribe() takes exactly 2 positional arguments (1 given)"),
        (lambda: inscribe(a, path, level=1), TypeError, "inscribe() got an unexpected keyword argument 'level'"),
        (lambda: inscribe(a, path, input=a), TypeError, "inscribe() got multiple values for keyword argument 'input'"),
        (lambda: arrays_to_buffer(a, a), TypeError, "arrays_to_buffer() takes exactly 1 positional argument (2 given)"),
        (lambda: get_3d_shape(), TypeError, "get_3d_shape() takes exactly 1 positional argument (0 given)"),
        # Validators speak for themselves.
        (lambda: inscribe(np.zeros(4), path), ValueError, "expected a 2-D or 3-D array, got 1 dimensions"),
        (lambda: inscribe([], path), ValueError, "expected at least one array"),
        (lambda: inscribe(np.zeros((2, 2), np.int8), path), TypeError, "arrays of element type int8 can't be written: "
         "element type int8 is none of uint8, float64, float32, int32, uint32, uint16, vec2c or vec3c"),
        (lambda: inscribe(np.zeros((2, 2), ">u2"), path), TypeError, "arrays of element type >u2 can't be written: "
         "element type >u2 is uint16 in big-endian byte order, and files are written from elements in the machine's "
         "byte order: convert the array with astype(array.dtype.newbyteorder('='))"),
        # Anything but a bool would be taken as true or false without a word.
        *((lambda value=value: inscribe(a, path, compress=value), TypeError,
           f"compress takes a bool (True or False), got {type(value).__name__}") for value in ("no", 1, [], None)),
        (lambda: inscribe(Buffer([ImageFrame({"MASK": Component([a])})], {}), path), ValueError, "frame 0 has no component PIXEL"),
        # The older files hold floating-point pixels as float only.
        *((lambda suffix=suffix: inscribe(np.zeros((2, 2)), str(tmp_path / f"a.{suffix}")), ValueError,
           f"Can't export frame 0 to {suffix.upper()}: its element type double is not held by the older buffer "
           "files, which store floating-point pixels as float.") for suffix in ("img", "dez", "vec")),
    ]


def test_refusals(tmp_path):
    for call, error, message in refusal_cases(tmp_path):
        with pytest.raises(error) as caught:
            call()
        assert (type(caught.value), str(caught.value)) == (error, message)
    assert list(tmp_path.iterdir()) == []


def test_an_extension_without_file_type_fails_after_encoding_and_writes_nothing(tmp_path):
    with pytest.raises(RuntimeError) as caught:
        inscribe(np.zeros((2, 2), np.uint16), str(tmp_path / "o.xyz"))
    assert str(caught.value) == "Can't write files of type 'XYZ'"
    assert list(tmp_path.iterdir()) == []


def test_a_failed_write_keeps_the_file_that_was_there(tmp_path):
    path = str(tmp_path / "a.im7")
    inscribe(np.full((2, 2), 3, np.uint16), path)
    with pytest.raises(RuntimeError):
        inscribe(np.full((2, 2), 4, np.uint32), path)
    assert glean(path).frames[0].components["PIXEL"][0][0, 0] == 3
    assert [p.name for p in tmp_path.iterdir()] == ["a.im7"]


def test_module_imports_its_python_names():
    import brindle.io.inscribe as module
    import brindle.validate.validate_array as arrays
    import brindle.validate.validate_buffer as buffers

    assert module.Buffer is Buffer
    assert module.validate_buffer is buffers.validate_buffer
    assert (module.validate_array, module.validate_array_list) == (arrays.validate_array, arrays.validate_array_list)
    assert (module.vec2c, module.vec3c) == (vec2c, vec3c)
    assert module.__version__ == brindle.__version__
    assert module.np is np


def test_failed_calls_leave_no_library_buffer_behind(tmp_path, monkeypatch):
    # Each call fails after it built a library buffer of 8 MB (or after a complete first
    # frame); a buffer or frame that outlived its call would make the process grow by
    # that much every time.
    import brindle.io.component as component_module
    import brindle.io.glean as glean_module

    big = np.ones((2000, 2000), np.uint16)
    big_file = str(tmp_path / "big.im7")
    inscribe(big, big_file, compress=False)
    good = ImageFrame({"PIXEL": Component([big])})
    bad = ImageFrame({"PIXEL": Component([big])}, attributes={5: "no text name"})

    def refuse(*args):
        raise KeyError("refused")

    def decoded_by_refusing_frames():
        with monkeypatch.context() as patch:
            patch.setattr(component_module, "Components", refuse)
            glean(big_file)

    def decoded_by_refusing_buffers():
        with monkeypatch.context() as patch:
            patch.setattr(glean_module, "Buffer", refuse)
            arrays_to_buffer([big, big])

    calls = [
        (lambda: inscribe(big, str(tmp_path / "o.xyz")), RuntimeError),
        (lambda: inscribe(Buffer([good, bad], {}), str(tmp_path / "o.im7")), AttributeError),
        (decoded_by_refusing_frames, KeyError),
        (decoded_by_refusing_buffers, KeyError),
    ]
    for call, error in calls:
        with pytest.raises(error):
            call()
    before = memory_in_use()
    for _ in range(8):
        for call, error in calls:
            with pytest.raises(error):
                call()
    assert memory_in_use() - before < 32 * 2**20
    assert sorted(p.name for p in tmp_path.iterdir()) == ["big.im7"]


class Lying(int):
    """A count that passes the validator whatever its value."""

    def __lt__(self, other):
        return False


class Size:
    """A size equal to an int that has no integer conversion."""

    def __init__(self, value):
        self.value = value

    def __eq__(self, other):
        return other == self.value

    __hash__ = None


class Shaped(ImageFrame):
    shape_given = None

    @property
    def shape(self):
        return self.shape_given


def test_sizes_are_handed_on_as_unsigned_32_bit_integers():
    # Frame objects are the road on which sizes and counts come from outside.
    components = brindle_probe.any_buffer(vectors(vec2c, (2, 3))).frames[0].components
    with pytest.raises(OverflowError) as caught:
        brindle_probe.any_buffer(Buffer([VectorFrame(components, choices=Lying(-1))], {}))
    assert str(caught.value) == "can't convert negative value to uint32_t"
    with pytest.raises(OverflowError):
        brindle_probe.any_buffer(Buffer([VectorFrame(components, choices=Lying(2**32))], {}))

    plane = np.arange(6, dtype=np.uint16).reshape(2, 3)
    frame = Shaped({"PIXEL": Component([plane])})
    frame.shape_given = (2.0, 3.0)  # converted through __int__
    np.testing.assert_array_equal(brindle_probe.any_buffer(Buffer([frame], {})).frames[0].components["PIXEL"][0],
                                  plane)
    frame.shape_given = (Size(2), 3)
    with pytest.raises(TypeError) as caught:
        brindle_probe.any_buffer(Buffer([frame], {}))
    assert str(caught.value) == "an integer is required"


def image(height, width, dtype=np.uint16):
    return ImageFrame({"PIXEL": Component([np.zeros((height, width), dtype)])})


FRAMES_LEFT_OUT = {
    "size": (
        "a.im7",
        lambda: Buffer([image(4, 5), image(6, 7), image(4, 5)]),
        "Can't export frame 1 to IM7: its size 7 x 6 x 1 differs from frame 0's 5 x 4 x 1.",
    ),
    "element type": (
        "a.im7",
        lambda: Buffer([image(4, 5), image(4, 5), image(4, 5, np.float32)]),
        "Can't export frame 2 to IM7: its element type float differs from frame 0's unsigned short.",
    ),
    "vector kind": (
        "v.vc7",
        lambda: Buffer([
            VectorFrame({n: Component([np.zeros((3, 4), np.float32)]) for n in ("U0", "V0")}),
            VectorFrame({n: Component([np.zeros((3, 4), np.float32)]) for n in ("U0", "V0", "W0")}),
        ]),
        "Can't export frame 1 to VC7: its kind three-component vector field differs from frame 0's "
        "two-component vector field.",
    ),
}


@pytest.mark.parametrize("name, make, message", FRAMES_LEFT_OUT.values(), ids=FRAMES_LEFT_OUT.keys())
def test_a_buffer_whose_frames_a_file_cannot_hold_together_is_refused_before_writing(tmp_path, name, make, message):
    path = tmp_path / name
    with pytest.raises(ValueError) as caught:
        inscribe(make(), str(path))
    assert str(caught.value) == message
    assert list(tmp_path.iterdir()) == []
    inscribe(Buffer(make().frames[:1]), str(path))
    before = path.read_bytes()
    with pytest.raises(ValueError):
        inscribe(make(), str(path), compress=False)
    assert path.read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == [name]


def scaled_typed_scalars(length):
    """Two frames with the typed scalar TS:h, whose scale records (the number text "1.5 0" or
    "1.5 1", the unit "mm", the description and their three NULs) are length bytes long."""
    return Buffer([
        ImageFrame({
            "PIXEL": Component([np.zeros((2, 3), np.uint16)]),
            "TS:h": Component([np.arange(6, dtype=np.float32).reshape(2, 3) + 1.5 + 10 * f],
                              Scale(1.5, float(f), "mm", "d" * (length - 10))),
        })
        for f in range(2)
    ])


@pytest.mark.parametrize("length", [1000, 1020, 1024, 1025, 5000])
def test_a_typed_scalar_scale_fits_its_record_or_is_refused_before_writing(tmp_path, length):
    path = tmp_path / "s.im7"
    written = scaled_typed_scalars(length)
    if length <= 1024:
        inscribe(written, str(path))
        for read, frame in zip(glean(str(path)).frames, written.frames):
            np.testing.assert_array_equal(read.components["TS:h"][0], frame.components["TS:h"][0])
            assert read.components["TS:h"].scale == frame.components["TS:h"].scale
        return
    with pytest.raises(ValueError) as caught:
        inscribe(written, str(path))
    assert str(caught.value) == (f"Can't store typed scalar TS:h: the record of its scale needs {length} bytes, "
                                 "more than the 1024 of a buffer file.")
    assert list(tmp_path.iterdir()) == []
    inscribe(np.zeros((2, 3), np.uint16), str(path))
    before = path.read_bytes()
    with pytest.raises(ValueError):
        inscribe(written, str(path), compress=False)
    assert path.read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == ["s.im7"]


def test_a_component_that_is_a_list_is_named():
    with pytest.raises(TypeError) as caught:
        inscribe(Buffer([ImageFrame({"PIXEL": [np.zeros((2, 2), np.uint16)]})]), "unused.im7")
    assert str(caught.value) == "frame 0: component PIXEL is no Component, got list"


# Writes a masked volume in a child whose files may not grow beyond a limit (its signal ignored),
# as a full disk would cut the file short, and prints how inscribe ended.
CUT_SHORT = """
import resource, signal, sys
import numpy as np
from brindle.io.inscribe import inscribe
path, limit, compress = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
data = (np.arange(2 * 97 * 113, dtype=np.uint32).reshape(2, 97, 113) * 2654435761 % 4099).astype(np.uint16)
volume = np.ma.masked_array(data, mask=data % 7 == 0)
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
if limit >= 0:
    resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
try:
    inscribe(volume, path, compress=compress)
except Exception as error:
    print(type(error).__name__ + ": " + str(error))
else:
    print("written")
"""

WRITE_FAILURES = {
    "Can't write header.",
    "Can't write data to IM7 file.",
    "Can't write mask.",
    "Can't write complete IM7 file. Maybe no space left on device.",
}


@pytest.mark.parametrize("compress", [False, True], ids=["raw", "zlib"])
def test_a_write_that_the_disk_cuts_short_raises_and_keeps_the_old_file(tmp_path, compress):
    def run(path, limit):
        code = f"import sys; sys.argv = ['-', {str(path)!r}, '{limit}', '{int(compress)}']\n" + CUT_SHORT
        result = run_python(code)
        assert result.returncode == 0, result.stderr
        return result.stdout.strip()

    scratch = tmp_path / "scratch"
    scratch.mkdir()
    assert run(scratch / "whole.im7", -1) == "written"
    whole = (scratch / "whole.im7").stat().st_size
    folder = tmp_path / "files"
    folder.mkdir()
    path = folder / "a.im7"
    inscribe(np.full((3, 2), 5, np.uint16), str(path))
    before = path.read_bytes()
    for limit in (0, 300, whole // 2, whole - 300, whole - 100, whole - 1):
        outcome = run(path, limit)
        kind, _, message = outcome.partition(": ")
        # The writer's message, then the file and the system's reason.
        written, _, named = message.partition("\n")
        assert kind == "RuntimeError" and written in WRITE_FAILURES, (limit, outcome)
        assert named == f"{path}: File too large", (limit, outcome)
        assert path.read_bytes() == before, limit
        assert [p.name for p in folder.iterdir()] == ["a.im7"], limit
    assert run(path, whole) == "written"
    assert path.stat().st_size == whole


def gleaned_frames(path, count):
    """count frames of 2 x 3 uint16 written by inscribe and read back by glean."""
    inscribe([np.full((2, 3), f, np.uint16) for f in range(count)], str(path))
    return glean(str(path))


def set_camera_of_frame_0(buffer):
    buffer.frames[0].attributes["Camera1"] = "front"


def set_gain_of_buffer_and_frame_1(buffer):
    buffer.attributes["Gain1"] = "buffer-level"
    buffer.frames[1].attributes["Gain"] = "1.5"


def set_lens_of_buffer(buffer):
    buffer.attributes["Lens7"] = "50mm"


def set_wide_typed_scalar(buffer):
    for frame in buffer.frames:
        frame.components["TS:v"] = Component([np.full((2, 3), 3000000001, np.uint32)])


def lens_of_buffer(read):
    return read.attributes["Lens7"]


@pytest.mark.parametrize("frames, change, refusal, read_back", [
    (12, set_camera_of_frame_0, 'the attribute "Camera1" of frame 0', None),
    (12, set_gain_of_buffer_and_frame_1, 'the buffer attribute "Gain1"', None),
    (3, set_lens_of_buffer, None, (lens_of_buffer, "50mm")),
    (12, set_wide_typed_scalar, 'the typed scalar "TS:v"', None),
], ids=["frame name ending in a digit", "buffer name of a frame's", "buffer name past the frames",
        "unsigned 32-bit typed scalar"])
def test_what_inscribe_accepts_glean_gives_back_and_what_it_refuses_leaves_the_file(tmp_path, frames, change,
                                                                                     refusal, read_back):
    path = tmp_path / "a.im7"
    buffer = gleaned_frames(path, frames)
    before = path.read_bytes()
    change(buffer)
    if refusal is None:
        inscribe(buffer, str(path))
        value, expected = read_back
        assert value(glean(str(path))) == expected
        return
    with pytest.raises(ValueError, match=f"^Can't export {refusal} to IM7: "):
        inscribe(buffer, str(path))
    assert path.read_bytes() == before
    assert [p.name for p in tmp_path.iterdir()] == ["a.im7"]


@pytest.mark.parametrize("dtype, value, refused", [
    (np.uint32, 0, False), (np.uint32, 65535, False), (np.uint32, 65536, True), (np.uint32, 2**32 - 1, True),
    (np.uint8, 255, False),
])
def test_typed_scalars_held_as_words_come_back_or_are_refused(tmp_path, dtype, value, refused):
    path = tmp_path / "a.im7"
    buffer = gleaned_frames(path, 2)
    before = path.read_bytes()
    values = np.array([[1, 2, 3], [4, 5, value]], dtype)
    for frame in buffer.frames:
        frame.components["TS:v"] = Component([values])
    if refused:
        with pytest.raises(ValueError) as caught:
            inscribe(buffer, str(path))
        assert str(caught.value) == ('Can\'t export the typed scalar "TS:v" to IM7: the file holds its unsigned int '
                                     f"values as unsigned short, and the value {value} of frame 0 lies outside "
                                     "0 ... 65535.")
        assert path.read_bytes() == before
        return
    inscribe(buffer, str(path))
    for frame in glean(str(path)).frames:
        assert frame.components["TS:v"][0].dtype == np.uint16
        np.testing.assert_array_equal(frame.components["TS:v"][0], values)


COUNTS = Scale(2.0, 1.0, "counts")


def new_frames(path, count):
    """count frames of 2 x 3 uint16 built with identity scales, as a program makes them."""
    return Buffer([ImageFrame({"PIXEL": Component([np.full((2, 3), f, np.uint16)])}) for f in range(count)], {})


@pytest.mark.parametrize("frames, pixel, intensity, written", [
    (new_frames, COUNTS, None, COUNTS), (new_frames, None, COUNTS, COUNTS), (new_frames, COUNTS, COUNTS, COUNTS),
    (new_frames, COUNTS, Scale(3.0, 0.0, "counts"), None), (gleaned_frames, COUNTS, COUNTS, COUNTS),
    (gleaned_frames, COUNTS, None, COUNTS), (gleaned_frames, None, COUNTS, COUNTS),
    (gleaned_frames, None, Scale(), Scale()), (gleaned_frames, COUNTS, Scale(3.0, 0.0, "counts"), None)],
    ids=["new, component only", "new, frame only", "new, both the same", "new, both set and different",
         "read, both the same", "read, component only", "read, frame only", "read, frame set to the identity",
         "read, both set and different"])
def test_the_intensity_scale_is_written_once_or_the_two_that_differ_are_refused(tmp_path, frames, pixel, intensity,
                                                                                written):
    path = tmp_path / "a.im7"
    inscribe([np.zeros((2, 3), np.uint16)], str(path))
    before = path.read_bytes()
    buffer = frames(tmp_path / "read.im7", 2)
    frame = buffer.frames[1]
    if pixel is not None:
        frame.components["PIXEL"].scale = pixel
    if intensity is not None:
        frame.scales.i = intensity
    if written is None:
        with pytest.raises(ValueError) as caught:
            inscribe(buffer, str(path))
        assert str(caught.value) == (
            f"frame 1: the scale of component PIXEL, {frame.components['PIXEL'].scale}, differs from the frame's "
            f"intensity scale frame.scales.i, {frame.scales.i}; a file holds the intensity scale once, as "
            "frame.scales.i: give the component the same scale")
        assert path.read_bytes() == before
        return
    inscribe(buffer, str(path))
    read = glean(str(path)).frames[1]
    assert read.scales.i == read.components["PIXEL"].scale == written

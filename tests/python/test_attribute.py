"""Attributes of buffers, frames and data-object sets as Python dicts, through the
attribute module's native functions."""

import warnings

import numpy as np
import pytest

import brindle_probe
from brindle_probe import ProbeAttributeSet, ProbeBuffer
from brindle.types.scale import Scale

REPORT = ", please report a bug to the brindle issue tracker"


@pytest.fixture(params=[False, True], ids=["buffer", "frame"])
def on_frame(request):
    return request.param


def probe(on_frame, entries):
    """A probe buffer whose buffer or frame holds the attribute objects."""
    return ProbeBuffer(frame_attributes=entries) if on_frame else ProbeBuffer(buffer_attributes=entries)


# (attribute kind made in the library, value given, Python value read)
VALUE_KINDS = [
    ("string", "Größe µm €", "Größe µm €"),
    ("string", "", ""),
    ("float", 0.1, 0.10000000149011612),
    ("double", -2.5e-300, -2.5e-300),
    ("int", -2147483648, -2147483648),
    ("word", 65535, 65535),
    ("uint", 4294967295, 4294967295),
    ("scale", Scale(0.5, -1.0, "mm", "X"), Scale(0.5, -1.0, "mm", "X")),
]


@pytest.mark.parametrize("kind, value, expected", VALUE_KINDS, ids=[f"{k} {v!r}" for k, v, _ in VALUE_KINDS])
def test_attribute_kinds_decode_to_python_values(on_frame, kind, value, expected):
    decoded = probe(on_frame, [("a", kind, value)]).decode(on_frame)
    assert decoded == {"a": expected}
    assert type(decoded["a"]) is type(expected)


def test_plane_attribute_decodes_to_a_copy_of_its_plane(on_frame):
    array = np.arange(6, dtype=np.int32).reshape(2, 3) - 3
    decoded = probe(on_frame, [("p", "plane", (5, 3, 2, array.tobytes()))]).decode(on_frame)
    assert decoded["p"].dtype == np.int32
    np.testing.assert_array_equal(decoded["p"], array)


def test_keys_come_in_byte_order_and_each_level_keeps_its_own():
    buffer = ProbeBuffer(
        buffer_attributes=[("b", "int", 1), ("B", "int", 2), ("a", "int", 3), ("a.x", "int", 4)],
        frame_attributes=[("f", "int", 5)],
    )
    assert list(buffer.decode()) == ["B", "a", "a.x", "b"]
    assert buffer.decode(frame=True) == {"f": 5}


# Names and texts outside ASCII, within Latin-1 and beyond it.
UNICODE_TEXTS = ["Länge", "é", "€", "Größe µm €", "a.é.€"]


@pytest.mark.parametrize("text", UNICODE_TEXTS)
def test_names_and_texts_are_utf8_both_ways(on_frame, text):
    stored = probe(on_frame, [(text, "string", text)])
    assert stored.decode(on_frame) == {text: text}
    written = ProbeBuffer()
    written.encode({text: text}, on_frame)
    assert written.kinds(on_frame) == {text: 4}
    assert written.decode(on_frame) == {text: text}


def test_names_that_are_not_utf8_are_read_as_latin1(on_frame):
    assert probe(on_frame, [(b"L\xe4nge", "int", 1)]).decode(on_frame) == {"Länge": 1}


# (attribute, warning, decoded value): the entry stays, as None, and the other attributes are read.
UNREADABLE = [
    pytest.param(("v", "volume", None), "attribute v is a global typed scalar (values bound to no frame), which the "
                 "Python layer does not carry; its value is None", id="volume"),
    pytest.param(("p", "no plane", None), "unable to read attribute p" + REPORT, id="plane attribute without plane"),
    pytest.param(("p", "plane", (2, 2, 2, None)), "attribute p holds a plane of data type 2, which has no array "
                 "form; its value is None", id="RGB plane"),
    pytest.param(("p", "bool plane", (2, 2)), "attribute p holds a plane of data type 0, which has no array form; "
                 "its value is None", id="bool plane"),
    pytest.param(("p", "plane", (7, 0, 1, None)), "attribute p holds an empty plane of 0 x 1 elements; its value "
                 "is None", id="empty plane"),
]


@pytest.mark.parametrize("attribute, message", UNREADABLE)
def test_unreadable_attribute_is_none_with_a_warning(on_frame, attribute, message):
    buffer = probe(on_frame, [attribute, ("s", "string", "kept")])
    with pytest.warns(RuntimeWarning) as caught:
        decoded = buffer.decode(on_frame)
    assert decoded == {attribute[0]: None, "s": "kept"}
    assert [str(w.message) for w in caught] == [message]


def test_warning_raised_as_error_fails_the_decode():
    buffer = ProbeBuffer([("v", "volume", None)])
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(RuntimeWarning, match="global typed scalar"):
            buffer.decode()


def test_str_and_arrays_are_written_as_text_and_plane_attributes(on_frame):
    class Text(str):
        pass

    array = np.arange(12, dtype=np.uint16).reshape(3, 4)
    buffer = probe(on_frame, [])
    buffer.encode({"s": "Größe €", "t": Text("sub"), "p": array, "m": np.ma.masked_array(array[:2], True)}, on_frame)
    assert buffer.kinds(on_frame) == {"m": 7, "p": 7, "s": 4, "t": 4}
    decoded = buffer.decode(on_frame)
    assert (decoded["s"], decoded["t"]) == ("Größe €", "sub")
    np.testing.assert_array_equal(decoded["p"], array)
    np.testing.assert_array_equal(decoded["m"], array[:2])


def test_writing_replaces_attributes_of_the_same_name_and_keeps_the_others():
    buffer = ProbeBuffer([("a", "int", 1), ("b", "int", 2)])
    buffer.encode({"a": "new"})
    assert buffer.kinds() == {"a": 4, "b": 3}
    assert buffer.decode() == {"a": "new", "b": 2}


STORED = "texts (str) or two-dimensional numpy arrays of float32, int32, uint16 or float64"


@pytest.mark.parametrize("value", [3, 2.5, True, None, [1, 2], b"x", np.float32(1.5), np.int64(2), 1j],
                         ids=repr)
def test_other_values_are_refused_naming_the_attribute_and_what_is_stored(on_frame, value):
    buffer = probe(on_frame, [("s", "string", "old")])
    with pytest.raises(TypeError) as raised:
        buffer.encode({"s": "x", "n": value}, on_frame)
    if value is None:
        # What glean gives for what the Python layer does not carry, and what to do about it.
        assert str(raised.value) == ("attribute 'n' is None, which can't be stored: glean gives None for an attribute "
                                     "that the Python layer does not carry (a global typed scalar, a plane of colours, "
                                     "bools or no elements); delete it to write the rest, or write the file with the "
                                     "C++ library")
    else:
        assert str(raised.value) == (f"attribute 'n' of type {type(value).__name__} can't be stored: attributes are "
                                     f"{STORED}")
    assert buffer.decode(on_frame) == {"s": "old"}


ARRAY_REFUSAL = ("attribute 'p' is an array of shape {} and element type {}: array attributes are two-dimensional, "
                 "hold at least one element and are of float32, int32, uint16 or float64")


@pytest.mark.parametrize("array", [
    np.zeros(3, np.float32), np.array(2.0), np.zeros((2, 2, 2), np.float32), np.zeros((1, 0), np.float32),
    np.zeros((0, 3), np.uint16), np.zeros((2, 2), bool), np.zeros((2, 2), np.int16), np.zeros((2, 2), np.int64),
    np.zeros((2, 2), np.float16), np.zeros((2, 2), np.uint8), np.zeros((2, 2), np.uint32),
    np.zeros((2, 2), ">f4"),
], ids=lambda a: f"{a.dtype}{a.shape}")
def test_arrays_of_other_shapes_and_types_are_refused(on_frame, array):
    buffer = probe(on_frame, [("s", "string", "old")])
    with pytest.raises(ValueError) as raised:
        buffer.encode({"s": "x", "p": array}, on_frame)
    message = ARRAY_REFUSAL.format(array.shape, array.dtype)
    if array.dtype.byteorder == ">":
        message += (" (element type >f4 is float32 in big-endian byte order, and files are written from elements in "
                    "the machine's byte order: convert the array with astype(array.dtype.newbyteorder('=')))")
    assert str(raised.value) == message
    assert buffer.decode(on_frame) == {"s": "old"}


def warnings_as_errors(buffer, mapping, on_frame):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        buffer.encode(mapping, on_frame)


# (mapping, error type, message or None): the buffer or frame keeps exactly what it had.
ENCODE_FAILURES = [
    pytest.param({"s": "x", "n": 3}, TypeError, f"attribute 'n' of type int can't be stored: attributes are {STORED}",
                 id="number"),
    pytest.param({"s": "x", "p": np.zeros(3, np.uint8)}, ValueError, ARRAY_REFUSAL.format((3,), "uint8"),
                 id="one-dimensional array"),
    pytest.param({"s": "x", "p": np.zeros((2, 2), np.int64)}, ValueError, ARRAY_REFUSAL.format((2, 2), "int64"),
                 id="array of other type"),
    pytest.param({"s": "x", "p": np.zeros((0, 2), np.uint16)}, ValueError, ARRAY_REFUSAL.format((0, 2), "uint16"),
                 id="array without rows"),
    pytest.param({"s": "x", 3: "y"}, AttributeError, "'int' object has no attribute 'encode'", id="key not str"),
    pytest.param({"s": "x", "\udc80": "y"}, UnicodeEncodeError, None, id="lone surrogate in name"),
    pytest.param({"s": "\udc80"}, UnicodeEncodeError, None, id="lone surrogate in text"),
    pytest.param(None, AttributeError, "'NoneType' object has no attribute 'items'", id="None"),
    pytest.param(["s"], AttributeError, "'list' object has no attribute 'items'", id="no mapping"),
]


@pytest.mark.parametrize("mapping, error, message", ENCODE_FAILURES)
def test_failed_write_leaves_attributes_as_they_were(on_frame, mapping, error, message):
    buffer = probe(on_frame, [("s", "int", 7), ("t", "string", "old")])
    with pytest.raises(error) as raised:
        warnings_as_errors(buffer, mapping, on_frame)
    if message is not None:
        assert str(raised.value) == message
    assert buffer.kinds(on_frame) == {"s": 3, "t": 4}
    assert buffer.decode(on_frame) == {"s": 7, "t": "old"}


def test_dict_that_changes_while_it_is_written_fails_and_changes_nothing():
    mapping = {}

    class Growing(str):
        def encode(self, *args):
            mapping["later"] = "y"
            return str(self).encode(*args)

    mapping["a"] = Growing("x")
    buffer = ProbeBuffer([("a", "int", 1)])
    with pytest.raises(RuntimeError, match="^dictionary changed size during iteration$"):
        buffer.encode(mapping)
    assert buffer.decode() == {"a": 1}


# Data-object sets.

SET_VALUES = [
    pytest.param(("s", "string", "Größe €"), "Größe €", id="text"),
    pytest.param(("d", "double list", [0.5, -1e300]), np.array([[0.5, -1e300]], np.float64), id="double list"),
    pytest.param(("f", "float list", [0.1]), np.array([[0.1]], np.float32), id="float list"),
    pytest.param(("i", "int32 list", [-2147483648, 7]), np.array([[-2147483648, 7]], np.int32), id="int32 list"),
    pytest.param(("w", "uint16 list", [65535, 0]), np.array([[65535, 0]], np.uint16), id="uint16 list"),
    pytest.param(("e", "double list", []), np.zeros((1, 0), np.float64), id="empty list"),
]


@pytest.mark.parametrize("entry, expected", SET_VALUES)
def test_set_values_decode_and_encode_back(entry, expected):
    decoded = ProbeAttributeSet([entry]).decode()
    assert list(decoded) == [entry[0]]
    value = decoded[entry[0]]
    if isinstance(expected, np.ndarray):
        assert value.dtype == expected.dtype and value.shape == expected.shape
        np.testing.assert_array_equal(value, expected)
    else:
        assert value == expected
    written = ProbeAttributeSet()
    written.encode(decoded)
    assert written.entries() == ProbeAttributeSet([entry]).entries()


@pytest.mark.parametrize("entry, code", [(("count", "int32", 4), 4), (("x", "double", 0.5), 11)], ids=["Int32", "Double"])
def test_set_numbers_are_left_out_with_a_warning(entry, code):
    attributes = ProbeAttributeSet([entry, ("name", "string", "n")])
    with pytest.warns(RuntimeWarning) as caught:
        assert attributes.decode() == {"name": "n"}
    assert [str(w.message) for w in caught] == [f"attribute {entry[0]} is of unsupported type {code}" + REPORT]


def test_set_values_are_written_by_kind():
    attributes = ProbeAttributeSet()
    attributes.encode({
        "t": "x",
        "d": np.array([[1.5, 2.5]]),
        "f": np.array([[0.25]], np.float32),
        "i": np.array([[-3, 4]], np.int32),
        "w": np.array([[5]], np.uint16),
        "e": np.zeros((1, 0)),
    })
    assert attributes.entries() == [
        ("d", 15, [1.5, 2.5]),
        ("e", 15, []),
        ("f", 14, [0.25]),
        ("i", 13, [-3, 4]),
        ("t", 1, "x"),
        ("w", 12, [5]),
    ]


@pytest.mark.parametrize("text", UNICODE_TEXTS)
def test_set_names_and_texts_are_utf8_both_ways(text):
    attributes = ProbeAttributeSet()
    attributes.encode({text: text})
    assert attributes.entries() == [(text, 1, text)]
    assert attributes.decode() == {text: text}
    assert ProbeAttributeSet([(text, "string", text)]).decode() == {text: text}


def test_set_names_that_are_not_utf8_are_read_as_latin1():
    assert ProbeAttributeSet([(b"\xe9", "string", "a")]).decode() == {"é": "a"}


SET_STORED = "texts (str) or numpy arrays of shape (1, N) of float32, int32, uint16 or float64"


def set_shape_refusal(shape):
    return (f"attribute 'b' is an array of shape {shape}: array attributes with shapes other than (1, N) can't be "
            "used with particle fields")


SET_FAILURES = [
    pytest.param(np.zeros((2, 3)), ValueError, set_shape_refusal((2, 3)), id="two rows"),
    pytest.param(np.zeros((2, 3), np.int64), ValueError, set_shape_refusal((2, 3)), id="shape before dtype"),
    pytest.param(np.zeros(1), ValueError, set_shape_refusal((1,)), id="one dimension"),
    pytest.param(np.array(2.0), ValueError, set_shape_refusal(()), id="no axes"),
    pytest.param(np.zeros((1, 3), np.int64), ValueError,
                 "attribute 'b' is an array of element type int64: array attributes of particle fields are of "
                 "float32, int32, uint16 or float64", id="int64 array"),
    *(pytest.param(value, TypeError,
                   f"attribute 'b' of type {type(value).__name__} can't be stored: attributes of particle fields are "
                   f"{SET_STORED}", id=type(value).__name__)
      for value in (3, 2.5, None, b"x", [1.0], np.float64(1.5))),
]


@pytest.mark.parametrize("value, error, message", SET_FAILURES)
def test_set_keeps_values_stored_before_a_failing_item(value, error, message):
    attributes = ProbeAttributeSet([("old", "string", "o")])
    with pytest.raises(error) as raised:
        attributes.encode({"a": "x", "b": value, "c": "never"})
    assert str(raised.value) == message
    assert attributes.entries() == [("a", 1, "x"), ("old", 1, "o")]


def test_set_refuses_none_and_stays_unchanged():
    attributes = ProbeAttributeSet([("old", "string", "o")])
    with pytest.raises(AttributeError):
        attributes.encode(None)
    assert attributes.entries() == [("old", 1, "o")]

"""What a library call that ends with a C++ exception gives the Python caller."""

import pytest

import brindle_probe

TRANSLATIONS = [
    ("bad_alloc", MemoryError, "std::bad_alloc"),
    ("bad_cast", TypeError, "std::bad_cast"),
    ("bad_typeid", TypeError, "std::bad_typeid"),
    ("domain_error", ValueError, "failed"),
    ("invalid_argument", ValueError, "failed"),
    ("ios_base::failure", OSError, "failed: iostream error"),
    ("out_of_range", IndexError, "failed"),
    ("overflow_error", OverflowError, "failed"),
    ("range_error", ArithmeticError, "failed"),
    ("underflow_error", ArithmeticError, "failed"),
    ("runtime_error", RuntimeError, "failed"),
    ("logic_error", RuntimeError, "failed"),
    ("RTE::Exception", RuntimeError, "failed"),
    ("RTE::VerificationFailed", RuntimeError, "failed"),
    ("not an exception", RuntimeError, "Unknown exception"),
]


@pytest.mark.parametrize("kind, error, message", TRANSLATIONS, ids=[t[0] for t in TRANSLATIONS])
def test_library_exception_becomes_python_exception(kind, error, message):
    with pytest.raises(error) as raised:
        brindle_probe.library_failure(kind, "failed")
    assert type(raised.value) is error
    assert str(raised.value) == message


OUT_OF_MEMORY = [
    ("Not enough free memory available.", MemoryError),
    ("Out of memory during compression", MemoryError),
    ("Out of memory.", MemoryError),
    ("TypedScalar_ReadSingle: Out of memory when reading typed scalar data.", MemoryError),
    # Only the start of a message tells: a path may hold anything.
    ("Can't open file '/data/Out of memory.im7'", RuntimeError),
]


@pytest.mark.parametrize("kind", ["RTE::Exception", "RTE::VerificationFailed"])
@pytest.mark.parametrize("message, error", OUT_OF_MEMORY, ids=[m for m, _ in OUT_OF_MEMORY])
def test_the_library_running_out_of_memory_is_memory_error(kind, message, error):
    with pytest.raises(error) as raised:
        brindle_probe.library_failure(kind, message)
    assert type(raised.value) is error and str(raised.value) == message


@pytest.mark.parametrize("kind, message", [("runtime_error", "Größe µm €"), ("RTE::Exception", "Größe µm")])
def test_messages_beyond_ascii_keep_their_text(kind, message):
    # RTE::Exception gives its message as Latin-1, the standard exceptions as UTF-8.
    with pytest.raises(RuntimeError) as raised:
        brindle_probe.library_failure(kind, message)
    assert str(raised.value) == message


def test_a_pending_python_exception_wins_over_the_library_exception():
    with pytest.raises(KeyError, match="set first"):
        brindle_probe.library_failure("pending", "set first")


def test_library_refusal_reaches_python_with_its_message():
    with pytest.raises(RuntimeError, match=r"^Vector frame: Number of choices is 0\.$"):
        brindle_probe.vector_frame(False, 1, 2, 2, 0)

"""The examples under examples/: the README quotes each one whole, and the Python example
runs as printed. (The C++ examples are built and run by the CTest tests cpp_example and
cpp_set_example.)"""

import os
import re
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

from brindle.io.glean import glean

ROOT = Path(__file__).resolve().parents[2]
EXAMPLES = sorted(p for folder in ("python", "cpp", "cpp_sets") for p in (ROOT / "examples" / folder).iterdir() if p.is_file())


def fenced_blocks(markdown):
    """The text of every fenced code block, each line ending in a newline."""
    return re.findall(r"^```[\w+-]*\n(.*?)^```$", markdown, re.DOTALL | re.MULTILINE)


def test_the_examples_are_there():
    names = [p.relative_to(ROOT / "examples").as_posix() for p in EXAMPLES]
    assert {
        "python/glean_and_inscribe.py",
        "cpp/CMakeLists.txt",
        "cpp/main.cpp",
        "cpp_sets/CMakeLists.txt",
        "cpp_sets/main.cpp",
    } <= set(names)


@pytest.mark.parametrize("example", EXAMPLES, ids=lambda p: p.relative_to(ROOT).as_posix())
def test_the_readme_quotes_the_example_whole(example):
    blocks = fenced_blocks((ROOT / "README.md").read_text(encoding="utf-8"))
    assert example.read_text(encoding="utf-8") in blocks


def test_the_python_example_writes_two_frames_and_reads_them_back(tmp_path):
    example = ROOT / "examples" / "python" / "glean_and_inscribe.py"
    result = subprocess.run(
        [sys.executable, str(example)],
        cwd=tmp_path,
        # The example runs in another folder: the import path must not be relative.
        env={**os.environ, "PYTHONPATH": os.pathsep.join(os.path.abspath(p) for p in sys.path if p)},
        capture_output=True,
        text=True,
        timeout=60,
    )
    assert result.returncode == 0, result.stderr
    assert result.stdout == "2 frames of (3, 4) uint16\nread back unchanged: True\n"
    # The file it leaves is an ordinary buffer file.
    buffer = glean(str(tmp_path / "two.im7"))
    assert [frame.components["PIXEL"][0].tolist() for frame in buffer.frames] == [
        np.arange(12).reshape(3, 4).tolist(),
        [[7] * 4] * 3,
    ]

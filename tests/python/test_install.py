"""The README's install line for the Python package, run as written into a fresh prefix: the
package imports from there in an interpreter that knows no other copy of it, reads and writes
files, and loads the libraries installed beside it."""

import os
import re
import shlex
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("BRINDLE_BUILD_DIR", ROOT / "build")).resolve()

# Run in the fresh interpreter: a round trip through a buffer file, the particle module, and where
# the package and the libraries came from.
CHILD = """
import sys
import numpy as np
import brindle
from brindle.io.glean import glean
from brindle.io.inscribe import inscribe
from brindle.io.particles import read_particles, write_particles

inscribe(np.arange(6, dtype=np.uint16).reshape(2, 3), sys.argv[1])
print(glean(sys.argv[1]).frames[0].components["PIXEL"][0].tolist())
print(brindle.__file__)
with open("/proc/self/maps") as maps:
    for path in sorted({line.split()[-1] for line in maps if "/lib" in line and ".so" in line}):
        if any(f"/lib{name}.so" in path for name in ("Trellis", "Keel", "Stratum", "Tessera", "Cohort")):
            print(path)
"""


def cache_value(name):
    text = (BUILD / "CMakeCache.txt").read_text(encoding="utf-8")
    return re.search(rf"^{name}:[A-Z]+=(.*)$", text, re.MULTILINE).group(1)


def readme_install_line():
    """The words of the README's `cmake --install build ... --component ...` command."""
    lines = re.findall(r"`(cmake --install build [^`]*--component [^`]*)`", (ROOT / "README.md").read_text("utf-8"))
    assert len(lines) == 1, lines
    return shlex.split(lines[0])


def test_the_readme_install_line_gives_a_package_that_imports(tmp_path):
    words = readme_install_line()
    assert "--prefix" in words
    prefix = tmp_path / "prefix"
    words[0] = cache_value("CMAKE_COMMAND")
    words[words.index("build")] = str(BUILD)
    words[words.index("--prefix") + 1] = str(prefix)
    installed = subprocess.run(words, capture_output=True, text=True, timeout=300)
    assert installed.returncode == 0, installed.stdout + installed.stderr

    # The interpreter under any virtual environment, whose path leads to the build's staging tree.
    python = getattr(sys, "_base_executable", sys.executable)
    packages = prefix / cache_value("BRINDLE_PYTHON_INSTALL_DIR")
    result = subprocess.run(
        [python, "-c", CHILD, str(tmp_path / "two.im7")],
        cwd=tmp_path,
        env={**os.environ, "PYTHONPATH": str(packages)},
        capture_output=True,
        text=True,
        timeout=120,
    )
    assert result.returncode == 0, result.stderr
    lines = result.stdout.splitlines()
    assert lines[0] == "[[0, 1, 2], [3, 4, 5]]"
    assert lines[1] == str(packages / "brindle" / "__init__.py")
    libraries = lines[2:]
    assert {Path(p).name.split(".so")[0] for p in libraries} == {
        "libTrellis",
        "libKeel",
        "libStratum",
        "libTessera",
        "libCohort",
    }
    assert all(Path(p).parent == prefix / cache_value("CMAKE_INSTALL_LIBDIR") for p in libraries), libraries

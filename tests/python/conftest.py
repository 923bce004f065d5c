"""The tests run against this checkout's build: the package's staging tree and the
test probe (BRINDLE_BUILD_DIR, by default build/ beside the sources)."""

import os
import shutil
import sys
import tempfile
from pathlib import Path

import pytest

_build = Path(os.environ.get("BRINDLE_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
for _folder in ("python_tests", "python"):
    sys.path.insert(0, str(_build / _folder))


@pytest.fixture
def open_folder():
    """A folder that the user of the stores owns: the process's own, or, for the superuser, one
    given to the user 65534, as whom the stores then run."""
    folder = tempfile.mkdtemp()
    os.chmod(folder, 0o755)
    if os.geteuid() == 0:
        os.chown(folder, 65534, 65534)
    yield folder
    for root, folders, _ in os.walk(folder):
        for name in folders:
            os.chmod(os.path.join(root, name), 0o755)
    shutil.rmtree(folder)

"""The tests run against this checkout's build: the package's staging tree and the
test probe (BRINDLE_BUILD_DIR, by default build/ beside the sources)."""

import os
import sys
from pathlib import Path

_build = Path(os.environ.get("BRINDLE_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
for _folder in ("python_tests", "python"):
    sys.path.insert(0, str(_build / _folder))

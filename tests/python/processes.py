"""Child interpreters that import the package from the same places as the tests."""

import os
import subprocess
import sys


def child_environment():
    """This process's environment, with its import path as absolute folders, so that a child
    started in another folder finds the package too."""
    return {**os.environ, "PYTHONPATH": os.pathsep.join(os.path.abspath(p) for p in sys.path if p)}


def run_python(code):
    """Runs code in a fresh interpreter with the test's import path; returns the process."""
    return subprocess.run([sys.executable, "-c", code], env=child_environment(), capture_output=True, text=True,
                          timeout=60)

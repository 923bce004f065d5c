"""Child interpreters that import the package from the same places as the tests."""

import os
import subprocess
import sys


def child_environment():
    """This process's environment, with its import path as absolute folders, so that a child
    started in another folder finds the package too."""
    return {**os.environ, "PYTHONPATH": os.pathsep.join(os.path.abspath(p) for p in sys.path if p)}


def run_python(code, *arguments, cwd=None, timeout=60, **kwargs):
    """Runs code in a fresh interpreter with the test's import path, the arguments as its argv, in
    the folder cwd; returns the finished process, its output caught as text. Other keywords go to
    subprocess.run."""
    return subprocess.run([sys.executable, "-c", code, *arguments], env=child_environment(), cwd=cwd,
                          capture_output=True, text=True, timeout=timeout, **kwargs)

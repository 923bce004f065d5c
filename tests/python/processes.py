"""Child interpreters that import the package from the same places as the tests."""

import os
import stat
import subprocess
import sys

import pytest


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


def folders_above(folder):
    """The folders that lead to folder, from the root down."""
    above = os.path.dirname(os.path.abspath(folder))
    return [] if above == folder else folders_above(above) + [above]


def run_as_owner(folder, script, *arguments, timeout=120):
    """The script's output, run in the folder as its owner (the user 65534 for the superuser, whose
    rights no file mode binds)."""
    user = {"user": 65534, "group": 65534, "extra_groups": []} if os.geteuid() == 0 else {}
    if user and not all(os.stat(above).st_mode & stat.S_IXOTH for above in folders_above(folder)):
        pytest.skip("the temporary folder is not reachable by another user")
    done = run_python(script, *arguments, cwd=folder, timeout=timeout, **user)
    if os.geteuid() == 0 and "ModuleNotFoundError" in done.stderr:
        pytest.skip("the package is not readable by another user")
    return done

#!/usr/bin/env bash
# Runs every test: the C++ suites through CTest, then the Python tests.
set -uo pipefail
cd "$(dirname "$0")"

status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1

if compgen -G "tests/python/test_*.py" >/dev/null; then
  python=/usr/bin/python3
  [ -x .venv/bin/python ] && python=.venv/bin/python
  "$python" -m pytest -q tests/python
  rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 5 ] || status=1
fi
exit $status

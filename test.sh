#!/usr/bin/env bash
# Runs every test: the C++ suites through CTest, then the Python tests, of the build in
# build/ or in the folder that BRINDLE_BUILD_DIR names.
set -uo pipefail
cd "$(dirname "$0")"
build=${BRINDLE_BUILD_DIR:-build}
export BRINDLE_BUILD_DIR=$build

# A sanitizer build stops at its first report, with the stack that led there.
sanitize=$(sed -n 's/^BRINDLE_SANITIZE:STRING=//p' "$build/CMakeCache.txt" 2>/dev/null)
if [ -n "$sanitize" ]; then
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
fi

status=0
junit=$(mktemp)
ctest --test-dir "$build" --output-on-failure --output-junit "$junit" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" || status=1
# Tests that need file modes to stop the process skip themselves under root: they run again as the
# user 65534, so that an expectation of theirs cannot go stale unseen.
if [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
  /usr/bin/python3 tests/as_another_user.py "$build" "$junit" 65534 || status=1
fi
rm -f "$junit"

if compgen -G "tests/python/test_*.py" >/dev/null; then
  python=/usr/bin/python3
  [ -x .venv/bin/python ] && python=.venv/bin/python
  python_env=()
  if [ -n "$sanitize" ]; then
    # pytest keeps what the tests write until a test ends, and an interpreter stopped by a
    # report takes it along: the reports go to files of their own, shown after the run.
    logs=$(mktemp -d)
    log=log_path=$logs/report
    asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}$log
    python_env=("UBSAN_OPTIONS=$UBSAN_OPTIONS:$log" "TSAN_OPTIONS=${TSAN_OPTIONS:+$TSAN_OPTIONS:}$log")
  fi
  if [[ ,$sanitize, == *,address,* ]]; then
    # The interpreter is not built with the address sanitizer, so its runtime must be
    # loaded first, and the C++ library with it (its exceptions pass through the runtime);
    # the interpreter's own blocks, alive at its exit, are no leaks of ours.
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    runtime=$("$compiler" -print-runtime-dir 2>/dev/null)/libclang_rt.asan-$(uname -m).so
    [ -f "$runtime" ] || runtime=$("$compiler" -print-file-name=libasan.so)
    runtime+=" $("$compiler" -print-file-name=libstdc++.so)"
    python_env+=("LD_PRELOAD=$runtime")
    asan_options+=:detect_leaks=0
  fi
  [ -n "$sanitize" ] && python_env+=("ASAN_OPTIONS=$asan_options")
  env "${python_env[@]}" "$python" -m pytest -q tests/python
  rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 5 ] || status=1
  if [ -n "$sanitize" ]; then
    for report in "$logs"/report.*; do
      [ -f "$report" ] || continue
      echo "Sanitizer report of the Python tests ($report):"
      cat "$report"
      status=1
    done
    rm -rf "$logs"
  fi
fi
exit $status

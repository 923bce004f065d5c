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
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || status=1

if compgen -G "tests/python/test_*.py" >/dev/null; then
  python=/usr/bin/python3
  [ -x .venv/bin/python ] && python=.venv/bin/python
  preload=()
  if [[ ,$sanitize, == *,address,* ]]; then
    # The interpreter is not built with the address sanitizer, so its runtime must be
    # loaded first, and the C++ library with it (its exceptions pass through the runtime);
    # the interpreter's own blocks, alive at its exit, are no leaks of ours.
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    runtime=$("$compiler" -print-runtime-dir 2>/dev/null)/libclang_rt.asan-$(uname -m).so
    [ -f "$runtime" ] || runtime=$("$compiler" -print-file-name=libasan.so)
    runtime+=" $("$compiler" -print-file-name=libstdc++.so)"
    preload=(env LD_PRELOAD="$runtime" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
  fi
  "${preload[@]}" "$python" -m pytest -q tests/python
  rc=$?
  [ $rc -eq 0 ] || [ $rc -eq 5 ] || status=1
fi
exit $status

#!/usr/bin/env bash
# Times a clean build without ccache and lists the slowest translation units.
#
#   bench/build_time.sh [cores] [folder]   clean build on the first <cores> processors
#                                          (default: all), or on the processors of a list
#                                          such as 2-3 or 4,6, into <folder> (default: a
#                                          temporary folder, removed afterwards)
#   bench/build_time.sh --log <folder>     only the slowest units of an existing build
#
# Prints the wall time, the compiler CPU time (user + system of the whole build) and the
# five units that took longest, from the Ninja log.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

slowest() {
  # .ninja_log: start, end (ms), restat time, output, command hash; the last entry of an
  # output counts.
  awk -F'\t' 'NR > 1 { took[$4] = $2 - $1 }
              END { for (o in took) printf "%9.1f s  %s\n", took[o] / 1000, o }' "$1/.ninja_log" |
    sort -rn | sed -n 1,5p
}

if [ "${1:-}" = "--log" ]; then
  [ -f "${2:-}/.ninja_log" ] || { echo "no Ninja log in '${2:-}'" >&2; exit 2; }
  echo "slowest units:"
  slowest "$2"
  exit 0
fi

cores=${1:-$(nproc)}
if [[ $cores =~ ^[1-9][0-9]*$ ]]; then
  processors=0-$((cores - 1))
elif [[ $cores =~ ^[0-9]+(-[0-9]+)?(,[0-9]+(-[0-9]+)?)*$ ]]; then
  processors=$cores
  cores=$(taskset -c "$processors" nproc)
else
  echo "cores must be a positive number or a processor list such as 2-3: '$cores'" >&2
  exit 2
fi
if [ -n "${2:-}" ]; then
  build=$2
  rm -rf "$build"
else
  build=$(mktemp -d)
  trap 'rm -rf "$build"' EXIT
fi

export CCACHE_DISABLE=1
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPython3_EXECUTABLE=/usr/bin/python3 >/dev/null
times=$(mktemp)
/usr/bin/time -f '%e %U %S' -o "$times" \
  taskset -c "$processors" cmake --build "$build" -j "$cores" >"$build/build.log"
awk -v cores="$cores" '{ printf "clean build on %s cores: %.0f s wall, %.0f s CPU (%.0f user + %.0f system)\n",
                               cores, $1, $2 + $3, $2, $3 }' "$times"
rm -f "$times"
echo "slowest units:"
slowest "$build"

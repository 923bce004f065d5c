#!/usr/bin/env bash
# Runs every benchmark whose figure the README quotes, one after another, and prints the
# README's figure lines: the rows of its benchmark table and the figure sentences of its
# paragraphs, each with the date, the cores the run used of those it had, the load average
# before and after it and the folder it worked in.
#
#   bench/readme_figures.sh [--quick] [--only NAME]... [--skip NAME]... [--build-cores N]
#                           [--disk FOLDER] [build folder] [data folder]
#
#   build folder   the configured and built folder (default: build)
#   data folder    where the benchmarks write their files, in a temporary folder of their
#                  own that is removed afterwards (default: /dev/shm when it has room for
#                  them, else the system's temporary folder)
#   --quick        few rounds and small sizes, and no clean build: checks that every
#                  benchmark runs and that its figures are found, not for the README
#   --only, --skip a benchmark by its README name (bench_codecs, python_read.py, ...;
#                  build_time.sh for the clean build; python_threads.py-4-cores for the
#                  buffer files of python_threads.py on the processors 0 to 3 alone)
#   --build-cores  the cores of the clean build that build_time.sh times (default 6)
#   --disk         a folder on a disk, not in memory (an ext4 file system on a loop device
#                  will do: truncate -s 4G img; mkfs.ext4 -q img; mount -o loop img FOLDER):
#                  the benchmarks whose stores sync (bench_particle_set, bench_set_copy,
#                  python_particles.py, python_read.py) run there once more, for the README's
#                  paragraph on what a store costs that survives a power cut
#
# bench_file_set_load and python_particles.py run once more under strace, when it is installed,
# for the system calls of the calls they mark.
#
# The full run takes about 20 minutes on a quiet machine with 15 cores, and needs about
# 4 GiB in the data folder. Every benchmark's whole output is kept in
# <build folder>/readme_figures/<date and time>/.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

options=()
folders=()
while (($#)); do
  case $1 in
    --quick) options+=(--quick) ;;
    --only | --skip | --build-cores)
      (($# >= 2)) || { echo "$1 needs a value" >&2; exit 2; }
      options+=("$1" "$2")
      shift
      ;;
    --disk)
      (($# >= 2)) || { echo "$1 needs a value" >&2; exit 2; }
      [ -d "$2" ] && [ -w "$2" ] || { echo "cannot write into the disk folder '$2'" >&2; exit 2; }
      disk=$(cd "$2" && pwd)
      shift
      ;;
    -h | --help) sed -n '2,/^set -/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) folders+=("$1") ;;
  esac
  shift
done
((${#folders[@]} <= 2)) || { echo "at most a build folder and a data folder" >&2; exit 2; }

build=${folders[0]:-$source_dir/build}
[ -d "$build/bench" ] || { echo "no benchmarks in '$build/bench': configure and build it first" >&2; exit 2; }
build=$(cd "$build" && pwd)

# Free KiB of the folder's file system; on a file system in memory the memory must hold the
# files as well as the benchmarks.
room() {
  local free
  free=$(df -Pk "$1" 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ "$(stat -f -c %T "$1" 2>/dev/null)" = tmpfs ]; then
    local memory
    memory=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    ((memory - 2 * 1048576 < free)) && free=$((memory - 2 * 1048576))
  fi
  echo "${free:-0}"
}
needed=$((4 * 1048576))
if ((${#folders[@]} == 2)); then
  data=${folders[1]}
  [ -d "$data" ] && [ -w "$data" ] || { echo "cannot write into the data folder '$data'" >&2; exit 2; }
elif [ -d /dev/shm ] && [ -w /dev/shm ] && (($(room /dev/shm) >= needed)); then
  data=/dev/shm
else
  data=${TMPDIR:-/tmp}
fi
(($(room "$data") >= needed)) || echo "warning: less than 4 GiB free in $data" >&2

work=$(mktemp -d "$data/readme_figures.XXXXXX")
disk_work=
if [ -n "${disk:-}" ]; then
  disk_work=$(mktemp -d "$disk/readme_figures.XXXXXX")
  options+=(--disk "$disk_work")
fi
trap 'rm -rf "$work" ${disk_work:+"$disk_work"}' EXIT
trap 'exit 130' INT TERM

python=/usr/bin/python3
[ -x "$source_dir/.venv/bin/python" ] && python=$source_dir/.venv/bin/python
export PYTHONPATH=$build/python${PYTHONPATH:+:$PYTHONPATH}

"$python" "$source_dir/bench/readme_figures.py" --build "$build" --data "$work" --python "$python" \
  --logs "$build/readme_figures/$(date +%Y%m%d-%H%M%S)" --build-temporary "${TMPDIR:-/tmp}" \
  ${options[@]+"${options[@]}"}

#!/usr/bin/env bash
# Installs what the build needs (Debian 12 packages, only the missing ones),
# then configures and builds into build/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake ninja-build pkg-config ccache clang strace
  qt6-base-dev libpugixml-dev zlib1g-dev libdeflate-dev liblz4-dev libfmt-dev libboost-dev
  libnanoflann-dev libgtest-dev
  python3-dev python3-numpy python3-venv cython3 python3-pytest
  python3-tifffile python3-h5py python3-dask python3-distributed
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=/usr/bin/python3 ${BRINDLE_CMAKE_ARGS:-}
cmake --build build

# Python environment: Debian's python3 (numpy, pytest) with the package's staging
# tree build/python on its path, so that `import brindle.io.<module>` works.
if ! grep -qx 'home = /usr/bin' .venv/pyvenv.cfg 2>/dev/null; then
  /usr/bin/python3 -m venv --clear --system-site-packages --without-pip .venv
fi
site=$(.venv/bin/python -c 'import sysconfig; print(sysconfig.get_paths()["purelib"])')
echo "$PWD/build/python" >"$site/brindle-build.pth"

#!/usr/bin/env bash
# Builds the suite and runs every test. TNP_SANITIZE=1 builds with address and UB sanitizers.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
TNP_WITH_WINE=1 bash tools/deps.sh

build="${TNP_BUILD_DIR:-build}"
cmake_args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNP_BENCHMARKS=OFF)
if [ "${TNP_SANITIZE:-0}" = 1 ]; then
  build="${TNP_BUILD_DIR:-build-asan}"
  cmake_args+=(-DTNP_SANITIZE=ON)
  export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp:print_suppressions=0"
fi
cmake -S . -B "$build" "${cmake_args[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
# Tests never see the user's home or desktop.
export HOME="$(mktemp -d)"
export XDG_RUNTIME_DIR="$(mktemp -d)" XDG_CONFIG_HOME="$HOME/.config"
chmod 700 "$XDG_RUNTIME_DIR"
unset WINEPREFIX DISPLAY
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600

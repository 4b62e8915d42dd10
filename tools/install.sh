#!/usr/bin/env bash
# Builds the suite, installs it into the default machine and starts it.
set -euo pipefail
# A relative WINEPREFIX names a folder from where the command was started, not from the clone.
if [ -n "${WINEPREFIX:-}" ] && [ "${WINEPREFIX#/}" = "$WINEPREFIX" ]; then
  WINEPREFIX="$(realpath -ms -- "$WINEPREFIX")"
  export WINEPREFIX
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"
bash tools/deps.sh
build="${TNP_BUILD_DIR:-build-release}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTNP_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target installable
machine="${WINEPREFIX:-$HOME/.local/share/tarnix-pro/machine}"
if [ -x "$build/bin/tnp-machine" ]; then
  # The applications menu gets an entry that starts the launcher of this machine.
  "$build/bin/tnp-machine" install --machine "$machine" --from "$build/bin" --data "$here" \
    --applications "${XDG_DATA_HOME:-$HOME/.local/share}/applications"
  # The launcher checks the installation and starts the Welcome window.
  bin="$machine/drive_c/Program Files/Tarnix Pro/bin"
  if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Installed. No display to open the suite on; start it later from the applications menu or with:" >&2
    echo "  \"$bin/tnpStart\"" >&2
    exit 0
  fi
  exec "$bin/tnpStart"
else
  echo "Built into $build/bin; the machine installer is not built yet." >&2
fi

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
# Tests never see the user's home or desktop, and leave nothing behind: their home, runtime and
# temporary folders live in one folder that goes when the tests end.
work="$(mktemp -d "${TMPDIR:-/tmp}/tnp-test.XXXXXX")"
remove_work() {
  # A Wine server that a test started lingers a few seconds after its last program, in $TMPDIR.
  for _ in $(seq 30); do
    rm -rf "$work" 2>/dev/null || true
    [ -e "$work" ] || return 0
    sleep 1
  done
  echo "cannot remove $work" >&2
}
trap remove_work EXIT
mkdir -p "$work/home" "$work/run" "$work/tmp"
chmod 700 "$work/run"
export HOME="$work/home" TMPDIR="$work/tmp"
export XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/home/.config"
unset WINEPREFIX DISPLAY
export QT_QPA_PLATFORM=offscreen
cd "$build"
as_tester=()
if [ "$(id -u)" = 0 ]; then
  # Root passes over file permissions, so the tests run as a plain user who owns the build tree
  # and the test folders (read-only files behave for them as for anyone).
  tester="${TNP_TEST_USER:-tnp-test}"
  if ! id -u "$tester" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$tester" </dev/null
  fi
  chown -R "$tester:" . "$work"
  as_tester=(setpriv --reuid="$tester" --regid="$tester" --init-groups --)
fi
"${as_tester[@]}" ctest --output-on-failure -j "$(nproc)" --timeout 600

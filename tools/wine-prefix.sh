#!/usr/bin/env bash
# The Wine prefix of a test run: `make DIR` creates it with `wineboot -i` (once per CTest run, the
# tests copy it), `remove DIR` stops its server and deletes it. Without Wine, `make` writes why
# into DIR.why and succeeds, and the tests that need a prefix skip with that text.
set -uo pipefail
action="${1:-}" dir="${2:-}"
[ -n "$dir" ] || { echo "usage: wine-prefix.sh make|remove DIR" >&2; exit 2; }
export WINEPREFIX="$dir" DISPLAY= WAYLAND_DISPLAY= WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop() { if command -v wineserver >/dev/null && [ -d "$dir" ]; then wineserver -k 2>/dev/null; wineserver -w 2>/dev/null; fi; }

case "$action" in
  remove)
    stop
    rm -rf -- "$dir" "$dir.why"
    ;;
  make)
    stop
    rm -rf -- "$dir" "$dir.why"
    for tool in wine wineboot wineserver; do
      if ! command -v "$tool" >/dev/null; then
        echo "Wine is not installed ($tool is missing; as root, tools/test.sh installs Debian's wine and wine64)" | tee "$dir.why"
        exit 0
      fi
    done
    mkdir -p -- "$(dirname -- "$dir")"
    started=$(date +%s)
    # Wine's first start sets up the prefix; without a display it shows nothing.
    if ! wineboot -i >"$dir.log" 2>&1 || ! wineserver -w; then
      echo "wineboot -i failed; its output:" >&2
      cat "$dir.log" >&2
      echo "wineboot -i failed (see $dir.log)" >"$dir.why"
      exit 1
    fi
    if [ ! -f "$dir/system.reg" ]; then
      echo "wineboot -i made no system.reg in $dir" | tee "$dir.why" >&2
      exit 1
    fi
    echo "Made the Wine prefix $dir with $(wine --version 2>/dev/null) in $(( $(date +%s) - started )) s ($(du -sh "$dir" | cut -f1))"
    ;;
  *)
    echo "usage: wine-prefix.sh make|remove DIR" >&2
    exit 2
    ;;
esac

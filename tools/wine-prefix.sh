#!/usr/bin/env bash
# The Wine prefix of a test run: `make DIR` creates DIR/prefix with `wineboot -i` (once per CTest
# run, the tests copy it), `remove DIR` stops its server and deletes DIR. DIR is made by the user
# who runs the tests, since Wine makes a prefix only in a folder of its user. Without Wine, `make`
# writes why into DIR/why and succeeds, and the tests that need a prefix skip with that text.
set -uo pipefail
action="${1:-}" dir="${2:-}"
[ -n "$dir" ] || { echo "usage: wine-prefix.sh make|remove DIR" >&2; exit 2; }
export WINEPREFIX="$dir/prefix" DISPLAY= WAYLAND_DISPLAY= WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

stop() {
  if command -v wineserver >/dev/null && [ -d "$WINEPREFIX" ] && [ -O "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
  fi
}
clear() {
  # Debian's Wine leaves the empty server folder that the prefix's file "wineserver" names.
  if [ -f "$WINEPREFIX/wineserver" ]; then
    name="$(head -c 64 "$WINEPREFIX/wineserver" | tr -d '\n\0')"
    case "$name" in
      wine-??????)
        server="server-$(stat -c '%d %i' "$WINEPREFIX" | { read -r d i; printf '%x-%x' "$d" "$i"; })"
        for folder in "${TMPDIR:-/tmp}/$name" "/tmp/$name"; do
          rm -rf -- "${folder:?}/$server" 2>/dev/null
          rmdir -- "$folder" 2>/dev/null
        done
        ;;
    esac
  fi
  rm -rf -- "$dir" 2>/dev/null
  if [ -e "$dir" ]; then
    echo "cannot remove $dir (made by another user?); remove it and run the tests again" >&2
    exit 1
  fi
}

case "$action" in
  remove)
    stop
    clear
    ;;
  make)
    stop
    clear
    mkdir -p -- "$dir"
    for tool in wine wineboot wineserver; do
      if ! command -v "$tool" >/dev/null; then
        echo "Wine is not installed ($tool is missing; as root, tools/test.sh installs Debian's wine and wine64)" | tee "$dir/why"
        exit 0
      fi
    done
    started=$(date +%s)
    # Wine's first start sets up the prefix; without a display it shows nothing.
    if ! wineboot -i >"$dir/wineboot.log" 2>&1 || ! wineserver -w; then
      echo "wineboot -i failed; its output:" >&2
      cat "$dir/wineboot.log" >&2
      echo "wineboot -i failed (see $dir/wineboot.log)" >"$dir/why"
      exit 1
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wineboot -i made no system.reg in $WINEPREFIX" | tee "$dir/why" >&2
      exit 1
    fi
    echo "Made the Wine prefix $WINEPREFIX with $(wine --version 2>/dev/null) in $(( $(date +%s) - started )) s ($(du -sh "$WINEPREFIX" | cut -f1))"
    ;;
  *)
    echo "usage: wine-prefix.sh make|remove DIR" >&2
    exit 2
    ;;
esac

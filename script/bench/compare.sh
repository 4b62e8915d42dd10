#!/usr/bin/env bash
# Runs the benchmark scripts through vbsrun and, where installed, Wine's VBScript (cscript) and
# Lua 5.4, and prints the time of each (whole process, best of --runs, the start-up time of an empty
# script subtracted) with the ratios Wine/ours and ours/Lua.
#
#   script/bench/compare.sh [--vbsrun PATH] [--runs N] [--no-wine] [--no-lua] [NAME...]
#
# PATH defaults to build-release/bin/vbsrun, then build/bin/vbsrun. NAMEs pick scripts
# (int_loop strings fib bubble text dictionary regexp); the default is all of them.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
vbsrun=""
runs=3
use_wine=1
use_lua=1
names=()
while [ $# -gt 0 ]; do
  case "$1" in
    --vbsrun) vbsrun=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --no-wine) use_wine=0; shift ;;
    --no-lua) use_lua=0; shift ;;
    -h|--help) sed -n '2,9p' "$0"; exit 0 ;;
    -*) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
[ ${#names[@]} -gt 0 ] || names=(int_loop strings fib bubble text dictionary regexp)
if [ -z "$vbsrun" ]; then
  for c in "$root/build-release/bin/vbsrun" "$root/build/bin/vbsrun"; do
    if [ -x "$c" ]; then vbsrun=$c; break; fi
  done
fi
[ -n "$vbsrun" ] && [ -x "$vbsrun" ] || { echo "compare.sh: vbsrun not found; build it or pass --vbsrun" >&2; exit 2; }
lua=$(command -v lua5.4 || true)
[ -n "$lua" ] || use_lua=0
command -v wine >/dev/null || use_wine=0

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if [ $use_wine = 1 ]; then
  # A prefix of our own, without a display, Mono or Gecko; the scripts are copied to drive C.
  export WINEPREFIX="$tmp/prefix" DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
  if ! wineboot -i >/dev/null 2>&1; then
    echo "compare.sh: wineboot failed; running without Wine" >&2
    use_wine=0
  else
    wineserver -w || true
    mkdir -p "$WINEPREFIX/drive_c/bench"
    cp "$here"/*.vbs "$WINEPREFIX/drive_c/bench/"
  fi
fi

now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1000000 }'; }

# best_of CMD...: the shortest wall time in ms of $runs runs; the output of the last run goes to
# $tmp/out.
best_of() {
  local best="" t0 t1 d
  for _ in $(seq "$runs"); do
    t0=$(now_ms)
    "$@" >"$tmp/out" 2>&1 || { echo "compare.sh: failed: $*" >&2; cat "$tmp/out" >&2; }
    t1=$(now_ms)
    d=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')
    if [ -z "$best" ] || awk -v a="$d" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$d; fi
  done
  echo "$best"
}

run_ours() { best_of "$vbsrun" "$here/$1.vbs"; }
run_wine() { (cd "$WINEPREFIX/drive_c/bench" && best_of wine cscript //nologo "$1.vbs"); }
run_lua() { best_of "$lua" "$here/$1.lua"; }

sub() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0.1) d = 0.1; printf "%.1f", d }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

base_ours=$(run_ours empty)
line="start-up ms: ours $base_ours"
if [ $use_wine = 1 ]; then base_wine=$(run_wine empty); line+=", Wine $base_wine"; fi
if [ $use_lua = 1 ]; then base_lua=$(run_lua empty); line+=", Lua $base_lua"; fi
echo "$line (subtracted below; best of $runs runs; $vbsrun)"

printf '%-12s %10s' script ours_ms
[ $use_wine = 1 ] && printf ' %10s %10s' wine_ms wine/ours
[ $use_lua = 1 ] && printf ' %10s %10s' lua_ms ours/lua
printf '\n'
for n in "${names[@]}"; do
  [ -f "$here/$n.vbs" ] || { echo "compare.sh: no script $n" >&2; exit 2; }
  ours=$(sub "$(run_ours "$n")" "$base_ours")
  ours_out=$(tr -d '\r' <"$tmp/out")
  printf '%-12s %10s' "$n" "$ours"
  if [ $use_wine = 1 ]; then
    wine_t=$(sub "$(run_wine "$n")" "$base_wine")
    [ "$(tr -d '\r' <"$tmp/out")" = "$ours_out" ] || echo "compare.sh: $n: Wine printed '$(tr -d '\r' <"$tmp/out")', ours '$ours_out'" >&2
    printf ' %10s %10s' "$wine_t" "$(ratio "$wine_t" "$ours")"
  fi
  if [ $use_lua = 1 ]; then
    lua_t=$(sub "$(run_lua "$n")" "$base_lua")
    [ "$(cat "$tmp/out")" = "$ours_out" ] || echo "compare.sh: $n: Lua printed '$(cat "$tmp/out")', ours '$ours_out'" >&2
    printf ' %10s %10s' "$lua_t" "$(ratio "$ours" "$lua_t")"
  fi
  printf '\n'
done
if [ $use_wine = 1 ]; then wineserver -k || true; fi

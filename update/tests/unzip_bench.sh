#!/usr/bin/env bash
# Extraction benchmark: a deflated archive of about 50 MB, made at run time, extracted by our
# reader (unzip_bench) and by Info-ZIP's unzip; prints the best of three runs of each and the ratio.
#   update/tests/unzip_bench.sh <build dir>
set -euo pipefail
build="${1:-build}"
bench="$build/bin/unzip_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$work/src" <<'PY'
import os, random, sys
root = sys.argv[1]
rnd = random.Random(50)
words = ["".join(rnd.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rnd.randint(2, 10))) for _ in range(20000)]
os.makedirs(root)
for i in range(22):
    with open(os.path.join(root, f"file{i:02}.txt"), "w") as f:
        f.write(" ".join(rnd.choices(words, k=500000)))
    with open(os.path.join(root, f"data{i:02}.bin"), "wb") as f:
        f.write(rnd.randbytes(400000))
PY
(cd "$work/src" && zip -q -6 -r "$work/big.zip" .)
rm -rf "$work/src"
echo "archive: $(du -m "$work/big.zip" | cut -f1) MB, $(unzip -Z1 "$work/big.zip" | wc -l) members"

ours=$("$bench" "$work/big.zip" 3 | sed -E 's/.*: ([0-9.]+) s/\1/')
best=""
for _ in 1 2 3; do
  rm -rf "$work/out"
  start=$(date +%s.%N)
  unzip -qo "$work/big.zip" -d "$work/out"
  t=$(echo "$(date +%s.%N) - $start" | bc -l)
  if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
done
printf 'tnp reader: %.3f s   Info-ZIP unzip: %.3f s   ratio: %.2f\n' "$ours" "$best" "$(echo "$ours / $best" | bc -l)"

#!/usr/bin/env bash
# The local scan against its peers, whole processes timed by hyperfine in one run:
#
#  warm  a check of 20,000 listed files that are all cached and unchanged (scan_bench warm: load
#        the hash cache, check every path, stat every file, look it up) against
#        `find DIR -type f -printf '%s %T@\n'` over the same tree.        Goal: <= 2 x find's time.
#  cold  a check of 2 GiB of listed files with an empty cache (every file read and hashed) against
#        hashing the same files and nothing else. Files are in the page cache.
#                                                                          Goal: <= 1.1 x hashing.
#
#   bench/scan_bench.sh [build folder with scan_bench] [runs]
#
# Everything the script creates is removed at the end.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
runs=${2:-10}
scan=$build/bin/scan_bench
[[ -x $scan ]] || { echo "build scan_bench first (-DZENTHOR_BUILD_BENCH=ON)" >&2; exit 2; }
for tool in hyperfine find python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zenthor-scan-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "== making the trees"
# Warm: 10,000 small archives in the mod folder and 100 maps of 100 files each.
python3 - "$work/warm" <<'PY'
import os, sys
base = sys.argv[1]
lines = []
def add(rel, size):
    path = os.path.join(base, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(size))
    lines.append(f"{rel} {size}")
for i in range(10000):
    add(f"mods/zenthor/z_part{i:05d}.iwd", 512 + i % 1024)
for m in range(100):
    for i in range(100):
        add(f"usermaps/mp_map{m:03d}/file{i:03d}.ff", 256 + i)
open(base + ".list", "w").write("\n".join(lines) + "\n")
PY
# Cold: 2 GiB in 64 archives of 32 MiB.
mkdir -p "$work/cold/mods/zenthor"
for i in $(seq -w 1 64); do
  head -c $((32 << 20)) /dev/urandom > "$work/cold/mods/zenthor/z_big$i.iwd"
  echo "mods/zenthor/z_big$i.iwd $((32 << 20))"
done > "$work/cold.list"

"$scan" prepare "$work/warm.list" "$work/warm" "$work/warm-cache.json"
"$scan" prepare "$work/cold.list" "$work/cold" "$work/cold-cache.json"
cat "$work"/cold/mods/zenthor/* > /dev/null  # into the page cache

echo "== warm check of 20,000 files"
hyperfine --warmup 3 --runs "$runs" --export-json "$work/warm.json" --output=null \
  -n find "find $work/warm -type f -printf '%s %T@\n'" \
  -n scan "$scan warm $work/warm.list.full $work/warm $work/warm-cache.json"

echo "== where a warm check's time goes (one run)"
"$scan" warm "$work/warm.list.full" "$work/warm" "$work/warm-cache.json"

echo "== cold check of 2 GiB"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/cold.json" --output=null \
  -n hash "$scan hash $work/cold.list.full $work/cold" \
  -n scan "$scan cold $work/cold.list.full $work/cold"

python3 - "$work/warm.json" "$work/cold.json" <<'PY'
import json, sys
def load(path):
    return {r["command"]: r for r in json.load(open(path))["results"]}
warm_runs, cold_runs = load(sys.argv[1]), load(sys.argv[2])
warm = {k: r["mean"] for k, r in warm_runs.items()}
cold = {k: r["mean"] for k, r in cold_runs.items()}
cpu = lambda r: r["user"] + r["system"]
print(f"warm: scan {warm['scan'] * 1000:.1f} ms, find {warm['find'] * 1000:.1f} ms, "
      f"ratio {warm['scan'] / warm['find']:.2f} (goal <= 2)")
print(f"cold: scan {cold['scan'] * 1000:.0f} ms, hashing alone {cold['hash'] * 1000:.0f} ms, "
      f"ratio {cold['scan'] / cold['hash']:.3f} (goal <= 1.1)")
# CPU time (user + system) is steadier than wall time on a busy machine.
print(f"cpu-time ratios: warm {cpu(warm_runs['scan']) / cpu(warm_runs['find']):.2f}, "
      f"cold {cpu(cold_runs['scan']) / cpu(cold_runs['hash']):.3f}")
PY

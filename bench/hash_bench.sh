#!/usr/bin/env bash
# Whole-process comparison of file_sha256 with `openssl dgst -sha256` on one 1 GiB file that is
# already in the page cache, so both measure hashing and reading, not the disk.
#
#   bench/hash_bench.sh [build folder with hash_bench] [runs]
#
# Goal: our speed >= 0.95 x openssl's (time ratio openssl / ours >= 0.95).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
runs=${2:-10}
hash=$build/bin/hash_bench
[[ -x $hash ]] || { echo "build hash_bench first (-DZENTHOR_BUILD_BENCH=ON)" >&2; exit 2; }
for tool in hyperfine openssl python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zenthor-hash-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

file=$work/big.iwd
head -c $((1 << 30)) /dev/urandom > "$file"
cat "$file" > /dev/null  # into the page cache

ours=$("$hash" --file "$file" | cut -d' ' -f1)
theirs=$(openssl dgst -sha256 -r "$file" | cut -d' ' -f1)
[[ $ours == "$theirs" ]] || { echo "digests differ: $ours vs $theirs" >&2; exit 1; }

hyperfine --warmup 2 --runs "$runs" --export-json "$work/result.json" \
  -n openssl "openssl dgst -sha256 $file" \
  -n file_sha256 "$hash --file $file"

python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours, theirs = results["file_sha256"]["mean"], results["openssl"]["mean"]
gib = 1.0
print(f"file_sha256 {gib / ours:.2f} GiB/s, openssl {gib / theirs:.2f} GiB/s")
print(f"speed ratio file_sha256 / openssl = {theirs / ours:.3f} (goal >= 0.95)")
# CPU time (user + system) is steadier than wall time on a busy machine.
cpu = lambda r: r["user"] + r["system"]
print(f"cpu-time ratio openssl / file_sha256 = "
      f"{cpu(results['openssl']) / cpu(results['file_sha256']):.3f}")
PY

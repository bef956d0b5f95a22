#!/usr/bin/env bash
# A warm `zenthor check` of 20,000 listed files (10,000 mod archives + 100 maps of 100 files),
# all present, unchanged and already in the hash cache, against a `find` stat walk over the same
# folder, whole processes in one hyperfine run (goal: at most 1.5 times find).
# Usage: ZENTHOR=build/bench/bin/zenthor bench/cli_check.sh [runs]
# With ZENTHOR_BEFORE=path/to/older/zenthor the older build runs in the same hyperfine run too,
# and the two are then compared in ROUNDS (default 6) alternating rounds of runs/ROUNDS runs each,
# their times pooled into medians (this machine's load changes from minute to minute; only
# side-by-side, interleaved numbers compare).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/cli_common.sh
runs=${1:-30}

# The game folder holds the files where the check looks for them; the list is built over it.
game=$work/game
echo "bench: making 20,000 files"
python3 - "$game" <<'PY'
import os, sys
base = sys.argv[1]
def add(rel, size):
    path = os.path.join(base, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(os.urandom(size))
for i in range(10000):
    add(f"mods/zenthor/z_part{i:05d}.iwd", 512 + i % 1024)
for m in range(100):
    add(f"usermaps/mp_map{m:03d}/mp_map{m:03d}.ff", 300)
    for i in range(99):
        add(f"usermaps/mp_map{m:03d}/file{i:03d}.ff", 256 + i)
os.makedirs(os.path.join(base, "main"))
open(os.path.join(base, "iw3mp.exe"), "wb").close()
PY

list=$work/manifest.json
"$zenthor" build-manifest "$game" --name Bench --server 127.0.0.1:28960 \
  --mirror http://127.0.0.1:28980 --maps mp_map000,mp_map001 --output "$list" >/dev/null
echo "bench: list of $(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["files"]))' "$list") files, $(stat -c %s "$list") bytes"

check="$zenthor check --game-dir $game --manifest-url $list"
# The first check reads every file and fills the hash cache and the saved copy of the list.
$check >/dev/null
$check | head -5

before=()
if [[ -n ${ZENTHOR_BEFORE:-} ]]; then
  before_check="$(realpath "$ZENTHOR_BEFORE") check --game-dir $game --manifest-url $list"
  $before_check >/dev/null
  before=(-n "zenthor check (warm, before)" "$before_check")
fi
hyperfine --warmup 3 --runs "$runs" -N --export-json "$work/warm.json" --output=null \
  -n "zenthor check (warm)" "$check" \
  -n "find stat walk" "find $game -type f -printf '%s %T@\n'" \
  "${before[@]}"
ratio "$work/warm.json"
python3 - "$work/warm.json" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
find = r[1]
for run in [r[0]] + r[2:]:
    cpu = (run["user"] + run["system"]) / (find["user"] + find["system"])
    print(f"  {run['command']}: median {run['median'] / find['median']:.2f}x find "
          f"(goal <= 1.5x), CPU time {cpu:.2f}x find's")
PY

# The older build against this one, in alternating rounds.
if [[ -n ${ZENTHOR_BEFORE:-} ]]; then
  rounds=${ROUNDS:-6}
  per_round=$(((runs + rounds - 1) / rounds))
  for ((round = 0; round < rounds; round++)); do
    pair=(-n "zenthor check (warm)" "$check" -n "zenthor check (warm, before)" "$before_check")
    ((round % 2 == 1)) && pair=("${pair[@]:3:3}" "${pair[@]:0:3}")
    hyperfine --warmup 1 --runs "$per_round" -N --export-json "$work/round$round.json" \
      --output=null --style=none "${pair[@]}" >/dev/null
  done
  python3 - "$work"/round*.json <<'PY'
import json, statistics, sys
times, cpu = {}, {}
for path in sys.argv[1:]:
    for r in json.load(open(path))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
        cpu.setdefault(r["command"], []).extend([r["user"] + r["system"]] * len(r["times"]))
now, before = "zenthor check (warm)", "zenthor check (warm, before)"
for name in (now, before):
    print(f"  {name}: median {statistics.median(times[name]) * 1000:.1f} ms, "
          f"CPU {statistics.mean(cpu[name]) * 1000:.1f} ms ({len(times[name])} runs)")
print(f"  now / before: median {statistics.median(times[now]) / statistics.median(times[before]):.3f}, "
      f"CPU {statistics.mean(cpu[now]) / statistics.mean(cpu[before]):.3f}")
PY
fi

# What a check costs beyond starting the program.
hyperfine --warmup 3 --runs "$runs" -N --export-json "$work/start.json" --output=null \
  -n "zenthor check (warm)" "$check" \
  -n "zenthor --version" "$zenthor --version"
ratio "$work/start.json"

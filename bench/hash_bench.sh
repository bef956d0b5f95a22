#!/usr/bin/env bash
# Hashing against `openssl dgst -sha256`, whole processes, over files already in the page cache
# (so both measure hashing and reading, not the disk):
#
#   one     a cold `zenthor check` of one listed 1 GiB file        goal: <= 1.0 x openssl dgst
#   many    a cold `zenthor check` of 8 listed files of 128 MiB    goal: <= 0.6 x openssl dgst of
#                                                                  the 8 files one after another
#   verify  hash_bench --open on the 1 GiB file: the download's verification of a finished file
#           (through its open handle), and hash_bench --file, file_sha256 by the file's name
#
# "Cold": the hash cache is removed before every check, so every listed file is read and hashed.
# The machine is shared, so the commands of a section run in rounds, each round in a new random
# order, and the medians of the rounds are compared: wall time, and CPU time (user + system).
#
#   ZENTHOR=build/bench/bin/zenthor bench/hash_bench.sh [rounds]
#
# ZENTHOR_BEFORE=path/to/older/zenthor adds an older build to the same rounds; HASH_BENCH (default
# beside ZENTHOR) and HASH_BENCH_BEFORE do the same for the verification.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/cli_common.sh
rounds=${1:-15}
hash_bench=$(realpath "${HASH_BENCH:-$(dirname "$zenthor")/hash_bench}")
for tool in openssl python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

# game_with FOLDER MIB COUNT: a game folder whose mod folder holds COUNT archives of MIB MiB,
# and its file list beside it.
game_with() {
  local game=$1 mib=$2 count=$3
  mkdir -p "$game/main" "$game/mods/zenthor"
  : >"$game/iw3mp.exe"
  for i in $(seq -w 1 "$count"); do make_file "$game/mods/zenthor/z_big$i.iwd" "$mib"; done
  "$zenthor" build-manifest "$game" --name Bench --server 127.0.0.1:28960 \
    --mirror http://127.0.0.1:1 --output "$game.json" >/dev/null
  cat "$game"/mods/zenthor/* >/dev/null  # into the page cache
}
echo "bench: making 1 x 1 GiB and 8 x 128 MiB of random files"
game_with "$work/one" 1024 1
game_with "$work/many" 128 8

# The check must hash what it is given; a digest that differs from openssl's fails the bench.
for game in one many; do
  rm -f "$hash_cache"
  "$zenthor" check --game-dir "$work/$game" --manifest-url "$work/$game.json" | grep -q \
    "are up to date" || { echo "bench: the $game check did not find its files up to date" >&2; exit 1; }
done
file=$work/one/mods/zenthor/z_big1.iwd
[[ $("$hash_bench" --open "$file" | cut -d' ' -f1) == $(openssl dgst -sha256 -r "$file" | cut -d' ' -f1) ]] ||
  { echo "bench: hash_bench and openssl disagree" >&2; exit 1; }

# rounds NAME REFERENCE -- LABEL=COMMAND ...: runs every command once per round, in a new
# random order each round, the hash cache removed before each; prints the medians and each
# command's ratio to REFERENCE.
rounds() {
  python3 - "$rounds" "$hash_cache" "$@" <<'PY'
import os, random, shlex, statistics, subprocess, sys, time
rounds, cache, title, reference = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
commands = dict(arg.split("=", 1) for arg in sys.argv[6:])
samples = {label: [] for label in commands}
for _ in range(rounds):
    order = list(commands)
    random.shuffle(order)
    for label in order:
        if os.path.exists(cache):
            os.remove(cache)
        start = time.perf_counter()
        child = subprocess.Popen(shlex.split(commands[label]), stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        if status != 0:
            sys.exit(f"bench: {label} failed ({status})")
        samples[label].append((wall, usage.ru_utime, usage.ru_stime))
print(f"== {title}: medians of {rounds} interleaved rounds")
median = lambda label, pick: statistics.median(pick(s) for s in samples[label])
ref_wall = median(reference, lambda s: s[0])
ref_cpu = median(reference, lambda s: s[1] + s[2])
for label in commands:
    wall, user = median(label, lambda s: s[0]), median(label, lambda s: s[1])
    system, cpu = median(label, lambda s: s[2]), median(label, lambda s: s[1] + s[2])
    print(f"  {label:28} wall {wall:6.3f} s  user {user:6.3f} s  system {system:6.3f} s"
          f"   wall {wall / ref_wall:5.2f} x, CPU {cpu / ref_cpu:5.2f} x {reference}")
PY
}

# check_commands GAME: the checks of one game folder, this build's and the older one's.
check_commands() {
  echo "zenthor check=$zenthor check --game-dir $work/$1 --manifest-url $work/$1.json"
  if [[ -n ${ZENTHOR_BEFORE:-} ]]; then
    echo "zenthor check (before)=$(realpath "$ZENTHOR_BEFORE") check --game-dir $work/$1 --manifest-url $work/$1.json"
  fi
}

mapfile -t one < <(check_commands one)
rounds "one file of 1 GiB (goal <= 1.0 x openssl)" openssl -- \
  "openssl=openssl dgst -sha256 $file" "${one[@]}"

mapfile -t many < <(check_commands many)
rounds "8 files of 128 MiB (goal <= 0.6 x openssl one after another)" openssl -- \
  "openssl=openssl dgst -sha256 $(echo "$work"/many/mods/zenthor/*.iwd)" "${many[@]}"

verify=("hash_bench --open=$hash_bench --open $file" "hash_bench --file=$hash_bench --file $file")
if [[ -n ${HASH_BENCH_BEFORE:-} ]]; then
  old=$(realpath "$HASH_BENCH_BEFORE")
  verify+=("hash_bench --open (before)=$old --open $file" "hash_bench --file (before)=$old --file $file")
fi
rounds "the download's verification and file_sha256 on 1 GiB" openssl -- \
  "openssl=openssl dgst -sha256 $file" "${verify[@]}"

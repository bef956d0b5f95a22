#!/usr/bin/env bash
# build-manifest over a 2 GiB server folder, against the peers that bound it:
#   1. the first build (empty hash cache) against `openssl dgst -sha256` over the same files
#      (goal: at most 1.1 times);
#   2. a second build over the unchanged folder against a `find` stat walk (goal: at most 2 times).
# Usage: ZENTHOR=build/bench/bin/zenthor bench/cli_build_manifest.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/cli_common.sh

server=$work/server
echo "bench: making a 2 GiB server folder"
for i in $(seq -w 1 12); do make_file "$server/mods/zenthor/z_pack_$i.iwd" 128; done
for map in mp_alpha mp_bravo mp_charlie mp_delta; do
  make_file "$server/usermaps/$map/$map.ff" 120
  make_file "$server/usermaps/$map/${map}_load.ff" 8
done
mapfile -t files < <(find "$server" -type f | sort)
printf -v file_args '%q ' "${files[@]}"

build="$zenthor build-manifest $server --name Bench --server 127.0.0.1:28960 \
  --mirror http://127.0.0.1:28980 --maps mp_alpha,mp_bravo --output $work/manifest.json"

echo "bench: first build (every file hashed) vs openssl dgst -sha256"
hyperfine --warmup 1 --runs 5 --export-json "$work/cold.json" \
  --prepare "rm -f $hash_cache" \
  -n "build-manifest (empty cache)" "$build" \
  -n "openssl dgst -sha256" "openssl dgst -sha256 $file_args"
ratio "$work/cold.json"

echo "bench: second build (unchanged folder) vs a find stat walk"
$build >/dev/null
hyperfine --warmup 3 --runs 30 -N --export-json "$work/warm.json" \
  -n "build-manifest (unchanged folder)" "$build" \
  -n "find stat walk" "find $server -type f -printf '%s %T@ %p\n'"
ratio "$work/warm.json"

# What the second build costs beyond starting the program (loading its shared libraries).
echo "bench: second build vs the program's start alone"
hyperfine --warmup 3 --runs 30 -N --export-json "$work/start.json" \
  -n "build-manifest (unchanged folder)" "$build" \
  -n "zenthor --version" "$zenthor --version"
ratio "$work/start.json"

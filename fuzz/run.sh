#!/bin/sh
# Runs every fuzz target against its seed corpus, side by side (as many at once as there are
# cores), for a bounded time: 25 s each by default (FUZZ_SECONDS), so that CI stays short.
# Usage: fuzz/run.sh <build dir>          (a build folder of the `fuzz` preset; configured here
#                                          with clang 16 when it is not configured yet)
#        fuzz/run.sh --long <build dir>   the maintainer's nightly: each target for 10 million
#                                          executions or 30 minutes, whichever comes first
# Fails when a target finds a crash, a leak or undefined behaviour; prints the runs and seconds
# per target.
set -eu

limits=""
if [ "${1:-}" = "--long" ]; then
  shift
  limits="-runs=10000000 -max_total_time=1800"
fi
build_dir=${1:?usage: fuzz/run.sh [--long] <build dir>}
seconds=${FUZZ_SECONDS:-25}
[ -n "$limits" ] || limits="-max_total_time=$seconds"
here=$(cd "$(dirname "$0")" && pwd)
targets="manifest_fuzz address_fuzz hash_cache_fuzz p256_key_fuzz status_reply_fuzz
  byte_ranges_fuzz list_signature_fuzz settings_fuzz"

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$here/.." -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DZENTHOR_BUILD_FUZZ=ON -DZENTHOR_BUILD_TESTS=OFF
fi
cmake --build "$build_dir" --target $targets

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fuzz TARGET: one target's bounded run; its result lands in $work/TARGET.status.
fuzz() {
  target=$1
  # New inputs go to a scratch folder; the committed seeds stay as they are.
  mkdir -p "$work/$target"
  started=$(date +%s)
  # shellcheck disable=SC2086 # the limits are separate options
  if "$build_dir/bin/$target" "$work/$target" "$here/corpus/$target" \
      $limits -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$work/$target-" -print_final_stats=1 >"$work/$target.log" 2>&1; then
    echo 0 >"$work/$target.status"
  else
    echo 1 >"$work/$target.status"
  fi
  echo $(($(date +%s) - started)) >"$work/$target.seconds"
}

# Each target is one process on one core: as many run side by side as there are cores, each for
# its full time.
cores=$(nproc)
running=0
for target in $targets; do
  fuzz "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$cores" ]; then
    wait
    running=0
  fi
done
wait

status=0
for target in $targets; do
  if [ "$(cat "$work/$target.status")" = 0 ]; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target.log" | grep -o '[0-9]*$')
    echo "$target: ${runs:-?} runs in $(cat "$work/$target.seconds") s, no crash"
  else
    status=1
    echo "$target: FAILED"
    tail -n 60 "$work/$target.log"
    for artifact in "$work/$target"-crash-* "$work/$target"-leak-* "$work/$target"-timeout-* \
        "$work/$target"-oom-*; do
      [ -e "$artifact" ] && echo "reproducer: $(basename "$artifact") ($(wc -c <"$artifact") bytes)" \
        && od -c "$artifact" | head -n 20
    done
  fi
done
exit $status

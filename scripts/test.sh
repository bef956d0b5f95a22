#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: the plain suite, the suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, the suite under ThreadSanitizer, and the fuzzers
# for a bounded time. Stops at the first failing stage.
#
#   bash scripts/test.sh            all stages
#   bash scripts/test.sh debug asan only the named stages (debug, asan, tsan, fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
((${#stages[@]})) || stages=(debug asan tsan fuzz)

bash scripts/setup.sh

jobs=$(nproc)
started=$SECONDS

run_suite() {
  local preset=$1
  echo "== $preset: build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset: test"
  ctest --preset "$preset" -j "$jobs"
}

for stage in "${stages[@]}"; do
  stage_start=$SECONDS
  case "$stage" in
    debug) run_suite debug ;;
    asan)
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_suite asan ;;
    tsan)
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tests/tsan.supp" \
        run_suite tsan ;;
    fuzz)
      if [[ -f fuzz/run.sh ]]; then
        echo "== fuzz: build and run"
        cmake --preset fuzz >/dev/null
        bash fuzz/run.sh build/fuzz
      fi
      ;;
    *) echo "test: unknown stage $stage (debug, asan, tsan, fuzz)" >&2; exit 2 ;;
  esac
  echo "== $stage: done in $((SECONDS - stage_start)) s"
done
echo "== all stages passed in $((SECONDS - started)) s"

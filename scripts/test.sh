#!/usr/bin/env bash
# Sets up the machine, then checks the formatting, builds and runs every test under
# AddressSanitizer + UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer, the
# fuzzers for a bounded time, and the Windows build's tests under Wine. Builds treat warnings as
# errors. Stops at the first failing stage.
#
#   bash scripts/test.sh             all stages
#   bash scripts/test.sh asan tsan   only the named stages (format, debug, asan, tsan, fuzz,
#                                    windows); debug runs the whole suite without sanitizers,
#                                    windows cross-builds everything for Windows with MinGW-w64
#                                    and runs its tests, the window included, under Wine
set -euo pipefail
cd "$(dirname "$0")/.."

stages=("$@")
((${#stages[@]})) || stages=(format asan tsan fuzz windows)

started=$SECONDS
bash scripts/setup.sh
echo "== setup: done in $((SECONDS - started)) s"

jobs=$(nproc)

# The test executables with threads of their own (jobs, workers, pollers, test servers): the
# ones ThreadSanitizer has something to say about.
threaded=(foundation_tests sync_tests download_tests manifest_tests status_tests workflow_tests maintenance_tests
  app_tests)

# run_suite PRESET [TEST EXECUTABLE...]: builds and runs the named executables, else everything.
run_suite() {
  local preset=$1
  shift
  echo "== $preset: build"
  cmake --preset "$preset" -DZENTHOR_WERROR=ON >/dev/null
  if (($#)); then
    cmake --build --preset "$preset" -j "$jobs" --target "$@"
    echo "== $preset: test"
    local labels
    labels=$(IFS='|'; echo "^($*)\$")
    ctest --preset "$preset" -j "$jobs" -L "$labels"
  else
    cmake --build --preset "$preset" -j "$jobs"
    echo "== $preset: test"
    ctest --preset "$preset" -j "$jobs"
  fi
}

for stage in "${stages[@]}"; do
  stage_start=$SECONDS
  case "$stage" in
    format) bash scripts/format.sh --check ;;
    debug) run_suite debug ;;
    asan)
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 run_suite asan ;;
    tsan)
      TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$(pwd)/tests/tsan.supp" \
        run_suite tsan "${threaded[@]}" ;;
    fuzz)
      echo "== fuzz: build and run"
      cmake --preset fuzz -DZENTHOR_WERROR=ON >/dev/null
      bash fuzz/run.sh build/fuzz
      ;;
    windows)
      bash scripts/setup.sh --windows
      run_suite windows
      ;;
    *) echo "test: unknown stage $stage (format, debug, asan, tsan, fuzz, windows)" >&2; exit 2 ;;
  esac
  echo "== $stage: done in $((SECONDS - stage_start)) s"
done
echo "== all stages passed in $((SECONDS - started)) s"

#!/usr/bin/env bash
# Whole-process figures for the GUI launcher on a private Xvfb display with a throwaway HOME:
#   - time from process start to the first presented frame
#   - CPU used by the idle launcher over 10 seconds (goal: under 1 % of one core)
#
#   bash bench/idle_cpu.sh [path/to/zenthor-launcher]   (default: the release build)
set -euo pipefail
cd "$(dirname "$0")/.."

launcher=${1:-build/release/bin/zenthor-launcher}
if [[ $# -eq 0 ]]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target zenthor-launcher >/dev/null
fi
[[ -x $launcher ]] || { echo "no launcher at $launcher" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
launcher_pid=""
cleanup() {
  # A killed process waits with a failing status: never let that end the clean-up early.
  [[ -n $launcher_pid ]] && kill "$launcher_pid" 2>/dev/null && { wait "$launcher_pid" 2>/dev/null || true; }
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && { wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and tells us its number.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 200); do [[ -s $work/display ]] && break; sleep 0.05; done
display=":$(head -n1 "$work/display")"

mkdir -p "$work/home"
ticks_per_second=$(getconf CLK_TCK)

# CPU time of every thread of the process so far, in nanoseconds (live threads' schedstat) and in
# clock ticks (utime + stime of /proc/PID/stat, which also counts threads that have ended).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print s + 0}'; }
cpu_ticks() { awk '{print $14 + $15}' /proc/"$1"/stat; }

start_ns=$(date +%s%N)
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" TMPDIR="$work" DISPLAY="$display" \
  ZENTHOR_REPORT_FIRST_FRAME=1 "$launcher" 2>"$work/stderr" &
launcher_pid=$!

for _ in $(seq 600); do grep -q '^first frame at' "$work/stderr" && break; sleep 0.05; done
first_ns=$(sed -n 's/^first frame at \([0-9]*\) ns.*$/\1/p' "$work/stderr" | head -n1)
[[ -n $first_ns ]] || { echo "the launcher drew no frame" >&2; cat "$work/stderr" >&2; exit 1; }
startup_ms=$(( (first_ns - start_ns) / 1000000 ))
# Processor time of all the launcher's threads by then (older builds do not report it).
startup_cpu=$(sed -n 's/^first frame at .*, CPU \([0-9]*\) ms$/\1/p' "$work/stderr" | head -n1)

sleep 2  # let start-up work settle before measuring the idle state
ns_before=$(cpu_ns "$launcher_pid"); ticks_before=$(cpu_ticks "$launcher_pid")
sleep 10
ns_after=$(cpu_ns "$launcher_pid"); ticks_after=$(cpu_ticks "$launcher_pid")

awk -v ns=$((ns_after - ns_before)) -v ticks=$((ticks_after - ticks_before)) \
    -v hz="$ticks_per_second" -v startup="$startup_ms" -v startup_cpu="${startup_cpu:-?}" 'BEGIN {
  printf "start to first frame: %d ms (CPU %s ms)\n", startup, startup_cpu
  printf "idle CPU over 10 s:   %.3f s (%.2f %% of one core; by ticks %.2f %%)\n",
         ns / 1e9, ns / 1e9 / 10 * 100, ticks / hz / 10 * 100
}'

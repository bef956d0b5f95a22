#!/usr/bin/env bash
# Start to first frame of one or more launcher builds, side by side: every round starts each
# build once, in turn, each on a private Xvfb display with a throwaway HOME. Prints every run
# (wall-clock milliseconds, and the processor time of all the launcher's threads by then where
# the build reports it) and then each build's medians.
#
# Mesa's shader cache (XDG_CACHE_HOME) decides much of the figure: compiling the shaders on the
# software renderer costs about as much as the rest of the start. By default the runs share one
# cache, filled by a start of each build before the rounds (every start after a player's first);
# with -c each run has an empty one (the very first start).
#
#   bash bench/first_frame.sh [-c] [-n ROUNDS] LAUNCHER [LAUNCHER...]   (default 7 rounds)
set -euo pipefail

rounds=7
cold=0
while [[ ${1:-} == -* ]]; do
  case $1 in
    -c) cold=1; shift ;;
    -n) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
[[ $# -ge 1 ]] || { echo "usage: $0 [-c] [-n ROUNDS] LAUNCHER [LAUNCHER...]" >&2; exit 2; }
for launcher in "$@"; do
  [[ -x $launcher ]] || { echo "no launcher at $launcher" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb_pid=""
launcher_pid=""
cleanup() {
  [[ -n $launcher_pid ]] && kill "$launcher_pid" 2>/dev/null && { wait "$launcher_pid" 2>/dev/null || true; }
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && { wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# One start of $1: sets wall_ms to the milliseconds from the process's start to its first frame
# and cpu_ms to the processor time it reported ("-" when it reports none).
wall_ms=""
cpu_ms=""
start_once() {
  local run=$work/run cache=$work/shader-cache
  rm -rf "$run" && mkdir -p "$run/home"
  ((cold)) && cache=$run/home/.cache
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$run/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do [[ -s $run/display ]] && break; sleep 0.05; done
  local display=":$(head -n1 "$run/display")"

  local start_ns first_ns
  start_ns=$(date +%s%N)
  HOME="$run/home" XDG_DATA_HOME="$run/home/.local/share" XDG_CONFIG_HOME="$run/home/.config" \
    XDG_CACHE_HOME="$cache" TMPDIR="$run" DISPLAY="$display" \
    ZENTHOR_REPORT_FIRST_FRAME=1 "$1" 2>"$run/stderr" &
  launcher_pid=$!
  for _ in $(seq 600); do grep -qs '^first frame at' "$run/stderr" && break; sleep 0.02; done
  first_ns=$(sed -n 's/^first frame at \([0-9]*\) ns.*$/\1/p' "$run/stderr" | head -n1)
  cpu_ms=$(sed -n 's/^first frame at .*, CPU \([0-9]*\) ms$/\1/p' "$run/stderr" | head -n1)

  kill "$launcher_pid" 2>/dev/null && { wait "$launcher_pid" 2>/dev/null || true; }
  launcher_pid=""
  kill "$xvfb_pid" 2>/dev/null && { wait "$xvfb_pid" 2>/dev/null || true; }
  xvfb_pid=""
  [[ -n $first_ns ]] || { echo "$1 drew no frame" >&2; cat "$run/stderr" >&2; exit 1; }
  wall_ms=$(( (first_ns - start_ns) / 1000000 ))
  cpu_ms=${cpu_ms:--}
}

median() { sort -n | awk '{v[NR] = $1} END {
  if (NR == 0 || v[1] == "-") print "-"; else print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if ((!cold)); then
  for launcher in "$@"; do start_once "$launcher"; done
fi
declare -A walls cpus
for round in $(seq "$rounds"); do
  line="round $round:"
  for i in $(seq $#); do
    start_once "${!i}"
    walls[$i]+="$wall_ms "
    cpus[$i]+="$cpu_ms "
    line+="  $wall_ms ms (CPU $cpu_ms)"
  done
  echo "$line"
done
for i in $(seq $#); do
  # shellcheck disable=SC2086  # one word per run
  echo "${!i}: median $(printf '%s\n' ${walls[$i]} | median) ms, CPU $(printf '%s\n' ${cpus[$i]} | median) ms;" \
    "runs ${walls[$i]}"
done

#!/usr/bin/env bash
# Idle CPU of the launcher with its Ready screen drawn (goal: under 1 % of one core).
#
# Starts the real launcher under Xvfb in a throwaway profile with a stand-in game folder and a
# local file list (served by `zenthor serve` on a free loopback port), lets the first check
# finish, then reads the process's user + system CPU time from /proc over SECONDS (default 30)
# while nobody touches the window.
#
#   ZENTHOR_BIN=build/release/bin bash bench/screens_idle_cpu.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${ZENTHOR_BIN:-$(pwd)/build/release/bin}
seconds=${1:-30}
for program in zenthor zenthor-launcher; do
  [[ -x "$bin/$program" ]] || { echo "idle-cpu: $bin/$program is missing" >&2; exit 1; }
done

work=$(mktemp -d -t zenthor-idle-XXXXXX)
serve_pid=
cleanup() {
  [[ -n "$serve_pid" ]] && kill -INT "$serve_pid" 2>/dev/null && { wait "$serve_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_CACHE_HOME=$work/home/.cache TMPDIR=$work/tmp
unset WINEPREFIX
mkdir -p "$HOME" "$TMPDIR"

server=$work/server
mkdir -p "$server/mods/zenthor" "$server/usermaps/mp_yard"
head -c 3000000 /dev/urandom >"$server/mods/zenthor/z_core.iwd"
head -c 2000000 /dev/urandom >"$server/usermaps/mp_yard/mp_yard.ff"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$bin/zenthor" build-manifest "$server" --name "VELMORA Zenthor" --server 127.0.0.1:28960 \
  --mirror "http://127.0.0.1:$port" --maps mp_yard --motd "Idle measurement" \
  --link "Discord=https://discord.example.org" >/dev/null
"$bin/zenthor" serve "$server" --port "$port" >"$work/serve.log" 2>&1 &
serve_pid=$!
sleep 1

game=$XDG_DATA_HOME/Steam/steamapps/common/Call\ of\ Duty\ 4
mkdir -p "$game/main" "$game/mods/zenthor"
printf '#!/bin/sh\nexit 0\n' >"$game/iw3mp.exe"
chmod +x "$game/iw3mp.exe"
head -c 1000 /dev/urandom >"$game/mods/zenthor/stray.iwd"
mkdir -p "$XDG_DATA_HOME/ZenthorLauncher"
printf '{"game_dir": "%s", "manifest_url": "http://127.0.0.1:%s/manifest.json"}\n' \
  "$game" "$port" >"$XDG_DATA_HOME/ZenthorLauncher/settings.json"

xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -euo pipefail
  "$1" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  sleep 8  # window up, first check done, Ready drawn
  ticks() { awk "{print \$14 + \$15}" "/proc/$pid/stat"; }
  hz=$(getconf CLK_TCK)
  before=$(ticks)
  sleep "$2"
  after=$(ticks)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$2" \
    "BEGIN { printf \"idle CPU over %d s: %.2f %% of one core (%d ticks)\n\", s, 100 * t / hz / s, t }"
' _ "$bin/zenthor-launcher" "$seconds"

#!/usr/bin/env bash
# The demo: a whole server and player setup on this machine, in a throwaway profile.
#
#   1. builds the launcher and the `zenthor` command line (setup first, when something is missing);
#   2. makes a small demo server folder (generated IWD and FF files, two map folders) and builds
#      its file list with the mirror on the launcher's built-in default address;
#   3. serves it on http://127.0.0.1:28980 with `zenthor serve`;
#   4. makes a stand-in game folder (iw3mp.exe + main/) where the launcher's search finds it, in a
#      temporary HOME with its own XDG folders, so your own settings are never touched;
#   5. starts a real game server (openarena-server, which answers the same status queries as a
#      Call of Duty 4 server) on the demo's game address 127.0.0.1:28960, so the launcher shows
#      it online with its map and ping;
#   6. starts the launcher in that profile. The file host, the game server and a stand-in game
#      still open stop when the launcher closes, and the temporary profile is removed
#      (ZENTHOR_DEMO_KEEP=1 keeps it).
#
# Options:
#   --smoke   no window: runs `zenthor sync --play` and `zenthor check` in the profile instead of
#             the launcher, and fails when the demo does not work end to end (for CI).
#   --no-build  use the binaries in ZENTHOR_BIN (default build/release/bin) as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

smoke=0
build=1
for arg in "$@"; do
  case "$arg" in
    --smoke) smoke=1 ;;
    --no-build) build=0 ;;
    *) echo "demo: unknown option $arg (use --smoke or --no-build)" >&2; exit 2 ;;
  esac
done

bin=${ZENTHOR_BIN:-$repo/build/release/bin}
port=28980

if ((build)); then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target zenthor-launcher zenthor
fi
programs=(zenthor)
((smoke)) || programs+=(zenthor-launcher)
for program in "${programs[@]}"; do
  [[ -x "$bin/$program" ]] || { echo "demo: $bin/$program is missing" >&2; exit 1; }
done

# The throwaway profile. Display access stays with the real user's X authority.
demo=$(mktemp -d -t zenthor-demo-XXXXXX)
export XAUTHORITY=${XAUTHORITY:-$HOME/.Xauthority}
export HOME=$demo/home
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache
export XDG_DOCUMENTS_DIR=$HOME/Documents
export TMPDIR=$demo/tmp
unset WINEPREFIX
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME"

server_pid=
game_server_pid=
game_pid_file=
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill -INT "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  if [[ -n "$game_server_pid" ]]; then
    kill "$game_server_pid" 2>/dev/null || true
    wait "$game_server_pid" 2>/dev/null || true
  fi
  # The stand-in game the launcher started, with its message window, ends with the demo.
  if [[ -n "$game_pid_file" && -s "$game_pid_file" ]]; then
    local game_pid
    game_pid=$(cat "$game_pid_file")
    pkill -P "$game_pid" 2>/dev/null || true
    kill "$game_pid" 2>/dev/null || true
  fi
  if [[ "${ZENTHOR_DEMO_KEEP:-0}" == 1 ]]; then
    echo "demo: the profile stays in $demo"
  else
    rm -rf "$demo"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A generated file of `size` bytes (random, so nothing compresses it away).
make_file() {
  local path=$1 size=$2
  mkdir -p "$(dirname "$path")"
  head -c "$size" /dev/urandom >"$path"
}

echo "demo: making the server folder"
server=$demo/server
make_file "$server/mods/zenthor/z_zenthor_core.iwd" $((48 * 1024 * 1024))
make_file "$server/mods/zenthor/z_zenthor_weapons.iwd" $((24 * 1024 * 1024))
make_file "$server/mods/zenthor/mod.ff" $((6 * 1024 * 1024))
make_file "$server/usermaps/mp_zenthor_yard/mp_zenthor_yard.ff" $((16 * 1024 * 1024))
make_file "$server/usermaps/mp_zenthor_yard/mp_zenthor_yard_load.ff" $((512 * 1024))
make_file "$server/usermaps/mp_zenthor_docks/mp_zenthor_docks.ff" $((12 * 1024 * 1024))
echo "readme for the host, not listed" >"$server/mods/zenthor/readme.txt"

"$bin/zenthor" build-manifest "$server" \
  --name "VELMORA Zenthor (demo)" \
  --server 127.0.0.1:28960 \
  --mirror "http://127.0.0.1:$port" \
  --maps mp_zenthor_yard \
  --motd "Welcome to the demo. This file list and its files come from zenthor serve on this machine."

echo "demo: serving it on http://127.0.0.1:$port"
"$bin/zenthor" serve "$server" --port "$port" >"$demo/serve.log" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  grep -q "^Serving" "$demo/serve.log" 2>/dev/null && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$demo/serve.log" >&2; server_pid=; exit 1; }
  sleep 0.1
done

# A live game server on the address the file list names, stopped with the demo.
if [[ -x /usr/games/openarena-server ]]; then
  echo "demo: starting a game server on 127.0.0.1:28960"
  mkdir -p "$demo/game-server"
  /usr/games/openarena-server +set dedicated 1 +set net_ip 127.0.0.1 +set net_port 28960 \
    +set sv_master1 "" +set sv_master2 "" +set sv_master3 "" \
    +set fs_homepath "$demo/game-server" +set sv_hostname "VELMORA Zenthor (demo)" \
    +map oa_dm1 >"$demo/game-server.log" 2>&1 </dev/null &
  game_server_pid=$!
else
  echo "demo: openarena-server is not installed (scripts/setup.sh installs it); the server shows offline" >&2
fi

# The stand-in game, where the launcher's search looks first on Linux (a Steam library).
game="$XDG_DATA_HOME/Steam/steamapps/common/Call of Duty 4"
mkdir -p "$game/main"
cat >"$game/iw3mp.exe" <<'EOF'
#!/bin/sh
# Stand-in for Call of Duty 4: shows what it was started with, then "quits".
echo "$(date +%s) iw3mp.exe $*" >>"$(dirname "$0")/stand-in-game.log"
echo $$ >"$(dirname "$0")/stand-in-game.pid"  # so that the demo can end it
text="Call of Duty 4 (demo stand-in)

Started with: $*

Press Quit to close the game; the launcher comes back."
if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  xmessage -center -buttons Quit:0 "$text" 2>/dev/null || sleep 8
else
  sleep 8
fi
EOF
chmod +x "$game/iw3mp.exe"
game_pid_file="$game/stand-in-game.pid"
: >"$game/cod4x_021.dll"  # so the launcher sees the CoD4x client the server needs

if ((smoke)); then
  echo "demo: smoke run without a window"
  "$bin/zenthor" sync --play
  "$bin/zenthor" check --json >"$demo/check.json"
  grep -q '"to_download": \[\]' "$demo/check.json"
  grep -q '"up_to_date": 5' "$demo/check.json"
  for _ in $(seq 100); do
    [[ -s "$game/stand-in-game.log" ]] && break
    sleep 0.1
  done
  grep -q "+set fs_game mods/zenthor +connect 127.0.0.1:28960" "$game/stand-in-game.log"
  echo "demo: smoke run passed"
  exit 0
fi

launcher=("$bin/zenthor-launcher")
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  if command -v xvfb-run >/dev/null 2>&1; then
    echo "demo: no display found; running the launcher on a virtual one (nothing to see)" >&2
    launcher=(xvfb-run -a -s "-screen 0 1280x800x24" "$bin/zenthor-launcher")
  else
    echo "demo: no display found (DISPLAY and WAYLAND_DISPLAY are unset)" >&2
    exit 1
  fi
fi

echo "demo: starting the launcher (close its window to end the demo)"
"${launcher[@]}"

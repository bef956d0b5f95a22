#!/usr/bin/env bash
# Remakes the launcher's screenshots under a virtual display (Xvfb), the way a new player sees it:
#
#   docs/screenshot-ready.png        Ready: files to download, strays, message of the day, links,
#                                    the map lists
#   docs/screenshot-downloading.png  Downloading, with the bars moving (a slow local file host)
#   docs/screenshot-failed.png       Failed: the file host cannot be reached and no list was saved
#
# Everything happens in a throwaway profile (HOME and XDG folders in a temporary folder), with a
# stand-in game folder and a file host on 127.0.0.1 that this script starts and stops.
#
# Options:
#   --no-build  use the binaries in ZENTHOR_BIN (default build/release/bin) as they are.
# Needs: xvfb-run, xdotool, ImageMagick's import, python3 (scripts/setup.sh installs the first
# three).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=1
for arg in "$@"; do
  case "$arg" in
    --no-build) build=0 ;;
    *) echo "screenshots: unknown option $arg (use --no-build)" >&2; exit 2 ;;
  esac
done

bin=${ZENTHOR_BIN:-$repo/build/release/bin}
if ((build)); then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target zenthor-launcher zenthor
fi
for program in zenthor zenthor-launcher; do
  [[ -x "$bin/$program" ]] || { echo "screenshots: $bin/$program is missing" >&2; exit 1; }
done
for tool in xvfb-run xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d -t zenthor-shots-XXXXXX)
host_pid=
cleanup() {
  if [[ -n "$host_pid" ]]; then
    kill "$host_pid" 2>/dev/null || true
    wait "$host_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export HOME=$work/home
export XDG_DATA_HOME=$HOME/.local/share
export XDG_CONFIG_HOME=$HOME/.config
export XDG_CACHE_HOME=$HOME/.cache
export XDG_DOCUMENTS_DIR=$HOME/Documents
export TMPDIR=$work/tmp
unset WINEPREFIX
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME"

make_file() {
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/urandom >"$1"
}

# The server's files: the mod, a map rotation and a few other maps.
server=$work/server
make_file "$server/mods/zenthor/z_zenthor_core.iwd" $((64 * 1000 * 1000))
make_file "$server/mods/zenthor/z_zenthor_weapons.iwd" $((36 * 1000 * 1000))
make_file "$server/mods/zenthor/z_zenthor_sounds.iwd" $((18 * 1000 * 1000))
make_file "$server/mods/zenthor/mod.ff" $((7 * 1000 * 1000))
for map in mp_zenthor_yard mp_zenthor_docks mp_zenthor_depot mp_ember_ridge mp_ashfall; do
  make_file "$server/usermaps/$map/$map.ff" $((9 * 1000 * 1000))
  make_file "$server/usermaps/$map/${map}_load.ff" $((300 * 1000))
done

# A slow file host, so that the download screenshot has bars in motion.
python3 "$repo/scripts/slow_file_host.py" "$server" >"$work/host.port" 2>"$work/host.log" &
host_pid=$!
for _ in $(seq 100); do [[ -s "$work/host.port" ]] && break; sleep 0.1; done
port=$(head -n1 "$work/host.port")
[[ -n "$port" ]] || { cat "$work/host.log" >&2; exit 1; }

"$bin/zenthor" build-manifest "$server" \
  --name "VELMORA Zenthor" \
  --server 127.0.0.1:28960 \
  --mirror "http://127.0.0.1:$port" \
  --maps mp_zenthor_yard,mp_zenthor_docks,mp_zenthor_depot \
  --motd "Season 4 is live: new ember maps in the rotation, double XP all weekend. Be kind, no camping in spawn." \
  --link "Discord=https://discord.example.org/velmora" \
  --link "Rules=https://velmora.example.org/rules" \
  --link "Ban appeals=https://velmora.example.org/appeals" >/dev/null

# The player's game: found by the launcher's search in a Steam library. It already has the
# sounds and one map, an old archive the server dropped, and one a friend sent.
game="$XDG_DATA_HOME/Steam/steamapps/common/Call of Duty 4"
mkdir -p "$game/main" "$game/mods/zenthor" "$game/usermaps"
printf '#!/bin/sh\nsleep 5\n' >"$game/iw3mp.exe"
chmod +x "$game/iw3mp.exe"
cp "$server/mods/zenthor/z_zenthor_sounds.iwd" "$game/mods/zenthor/"
cp -r "$server/usermaps/mp_zenthor_yard" "$game/usermaps/"
make_file "$game/mods/zenthor/z_old_weapons_2019.iwd" 1000
make_file "$game/mods/zenthor/zz_friends_skins.iwd" 1000

settings_dir="$XDG_DATA_HOME/ZenthorLauncher"
write_settings() {
  mkdir -p "$settings_dir"
  cat >"$settings_dir/settings.json" <<JSON
{
  "game_dir": "$game",
  "manifest_url": "$1",
  "workers": 3
}
JSON
}

# Runs one launcher session on a virtual display; $1 is the session's script.
on_display() {
  xvfb-run -a -s "-screen 0 1280x1400x24" bash -c "$1" _ "$bin/zenthor-launcher" "$repo/docs"
}

# Shared by the sessions: start the launcher, wait for its window, take shots of it.
session_prelude='
  set -euo pipefail
  launcher=$1 docs=$2
  "$launcher" &
  pid=$!
  trap "kill $pid 2>/dev/null || true" EXIT
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name "VELMORA Zenthor" 2>/dev/null | head -n1 || true)
    [[ -n "$window" ]] && break
    sleep 0.1
  done
  [[ -n "$window" ]] || { echo "screenshots: the window did not open" >&2; exit 1; }
  shot() { import -window "$window" "$docs/$1"; echo "screenshots: docs/$1"; }
'

mkdir -p "$repo/docs"
write_settings "http://127.0.0.1:$port/manifest.json"
on_display "$session_prelude"'
  # Tall enough to show the whole Ready screen at once.
  xdotool windowsize "$window" 920 1240
  sleep 5  # the first check hashes what is there
  shot screenshot-ready.png
  # Back to the starting size; "Download only" sits right of the big button, 111 points above
  # the bottom edge.
  xdotool windowsize "$window" 920 720
  sleep 1.5
  xdotool mousemove --window "$window" 322 609 click 1
  sleep 5
  shot screenshot-downloading.png
'

# A file host that cannot be reached, with no list saved from it before.
write_settings "http://127.0.0.1:9/manifest.json"
on_display "$session_prelude"'
  sleep 4
  shot screenshot-failed.png
'

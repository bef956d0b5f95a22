#!/usr/bin/env bash
# Remakes the launcher's screenshots under a virtual display (Xvfb), the way a new player sees it:
#
#   docs/screenshot-ready.png        Ready: files to download, strays, message of the day, links,
#                                    the map lists
#   docs/screenshot-downloading.png  Downloading, with the bars moving (a slow local file host)
#   docs/screenshot-failed.png       Failed: the file host cannot be reached and no list was saved
#   docs/screenshot-status-names.png The server status block of a live server whose players have
#                                    Cyrillic and Greek names
#   docs/screenshot-cod4x-missing.png  The CoD4x-missing block: no CoD4x DLL in the game folder,
#                                    the file list names an installer
#   docs/screenshot-settings-no-game.png  First start without a game found: the settings panel
#   docs/screenshot-settings-ready.png    ... after typing the game folder and "Save and re-check"
#   docs/screenshot-settings-backup.png   ... after "Start backup" ran to "Backup complete: ..."
#   docs/screenshot-update-banner.png     The launcher update banner (the Linux build never
#                                    offers an update, so tests/screenshots draws it)
#
# Everything happens in a throwaway profile (HOME and XDG folders in a temporary folder), with a
# stand-in game folder, a file host and a game server's status replies on 127.0.0.1, all started
# and stopped by this script. Each session waits for the launcher's own log lines (launcher.log
# in the throwaway profile) and fails when they do not come.
#
# Options:
#   --no-build  use the binaries in ZENTHOR_BIN (default build/release/bin) as they are.
#   --check     the same sessions, as a test: the pictures go to a temporary folder and docs/ is
#               left alone; exits non-zero when the launcher does not reach what each expects.
# Needs: xvfb-run, xdotool, ImageMagick's import, python3 (scripts/setup.sh installs the first
# three).
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

build=1
check=0
for arg in "$@"; do
  case "$arg" in
    --no-build) build=0 ;;
    --check) check=1 ;;
    *) echo "screenshots: unknown option $arg (use --no-build, --check)" >&2; exit 2 ;;
  esac
done

bin=${ZENTHOR_BIN:-$repo/build/release/bin}
if ((build)); then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" --target zenthor-launcher zenthor \
    render_update_banner
fi
for program in zenthor zenthor-launcher render_update_banner; do
  [[ -x "$bin/$program" ]] || { echo "screenshots: $bin/$program is missing" >&2; exit 1; }
done
for tool in xvfb-run xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d -t zenthor-shots-XXXXXX)
host_pid=
status_pid=
cleanup() {
  for pid in $host_pid $status_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

if ((check)); then
  docs=$work/shots
else
  docs=$repo/docs
fi
mkdir -p "$docs"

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

# The game server's status replies: a live server whose players are named in Cyrillic and Greek.
python3 "$repo/scripts/status_responder.py" >"$work/status.port" 2>"$work/status.log" &
status_pid=$!
for _ in $(seq 100); do [[ -s "$work/status.port" ]] && break; sleep 0.1; done
status_port=$(head -n1 "$work/status.port")
[[ -n "$status_port" ]] || { cat "$work/status.log" >&2; exit 1; }

# The CoD4x installer the list offers (a stand-in: it is never run here).
make_file "$server/cod4x/cod4x_client_21_3.exe" $((3 * 1000 * 1000))

"$bin/zenthor" build-manifest "$server" \
  --name "VELMORA Zenthor" \
  --server "127.0.0.1:$status_port" \
  --mirror "http://127.0.0.1:$port" \
  --maps mp_zenthor_yard,mp_zenthor_docks,mp_zenthor_depot \
  --motd "Season 4 is live: new ember maps in the rotation, double XP all weekend. Be kind, no camping in spawn." \
  --link "Discord=https://discord.example.org/velmora" \
  --link "Rules=https://velmora.example.org/rules" \
  --link "Ban appeals=https://velmora.example.org/appeals" >/dev/null
python3 - "$server" "http://127.0.0.1:$port/cod4x/cod4x_client_21_3.exe" <<'PY'
import hashlib, json, os, sys
server, url = sys.argv[1], sys.argv[2]
installer = os.path.join(server, "cod4x/cod4x_client_21_3.exe")
with open(installer, "rb") as f:
    digest = hashlib.sha256(f.read()).hexdigest()
path = os.path.join(server, "manifest.json")
with open(path, encoding="utf-8") as f:
    manifest = json.load(f)
manifest["cod4x"] = {"version": "21.3", "url": url, "size": os.path.getsize(installer),
                     "sha256": digest}
with open(path + ".tmp", "w", encoding="utf-8") as f:
    json.dump(manifest, f, indent=2, ensure_ascii=False)
os.replace(path + ".tmp", path)
PY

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
# The CoD4x client, installed (the CoD4x session takes it away).
make_file "$game/cod4x_021.dll" 1000

settings_dir="$XDG_DATA_HOME/ZenthorLauncher"
log_file=$settings_dir/launcher.log
# $1 the file list's address; $2 the game folder (default: the one in the Steam library; empty:
# none saved).
write_settings() {
  local game_dir=${2-$game}
  mkdir -p "$settings_dir"
  {
    echo "{"
    [[ -n "$game_dir" ]] && echo "  \"game_dir\": \"$game_dir\","
    echo "  \"manifest_url\": \"$1\","
    echo "  \"workers\": 3"
    echo "}"
  } >"$settings_dir/settings.json"
  # Each session's log on its own, so that what it waits for is its own.
  rm -f "$log_file"
}

# Runs one launcher session on a virtual display; $1 is the session's script.
on_display() {
  xvfb-run -a -s "-screen 0 1280x1400x24" bash -c "$1" _ "$bin/zenthor-launcher" "$docs" \
    "$log_file" "${@:2}"
}

# Shared by the sessions: start the launcher, wait for its window, take shots of it.
session_prelude='
  set -euo pipefail
  launcher=$1 docs=$2 log_file=$3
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
  # The first frame: the window is no longer all black (a debug build takes seconds).
  for _ in $(seq 300); do
    mean=$(import -window "$window" png:- 2>/dev/null |
      convert - -format "%[fx:mean>0.01]" info: 2>/dev/null || true)
    [[ "$mean" == 1 ]] && break
    sleep 0.1
  done
  shot() { import -window "$window" "$docs/$1"; echo "screenshots: $docs/$1"; }
  # Waits until the launcher logged a line matching $1 (grep -E), at most $2 seconds (30).
  wait_for_log() {
    local tries=$(( ${2:-30} * 10 ))
    for _ in $(seq "$tries"); do
      grep -Eq -- "$1" "$log_file" 2>/dev/null && return 0
      sleep 0.1
    done
    echo "screenshots: the launcher never logged \"$1\"; its log:" >&2
    cat "$log_file" >&2 || true
    exit 1
  }
  # Clicks at a point of the window (window coordinates).
  click_at() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }
'

write_settings "http://127.0.0.1:$port/manifest.json"
on_display "$session_prelude"'
  wait_for_log "^[0-9]+ check: [0-9]+ up to date"  # the first check hashes what is there
  sleep 1.5  # the server status reply arrives after the check
  shot screenshot-status-names.png
  # Tall enough to show the whole Ready screen at once.
  xdotool windowsize "$window" 920 1240
  sleep 1.5
  shot screenshot-ready.png
  # Back to the starting size; "Download only" sits right of the big button, 111 points above
  # the bottom edge.
  xdotool windowsize "$window" 920 720
  sleep 1.5
  xdotool mousemove --window "$window" 322 609 click 1
  wait_for_log "^[0-9]+ downloading [0-9]+ files"
  sleep 4
  shot screenshot-downloading.png
'
# The status replies reached the game server's stand-in.
grep -q getstatus "$work/status.log" || { echo "screenshots: no status query came" >&2; exit 1; }

# A file host that cannot be reached, with no list saved from it before.
write_settings "http://127.0.0.1:9/manifest.json"
on_display "$session_prelude"'
  wait_for_log "^[0-9]+ check failed: "
  sleep 1
  shot screenshot-failed.png
'

# No CoD4x client in the game folder: the list's installer is offered.
rm "$game/cod4x_021.dll"
write_settings "http://127.0.0.1:$port/manifest.json"
on_display "$session_prelude"'
  wait_for_log "^[0-9]+ check: [0-9]+ up to date"
  sleep 1.5
  shot screenshot-cod4x-missing.png
'

# First start on a computer where the launcher's search finds no game: the game lives in a
# folder of the player's own, typed into the settings panel. Then a backup of it.
own_game=$work/games/CoD4
mkdir -p "$(dirname "$own_game")"
mv "$game" "$own_game"
make_file "$own_game/cod4x_021.dll" 1000
write_settings "http://127.0.0.1:$port/manifest.json" ""
on_display "$session_prelude"'
  # Tall enough for the whole panel; the points clicked below are for this size.
  xdotool windowsize "$window" 920 1300
  sleep 1.5
  shot screenshot-settings-no-game.png
  # The game folder field, the first in the panel.
  click_at 740 298
  xdotool type --delay 20 "$4"
  sleep 1
  # "Save and re-check", once the typed folder shows "Game found".
  click_at 645 794
  wait_for_log "^[0-9]+ check: [0-9]+ up to date"
  sleep 1.5
  shot screenshot-settings-ready.png
  # "Start backup" into the default backup folder.
  click_at 628 953
  wait_for_log "^[0-9]+ backup finished: "
  sleep 1
  shot screenshot-settings-backup.png
' "$own_game"
grep -q "^[0-9]* backup finished: [1-9]" "$log_file" ||
  { echo "screenshots: the backup copied nothing" >&2; exit 1; }
[[ -n "$(find "$HOME" -path "*Call of Duty 4 backup/BACKUP-README.txt")" ]] ||
  { echo "screenshots: the backup has no BACKUP-README.txt" >&2; exit 1; }

# The update banner, drawn by the test program (the Linux build never offers an update).
xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/render_update_banner" \
  "$docs/screenshot-update-banner.png"
echo "screenshots: $docs/screenshot-update-banner.png"
((check)) && echo "screenshots: every session reached what it expected"
exit 0

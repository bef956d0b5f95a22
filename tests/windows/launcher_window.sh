#!/usr/bin/env bash
# zenthor-launcher.exe under Wine on a virtual display (Xvfb): it opens its 920 x 720 window
# titled "VELMORA Zenthor", finds the player's game by the Windows path in its settings, checks
# it against a file list served on 127.0.0.1 and reaches the Ready screen.
#
#   launcher_window.sh <zenthor-launcher.exe> <wine64 loader> [--dpi <dots per inch>]
#                      [--screenshot <file.png>] [--idle-cpu] [--self-update]
#                      [--game <stand-in game.exe>] [--cod4x <stand-in installer.exe>]
#
# Everything runs in a throwaway Wine prefix with a stand-in game folder in it
# (C:\Games\Call of Duty 4), on a display of its own, with a file host and a game server's
# status replies on ports chosen at run time, all removed at the end. Every wait has a deadline
# and ends as soon as what it waits for is there.
#   --dpi         the display's DPI for Wine (96, 100 %, by default): the window keeps its size
#                 in points, 920 x 720 points being 1380 x 1080 pixels at 144 DPI
#   --screenshot  a picture of the settled Ready screen
#   --idle-cpu    reports the processor time the launcher spends on the Ready screen over five
#                 seconds (informative: Wine adds its own)
#   --game        the given program becomes the game's iw3mp.exe (the tests' stand-in, which
#                 records how it was started): DOWNLOAD & PLAY downloads what is missing and
#                 starts it with the mod and the server's address, in the game folder
#   --cod4x       no CoD4x client in the game folder, the given program named as its installer:
#                 "Install CoD4x" downloads and starts it
#   --self-update the file list offers a newer launcher whose download is a copy of this one,
#                 installed in C:\Zenthor: "Update now", then "Restart to update" swap it in;
#                 the new process runs with "--updated" and removes zenthor-launcher.old.exe,
#                 and launcher.log holds the update's lines in order
# docs/screenshot-ready-windows.png is made with
#   bash tests/windows/launcher_window.sh build/windows/bin/zenthor-launcher.exe \
#     /usr/lib/wine/wine64 --screenshot docs/screenshot-ready-windows.png
set -euo pipefail

launcher=$(realpath "$1")
loader=$2
shift 2
screenshot=
idle_cpu=0
self_update=0
stand_in=
cod4x_installer=
dpi=96
while (($#)); do
  case "$1" in
    --screenshot) screenshot=$(realpath -m "$2"); shift 2 ;;
    --idle-cpu) idle_cpu=1; shift ;;
    --self-update) self_update=1; shift ;;
    --game) stand_in=$(realpath "$2"); shift 2 ;;
    --cod4x) cod4x_installer=$(realpath "$2"); shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    *) echo "launcher_window: unknown option $1" >&2; exit 2 ;;
  esac
done
for tool in Xvfb xdotool import python3; do
  command -v "$tool" >/dev/null || { echo "launcher_window: $tool is missing" >&2; exit 1; }
done

work=$(mktemp -d -t zenthor-wine-window-XXXXXX)
host_pid=
status_pid=
xvfb_pid=
export WINEPREFIX=$work/prefix WINEDEBUG=-all
wineserver=$(dirname "$loader")/wineserver
cleanup() {
  # Wine's processes first (a launcher started by the self-update is no child of this script),
  # then the display and the servers.
  if [[ -x "$wineserver" && -d "$WINEPREFIX" ]]; then
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w 2>/dev/null || true
  fi
  for child in $host_pid $status_pid $xvfb_pid; do
    kill "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

"$loader" wineboot --init >"$work/wineboot.log" 2>&1 ||
  { cat "$work/wineboot.log" >&2; exit 1; }
if ((dpi != 96)); then
  "$loader" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
    >>"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; exit 1; }
fi
# The prefix's Wine processes started without a display: they go, so that the launcher's start
# brings up Wine's desktop on the virtual display instead.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
users=$WINEPREFIX/drive_c/users
profile=$(find "$users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n1)
[[ -d "$profile/AppData/Local" ]] || { echo "launcher_window: no profile in $users" >&2; exit 1; }

# The server's files, and the player's game with part of them.
server=$work/server
make_file() {
  mkdir -p "$(dirname "$1")"
  head -c "$2" /dev/urandom >"$1"
}
make_file "$server/mods/zenthor/z_zenthor_core.iwd" 200000
make_file "$server/mods/zenthor/z_zenthor_sounds.iwd" 100000
make_file "$server/usermaps/mp_zenthor_yard/mp_zenthor_yard.ff" 50000
game=$WINEPREFIX/drive_c/Games/Call\ of\ Duty\ 4
mkdir -p "$game/main" "$game/mods/zenthor"
if [[ -n "$stand_in" ]]; then
  cp "$stand_in" "$game/iw3mp.exe"
else
  make_file "$game/iw3mp.exe" 1000
fi
[[ -n "$cod4x_installer" ]] || make_file "$game/cod4x_021.dll" 1000
cp "$server/mods/zenthor/z_zenthor_sounds.iwd" "$game/mods/zenthor/"

# Each file a server reports in is made before the first look at it.
: >"$work/host.out"
python3 -u -m http.server --bind 127.0.0.1 --directory "$server" 0 >>"$work/host.out" \
  2>"$work/host.log" &
host_pid=$!
port=
for _ in $(seq 100); do
  port=$(sed -nE 's/^Serving HTTP on .* port ([0-9]+) .*/\1/p' "$work/host.out")
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || { cat "$work/host.log" >&2; exit 1; }

# The game server's status replies (a live server whose players have Cyrillic and Greek names).
repo=$(cd "$(dirname "$0")/../.." && pwd)
: >"$work/status.port"
: >"$work/status.log"
python3 "$repo/scripts/status_responder.py" >>"$work/status.port" 2>>"$work/status.log" &
status_pid=$!
status_port=
for _ in $(seq 100); do
  status_port=$(head -n1 "$work/status.port")
  [[ -n "$status_port" ]] && break
  sleep 0.1
done
[[ -n "$status_port" ]] || { cat "$work/status.log" >&2; exit 1; }

# The self-update's run: the launcher from its own folder in the prefix, and a newer build of it
# on the file host.
if ((self_update)); then
  mkdir -p "$WINEPREFIX/drive_c/Zenthor" "$work/builds"
  cp "$launcher" "$WINEPREFIX/drive_c/Zenthor/zenthor-launcher.exe"
  cp "$launcher" "$work/builds/zenthor-launcher.exe"
  launcher=$WINEPREFIX/drive_c/Zenthor/zenthor-launcher.exe
fi
if [[ -n "$cod4x_installer" ]]; then
  mkdir -p "$work/builds"
  cp "$cod4x_installer" "$work/builds/cod4x_client_21_3.exe"
fi
[[ ! -d "$work/builds" ]] || ln -s "$work/builds" "$server/builds"

python3 - "$server" "http://127.0.0.1:$port" "127.0.0.1:$status_port" <<'PY'
import hashlib, json, os, sys
server, mirror, game_server = sys.argv[1], sys.argv[2], sys.argv[3]

def described(full):
    with open(full, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    return {"size": os.path.getsize(full), "sha256": digest}

files = []
for folder, _, names in os.walk(server):
    for name in sorted(names):
        full = os.path.join(folder, name)
        files.append({"path": os.path.relpath(full, server).replace(os.sep, "/"),
                      **described(full)})
manifest = {"format": 1, "name": "VELMORA Zenthor", "fs_game": "mods/zenthor",
            "server": game_server, "mirrors": [mirror], "built_at": "2026-12-01",
            "motd": "Season 4 is live: new ember maps in the rotation.",
            "maps": ["mp_zenthor_yard"], "files": sorted(files, key=lambda f: f["path"])}
build = os.path.join(server, "builds", "zenthor-launcher.exe")
if os.path.exists(build):
    manifest["launcher"] = {"version": "99.0.0", "url": mirror + "/builds/zenthor-launcher.exe",
                            **described(build)}
installer = os.path.join(server, "builds", "cod4x_client_21_3.exe")
if os.path.exists(installer):
    manifest["cod4x"] = {"version": "21.3", "url": mirror + "/builds/cod4x_client_21_3.exe",
                         **described(installer)}
with open(os.path.join(server, "manifest.json"), "w", encoding="utf-8") as f:
    json.dump(manifest, f, indent=2)
PY

data=$profile/AppData/Local/ZenthorLauncher
mkdir -p "$data"
cat >"$data/settings.json" <<JSON
{
  "game_dir": "C:\\\\Games\\\\Call of Duty 4",
  "manifest_url": "http://127.0.0.1:$port/manifest.json",
  "workers": 2
}
JSON
log_file=$data/launcher.log

expected_size=$(( (920 * dpi + 48) / 96 ))x$(( (720 * dpi + 48) / 96 ))
export launcher loader screenshot idle_cpu log_file work expected_size dpi self_update game server
export stand_in status_port cod4x_installer data
# A display of its own: Xvfb picks a free display number (-displayfd), so that runs side by side
# never meet.
: >"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1440x24 -nolisten tcp 3>>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=
for _ in $(seq 100); do
  display=$(head -n1 "$work/display")
  [[ -n "$display" ]] && break
  sleep 0.1
done
[[ -n "$display" ]] || { cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display
bash -c '
  set -euo pipefail
  fail() { echo "launcher_window: $1" >&2; cat "$log_file" >&2 2>/dev/null || true; exit 1; }
  # waits until $1 (a command) succeeds, at most $2 seconds, and not once the launcher has ended
  wait_until() {
    local deadline=$((SECONDS + $2))
    until eval "$1"; do
      ((SECONDS < deadline)) && kill -0 "$pid" 2>/dev/null || return 1
      sleep 0.1
    done
  }
  started=$(date +%s%N)
  : >"$work/launcher.err"  # there before the first look at it
  ZENTHOR_REPORT_FIRST_FRAME=1 "$loader" "$launcher" 2>>"$work/launcher.err" &
  pid=$!
  trap "[[ -z \$pid ]] || kill \$pid 2>/dev/null || true" EXIT
  wait_until "grep -q \"^first frame at\" \"$work/launcher.err\"" 120 ||
    fail "no first frame; stderr: $(cat "$work/launcher.err")"
  read -r frame_ns frame_cpu < <(sed -nE "s/^first frame at ([0-9]+) ns, CPU ([0-9]+) ms/\1 \2/p" \
    "$work/launcher.err")
  echo "launcher_window: first frame $(( (frame_ns - started) / 1000000 )) ms after the start" \
    "(Wine included), CPU ${frame_cpu} ms"

  window=
  wait_until "window=\$(xdotool search --name \"^VELMORA Zenthor\\\$\" 2>/dev/null | head -n1) &&
              [[ -n \$window ]]" 30 || fail "no window titled \"VELMORA Zenthor\""
  size=$(xdotool getwindowgeometry "$window" | sed -nE "s/^ *Geometry: ([0-9]+x[0-9]+).*/\1/p")
  [[ "$size" == "$expected_size" ]] || fail "the window is $size, not $expected_size"
  echo "launcher_window: window \"$(xdotool getwindowname "$window")\" $size"

  # The game was found by its Windows path and checked against the list.
  wait_until "grep -Eq \"^[0-9]+ check: [0-9]+ up to date\" \"$log_file\"" 60 ||
    fail "the check never ended"
  echo "launcher_window: $(grep -E "check:" "$log_file" | tail -n1)"
  # The status of the game server came, and the Ready screen settled: the launcher presents no
  # new frame when nothing changes, so two pictures in a row are the same.
  wait_until "grep -q getstatus \"$work/status.log\"" 30 || fail "no status query came"
  picture() { import -window "$window" rgba:- 2>/dev/null | md5sum; }
  last=$(picture)
  settled() { local now; now=$(picture); [[ $now == "$last" ]] || { last=$now; false; }; }
  wait_until "sleep 0.5; settled" 30 || fail "the window never stopped changing"
  if [[ -n "$screenshot" ]]; then
    mkdir -p "$(dirname "$screenshot")"
    import -window "$window" "$screenshot"
    echo "launcher_window: $screenshot"
  fi
  if ((self_update)); then
    # "Update now" and then "Restart to update" sit at (84, 256) in points, in the banner.
    click_banner() {
      xdotool mousemove --window "$window" $((84 * dpi / 96)) $((256 * dpi / 96)) click 1
    }
    click_banner
    wait_until "grep -q \"launcher update ready at\" \"$log_file\"" 60 ||
      fail "\"Update now\" did not download the new build"
    wait_until "sleep 0.5; settled" 30 || fail "the window never stopped changing"
    click_banner
    # The old process ends; the new one starts with "--updated" and removes the old program.
    deadline=$((SECONDS + 60))
    while kill -0 "$pid" 2>/dev/null; do
      ((SECONDS < deadline)) || fail "\"Restart to update\" did not end the launcher"
      sleep 0.1
    done
    pid=
    deadline=$((SECONDS + 60))
    until (( $(grep -c " launcher v[0-9.]* started" "$log_file") == 2 )) &&
          [[ ! -e "${launcher%.exe}.old.exe" ]]; do
      ((SECONDS < deadline)) || fail "the new build did not start or left the old program"
      sleep 0.1
    done
    pgrep -f -- "zenthor-launcher.exe --updated" >/dev/null ||
      fail "the new build does not run with --updated"
    expected=("launcher v[0-9.]+ started" "offered by the manifest" "downloading launcher v99.0.0"
              "launcher update ready at" "applying launcher update" "launcher v[0-9.]+ started")
    line=0
    for pattern in "${expected[@]}"; do
      found=$(tail -n +$((line + 1)) "$log_file" | grep -En -m1 -- "$pattern" | cut -d: -f1)
      [[ -n "$found" ]] || fail "launcher.log lacks \"$pattern\" after line $line"
      line=$((line + found))
    done
    echo "launcher_window: updated in place; the new build runs with --updated, the old" \
      "program is gone; launcher.log:"
    sed "s/^/  /" "$log_file"
    exit 0
  fi
  if [[ -n "$cod4x_installer" ]]; then
    # "Install CoD4x 21.3" sits at (103, 438) in points, in the CoD4x block.
    xdotool mousemove --window "$window" $((103 * dpi / 96)) $((438 * dpi / 96)) click 1
    wait_until "grep -q \"CoD4x installer downloaded, starting\" \"$log_file\"" 60 ||
      fail "\"Install CoD4x\" did not download and start the installer"
    record=$data/downloads/standin-record.txt
    wait_until "[[ -e \"$record\" ]]" 60 || fail "the installer did not run"
    echo "launcher_window: \"Install CoD4x\" started the installer:" $(tr "\n" " " <"$record")
    exit 0
  fi
  # A click lands where it is drawn: "Re-check" sits at (587, 609) in points, at the same
  # place in pixels times the display scale. It checks again.
  xdotool mousemove --window "$window" $((587 * dpi / 96)) $((609 * dpi / 96)) click 1
  wait_until "(( \$(grep -Ec \"^[0-9]+ check: [0-9]+ up to date\" \"$log_file\") == 2 ))" 60 ||
    fail "a click on \"Re-check\" did not check again"
  echo "launcher_window: \"Re-check\" clicked, checked again"
  if ((idle_cpu)); then
    # Wine runs the Windows program in a Linux process whose command line is the .exe alone.
    process=$(pgrep -fx -- "$launcher" | head -n1 || true)
    [[ -n "$process" ]] || fail "no process of Wine runs $launcher"
    ticks() { awk "{print \$14 + \$15}" "/proc/$process/stat"; }
    before=$(ticks)
    sleep 5
    after=$(ticks)
    echo "launcher_window: idle CPU on the Ready screen" \
      "$(( (after - before) * 1000 / $(getconf CLK_TCK) / 5 )) ms per second" \
      "($(( after * 1000 / $(getconf CLK_TCK) )) ms since its start)"
  fi
  if [[ -n "$stand_in" ]]; then
    # DOWNLOAD & PLAY sits at (139, 610) in points; the window shows the end of the check a frame
    # after its log line, and takes the click once it does.
    wait_until "sleep 0.5; settled" 30 || fail "the window never stopped changing"
    xdotool mousemove --window "$window" $((139 * dpi / 96)) $((610 * dpi / 96)) click 1
    wait_until "[[ -e \"$game/standin-record.txt\" ]]" 120 ||
      fail "DOWNLOAD & PLAY did not start the game"
    for file in mods/zenthor/z_zenthor_core.iwd usermaps/mp_zenthor_yard/mp_zenthor_yard.ff; do
      cmp -s "$server/$file" "$game/$file" || fail "$file was not downloaded"
    done
    expected="cwd=C:\\Games\\Call of Duty 4
arg=+set
arg=fs_game
arg=mods/zenthor
arg=+connect
arg=127.0.0.1:$status_port"
    [[ "$(tr -d "\r" <"$game/standin-record.txt")" == "$expected" ]] ||
      fail "the game was started as $(cat "$game/standin-record.txt"), not as $expected"
    echo "launcher_window: DOWNLOAD & PLAY downloaded the files and started the game:" \
      $(tr "\n" " " <"$game/standin-record.txt")
  fi
'

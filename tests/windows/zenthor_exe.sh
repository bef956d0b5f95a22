#!/usr/bin/env bash
# zenthor.exe under Wine against a mirror on the Linux side, as a Linux player running the
# Windows build (or a host trying it) would: the game and server folders named by Windows paths
# (Z:\...), the file list built, the folder checked, a partial file resumed and every file
# verified, and a link planted at the destination refused.
#
#   zenthor_exe.sh <zenthor.exe> <wine64 loader>
#
# Everything runs in a throwaway Wine prefix and folder, with the mirror on a port chosen at run
# time, all removed at the end.
set -euo pipefail

zenthor=$(realpath "$1")
loader=$2
command -v python3 >/dev/null || { echo "zenthor_exe: python3 is missing" >&2; exit 1; }

work=$(mktemp -d -t zenthor-wine-cli-XXXXXX)
mirror_pid=
export WINEPREFIX=$work/prefix WINEDEBUG=-all
wineserver=$(dirname "$loader")/wineserver
cleanup() {
  [[ -n "$mirror_pid" ]] && kill "$mirror_pid" 2>/dev/null || true
  "$wineserver" -k 2>/dev/null || true
  "$wineserver" -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "zenthor_exe: $*" >&2
  exit 1
}
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
# Runs zenthor.exe with the arguments; its output in $work/out and $work/err, its status in $status.
run() {
  status=0
  "$loader" "$zenthor" "$@" >"$work/out" 2>"$work/err" || status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
}
expect_status() {
  [[ "$status" == "$1" ]] || fail "$2: exit status $status, not $1: $(cat "$work/err.txt")"
}

# The mirror: plain files, with "Range: bytes=N-" answered 206 as real mirrors do. Each request
# is logged as "<path> <range or ->".
cat >"$work/mirror.py" <<'PY'
import functools, http.server, os, re, sys

class Mirror(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.path, self.headers.get("Range", "-")))
        sys.stderr.flush()

    def send_head(self):
        wanted = re.fullmatch(r"bytes=(\d+)-", self.headers.get("Range", ""))
        path = self.translate_path(self.path)
        if not wanted or not os.path.isfile(path):
            return super().send_head()
        start, size = int(wanted.group(1)), os.path.getsize(path)
        if start >= size:
            self.send_error(416)
            return None
        body = open(path, "rb")
        body.seek(start)
        self.send_response(206)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Range", "bytes %d-%d/%d" % (start, size - 1, size))
        self.send_header("Content-Length", str(size - start))
        self.end_headers()
        return body

server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", 0), functools.partial(Mirror, directory=sys.argv[1]))
print(server.server_address[1], flush=True)
server.serve_forever()
PY

server=$work/server
game=$work/game
mkdir -p "$server/mods/zenthor" "$server/usermaps/mp_alpha" "$game/main"
head -c 3000000 /dev/urandom >"$server/mods/zenthor/z_big.iwd"
head -c 20000 /dev/urandom >"$server/mods/zenthor/mod.ff"
head -c 50000 /dev/urandom >"$server/usermaps/mp_alpha/mp_alpha.ff"
printf 'MZ stand-in' >"$game/iw3mp.exe"

: >"$work/mirror.port"
python3 -u "$work/mirror.py" "$server" >"$work/mirror.port" 2>"$work/mirror.log" &
mirror_pid=$!
port=
for _ in $(seq 100); do
  port=$(head -n1 "$work/mirror.port")
  [[ -n "$port" ]] && break
  sleep 0.1
done
[[ -n "$port" ]] || fail "the mirror did not start: $(cat "$work/mirror.log")"
list=http://127.0.0.1:$port/manifest.json
game_args=(--game-dir "$(windows_path "$game")" --manifest-url "$list")

run --help
expect_status 0 "--help"
grep -q '^Usage: zenthor' "$work/out.txt" || fail "--help printed no usage: $(cat "$work/out.txt")"

run build-manifest "$(windows_path "$server")" --name "Wine test" --server 127.0.0.1:28960 \
  --mirror "http://127.0.0.1:$port" --maps mp_alpha
expect_status 0 "build-manifest"
[[ -f "$server/manifest.json" ]] || fail "build-manifest wrote no file list"

run check --json "${game_args[@]}"
expect_status 0 "check"
python3 - "$work/out.txt" "$(windows_path "$game")" <<'PY' || fail "check reported: $(cat "$work/out.txt")"
import json, sys
report = json.load(open(sys.argv[1]))
assert report["game_dir"] == sys.argv[2], report["game_dir"]
assert sorted(f["path"] for f in report["to_download"]) == [
    "mods/zenthor/mod.ff", "mods/zenthor/z_big.iwd", "usermaps/mp_alpha/mp_alpha.ff"]
PY

# A download cut short left the first megabyte behind: the sync asks for the rest only.
mkdir -p "$game/mods/zenthor"
head -c 1000000 "$server/mods/zenthor/z_big.iwd" >"$game/mods/zenthor/z_big.iwd.part"
run sync --workers 1 "${game_args[@]}"
expect_status 0 "sync"
for file in mods/zenthor/z_big.iwd mods/zenthor/mod.ff usermaps/mp_alpha/mp_alpha.ff; do
  cmp -s "$server/$file" "$game/$file" || fail "$file differs from the server's after sync"
done
[[ ! -e "$game/mods/zenthor/z_big.iwd.part" ]] || fail "the partial file stayed"
grep -q '^/mods/zenthor/z_big.iwd bytes=1000000-$' "$work/mirror.log" ||
  fail "the partial file was not resumed: $(cat "$work/mirror.log")"

run check "${game_args[@]}"
expect_status 0 "check after sync"
grep -q 'All 3 files are up to date' "$work/out.txt" || fail "check after sync: $(cat "$work/out.txt")"

# A folder link where the mod goes (a reparse point to the Windows program) is refused, and
# nothing is written through it.
mkdir -p "$work/elsewhere"
rm -rf "$game/mods"
ln -s "$work/elsewhere" "$game/mods"
run sync "${game_args[@]}"
expect_status 1 "sync through a link"
grep -qF "download destination contains a link: $(windows_path "$game")\\mods" "$work/err.txt" ||
  fail "sync through a link: $(cat "$work/err.txt")"
[[ -z "$(ls -A "$work/elsewhere")" ]] || fail "files were written through the link"

echo "zenthor_exe: help, build-manifest, check, resumed and verified sync, link refused"

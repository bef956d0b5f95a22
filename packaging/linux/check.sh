#!/usr/bin/env bash
# Checks a built package as a player's machine would meet it: the menu entry, the AppStream
# metadata and the package itself validate (lintian: no errors, warnings listed), then it is
# installed with apt-get, the installed `zenthor` builds a file list and syncs a game folder from
# a mirror it serves on 127.0.0.1 (so the libraries it loads at run time are really there), both
# manual pages open, and it is removed leaving none of its files behind.
#
#   packaging/linux/check.sh dist/zenthor_VERSION_amd64.deb
#
# It installs into this system and needs root: never part of the test suite.
set -euo pipefail

package=$(realpath "${1:?usage: packaging/linux/check.sh PACKAGE.deb}")
app_id=net.velmora.ZenthorLauncher
if dpkg-query -W -f='${db:Status-Status}' zenthor 2>/dev/null | grep -q '^installed$'; then
  echo "check: zenthor is already installed; remove it first" >&2
  exit 1
fi

work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n "$server_pid" ]]; then
    kill -INT "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
step() { echo "check: $*"; }

step "the package's files"
dpkg-deb --contents "$package" | awk '{ print $1, $6, $7, $8 }'
dpkg-deb --field "$package" Depends

step "validating the menu entry and the AppStream metadata"
dpkg-deb -x "$package" "$work/tree"
desktop-file-validate "$work/tree/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$work/tree/usr/share/metainfo/$app_id.metainfo.xml"

step "lintian (errors fail; the rest is listed)"
lintian --fail-on error --display-info "$package"

step "installing with apt-get"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "$package" >"$work/apt-install.log" 2>&1 || {
  cat "$work/apt-install.log" >&2
  exit 1
}
[[ $(command -v zenthor) == /usr/bin/zenthor ]]
[[ -x /usr/bin/zenthor-launcher && -x /usr/bin/zenthor-serve ]]
dpkg -L zenthor >"$work/installed-files"

# From here on only the installed programs are used, from a folder outside the build tree, in a
# throwaway profile.
cd "$work"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"

step "zenthor build-manifest hashes a server folder"
server=$work/server
mkdir -p "$server/mods/zenthor" "$server/usermaps/mp_check"
head -c 300000 /dev/urandom >"$server/mods/zenthor/z_check.iwd"
head -c 120000 /dev/urandom >"$server/mods/zenthor/mod.ff"
head -c 80000 /dev/urandom >"$server/usermaps/mp_check/mp_check.ff"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
zenthor build-manifest "$server" --name Check --server 127.0.0.1:28960 \
  --mirror "http://127.0.0.1:$port" --maps mp_check
expected=$(sha256sum "$server/mods/zenthor/z_check.iwd" | cut -d' ' -f1)
grep -q "$expected" "$server/manifest.json"

step "zenthor serve on 127.0.0.1:$port"
zenthor serve "$server" --port "$port" >"$work/serve.log" 2>&1 &
server_pid=$!
until grep -q "^Serving" "$work/serve.log" 2>/dev/null; do
  kill -0 "$server_pid" 2>/dev/null || {
    cat "$work/serve.log" >&2
    exit 1
  }
  sleep 0.1
done

step "zenthor sync from it"
game=$work/game
mkdir -p "$game/main"
: >"$game/iw3mp.exe"
zenthor sync --game-dir "$game" --manifest-url "http://127.0.0.1:$port/manifest.json"
for file in mods/zenthor/z_check.iwd mods/zenthor/mod.ff usermaps/mp_check/mp_check.ff; do
  cmp "$server/$file" "$game/$file"
done
zenthor check --game-dir "$game" --manifest-url "http://127.0.0.1:$port/manifest.json"
kill -INT "$server_pid"
wait "$server_pid" || true
server_pid=

step "the manual pages"
man -P cat zenthor | sed -n '1,12p'
man -P cat zenthor | grep -q "zenthor build-manifest"
man -P cat 6 zenthor-launcher | grep -q "launcher.json"
man -w zenthor-serve >/dev/null

step "removing"
cd /
apt-get purge -y -qq zenthor >"$work/apt-remove.log" 2>&1 || {
  cat "$work/apt-remove.log" >&2
  exit 1
}
left=0
while read -r path; do
  if [[ -f "$path" || -L "$path" ]]; then
    echo "check: $path is still there" >&2
    left=1
  fi
done <"$work/installed-files"
((left == 0))
if dpkg-query -W -f='${db:Status-Status}' zenthor 2>/dev/null | grep -qx installed; then
  echo "check: zenthor is still installed" >&2
  exit 1
fi
step "all good"

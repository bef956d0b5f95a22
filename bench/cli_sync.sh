#!/usr/bin/env bash
# `zenthor sync` of 64 x 8 MiB + 1 x 512 MiB from nginx on 127.0.0.1, against `aria2c -j 6`
# fetching and checking the same files (goal: at most 1.1 times). Both start from an empty
# destination every run; zenthor runs its check, six workers and its SHA-256 verification.
# CAPPED=1: a mirror capping each request at 8 MB/s (nginx `limit_rate 8m`), 32 x 8 MiB + 1 x
# 256 MiB, against `aria2c -j 1 -x 6 -s 6 -k 1M` (the same six connections).
# Usage: ZENTHOR=build/bench/bin/zenthor [CAPPED=1] bench/cli_sync.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/cli_common.sh

if [[ ${CAPPED:-0} == 1 ]]; then
  small=32 big=256 limit_rate=8m aria_split="-j 1 -x 6 -s 6 -k 1M"
else
  small=64 big=512 limit_rate=0 aria_split="-j 6 -x 1"
fi
server=$work/server
echo "bench: making the server folder ($small x 8 MiB + 1 x $big MiB, limit_rate $limit_rate)"
for i in $(seq -w 1 "$small"); do make_file "$server/mods/zenthor/z_part_$i.iwd" 8; done
make_file "$server/mods/zenthor/z_big.iwd" "$big"

# nginx's workers drop root rights; let them read the files.
chmod a+rx "$work"
chmod -R a+rX "$server"

port=$(free_port)
mkdir -p "$work/nginx"
cat >"$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx;
  proxy_temp_path $work/nginx;
  fastcgi_temp_path $work/nginx;
  uwsgi_temp_path $work/nginx;
  scgi_temp_path $work/nginx;
  server {
    listen 127.0.0.1:$port;
    root $server;
    limit_rate $limit_rate;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
cleanup_hooks+=("kill $nginx_pid; wait $nginx_pid 2>/dev/null")
for _ in $(seq 50); do curl -sf -o /dev/null "http://127.0.0.1:$port/mods/zenthor/z_big.iwd" -r 0-0 && break; sleep 0.1; done

"$zenthor" build-manifest "$server" --name Bench --server 127.0.0.1:28960 \
  --mirror "http://127.0.0.1:$port" >/dev/null

# aria2c's input: each file's URL, where to put it and its digest.
game=$work/game
mkdir -p "$game/main" && touch "$game/iw3mp.exe"
python3 - "$server/manifest.json" "http://127.0.0.1:$port" "$work/aria" >"$work/aria2.list" <<'PY'
import json, sys
manifest, base, dest = json.load(open(sys.argv[1])), sys.argv[2], sys.argv[3]
for f in manifest["files"]:
    folder, name = f["path"].rsplit("/", 1)
    print(f"{base}/{f['path']}\n  dir={dest}/{folder}\n  out={name}\n  checksum=sha-256={f['sha256']}")
PY

sync="$zenthor sync --game-dir $game --manifest-url http://127.0.0.1:$port/manifest.json --workers 6"
aria="aria2c -q $aria_split --allow-overwrite=true --auto-file-renaming=false --file-allocation=none \
  -i $work/aria2.list"

hyperfine --warmup 1 --runs 5 --export-json "$work/sync.json" \
  --prepare "rm -rf $game/mods $work/aria $hash_cache" \
  -n "zenthor sync" "$sync" \
  -n "aria2c $aria_split" "$aria"
ratio "$work/sync.json"

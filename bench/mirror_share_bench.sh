#!/usr/bin/env bash
# Whole-process runs against several distant mirrors, each nginx behind bench/mirror_relay.py,
# which gives a mirror one uplink cap shared by all its connections (no burst at the start of a
# request) and a round trip. The bytes each mirror sent come from its own access log
# ($body_bytes_sent), so what a cut range threw away counts too.
#
#   players: 8 players at once, 6 connections each, 3 mirrors with uplinks of 10, 20 and
#            40 MiB/s and a 30 ms round trip. Floor: all bytes / all uplinks (70 MiB/s).
#            Goals: the last player done within 1.2 x the floor; each mirror's share of the bytes
#            within 10 points of its share of the uplinks (1/7, 2/7, 4/7).
#   pair:    one player, 6 connections, 2 mirrors of 16 MiB/s each (30 ms). Goal: >= 0.9 x 32 MiB/s.
#   Both:    bytes sent by the mirrors <= 1.02 x the bytes of the files.
#
#   bench/mirror_share_bench.sh [build folder with download_fetch_bench] [rounds] [scale]
#
# BEFORE=<another download_fetch_bench> runs an earlier build beside ours, in turns first; it is
# given the first mirror alone, which is what the earlier launcher did with a list (the others
# were fallbacks only); with BEFORE_MIRRORS=all it is given every mirror, to compare two builds
# that both share the load. `scale` divides the file sizes. Figures are medians over the rounds.
# Everything the script creates is removed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rounds=${2:-3}
scale=${3:-1}
fetch=$build/bin/download_fetch_bench
before=${BEFORE:-}
part=${PART:-both}
[[ -x $fetch ]] || { echo "build download_fetch_bench first (-DZENTHOR_BUILD_BENCH=ON)" >&2; exit 2; }
for tool in nginx python3 sha256sum bc curl; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zenthor-share-bench.XXXXXX")
chmod 755 "$work"  # nginx workers run as an unprivileged user
nginx_pid=
relay_pid=
stop_servers() {
  for pid in $relay_pid $nginx_pid; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  relay_pid=; nginx_pid=
}
trap 'stop_servers; rm -rf "$work"' EXIT

mib=$(( (1 << 20) / scale ))
free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# nginx with one server per mirror on ports of its own, all on the same files, logging
# "<port> <bytes sent>" per request; the relay in front of each. Sets $mirrors (comma list of
# the relay's addresses, in order).
start_mirrors() {  # <root> <rtt ms> <MiB/s>...
  local root=$1 rtt=$2; shift 2
  stop_servers
  mkdir -p "$work/nginx/logs"
  : > "$work/nginx/logs/access.log"
  local ports=() servers="" args=()
  for rate in "$@"; do
    local port; port=$(free_port)
    ports+=("$port")
    servers+="  server { listen 127.0.0.1:$port; root $root; keepalive_requests 100000; }"$'\n'
    args+=(--mirror "$port:$rate:$rtt")
  done
  cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 1024; }
http {
  log_format sent '\$server_port \$body_bytes_sent';
  access_log $work/nginx/logs/access.log sent;
  sendfile on;
$servers}
CONF
  nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
  nginx_pid=$!
  coproc RELAY { exec python3 "$here/mirror_relay.py" "${args[@]}"; }
  relay_pid=$RELAY_PID
  local line addresses=()
  while read -r line <&"${RELAY[0]}"; do
    [[ $line == ready ]] && break
    addresses+=("http://127.0.0.1:$line")
  done
  mirrors=$(IFS=,; echo "${addresses[*]}")
  mirror_ports=("${ports[@]}")
  for _ in $(seq 100); do
    curl -fsS -o /dev/null -r 0-0 "${addresses[0]}/list.txt" 2>/dev/null && { : > "$work/nginx/logs/access.log"; return; }
    sleep 0.1
  done
  echo "mirrors did not start" >&2; exit 1
}

make_files() {  # <root> <big count> <big MiB> <small count> <small MiB>
  local root=$1
  mkdir -p "$root/mods/zenthor"
  for i in $(seq -w 1 "$2"); do head -c $(($3 * mib)) /dev/urandom > "$root/mods/zenthor/big$i.iwd"; done
  for i in $(seq -w 1 "$4"); do head -c $(($5 * mib)) /dev/urandom > "$root/mods/zenthor/part$i.iwd"; done
  (cd "$root" && for f in mods/zenthor/big*.iwd mods/zenthor/part*.iwd; do
    echo "$f $(stat -c %s "$f") $(sha256sum "$f" | cut -d' ' -f1)"
  done) > "$root/list.txt"
}

verify_tree() {  # <folder> <list>
  (cd "$1" && awk '{print $3 "  " $1}' "$2" | sha256sum --quiet -c -) \
    || { echo "files under $1 do not match the list" >&2; exit 1; }
}

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
median_of() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$work/results" | median; }

# <players> players of <binary> at once; records "<name> <wall> <sent/files> <share 1> ...".
run_players() {  # <name> <binary> <list> <players> <mirror list>
  local name=$1 binary=$2 list=$3 players=$4 given=$5
  rm -rf "$work/out"; : > "$work/nginx/logs/access.log"
  local start end pids=()
  start=$(date +%s.%N)
  for p in $(seq 1 "$players"); do
    "$binary" "$list" "$given" "$work/out/$p" 6 2> "$work/player$p.log" & pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || { echo "$name: a player failed" >&2; cat "$work"/player*.log >&2; exit 1; }; done
  end=$(date +%s.%N)
  for p in $(seq 1 "$players"); do verify_tree "$work/out/$p" "$list"; done
  local wall files sent shares=""
  wall=$(echo "$end - $start" | bc -l)
  files=$(awk -v n="$players" '{s += $2} END {print s * n}' "$list")
  sent=$(awk '{s += $2} END {print s + 0}' "$work/nginx/logs/access.log")
  for port in "${mirror_ports[@]}"; do
    shares+=" $(awk -v p="$port" -v t="$sent" '$1 == p {s += $2} END {printf "%.1f", 100 * s / t}' "$work/nginx/logs/access.log")"
  done
  echo "$name $wall $(echo "$sent / $files" | bc -l)$shares" >> "$work/results"
  printf "  %-8s %7.2f s  sent %.4f x the files  shares %%:%s  requests %d\n" "$name" "$wall" \
    "$(echo "$sent / $files" | bc -l)" "$shares" "$(wc -l < "$work/nginx/logs/access.log")"
}

run_builds() {  # <round> <list> <players>
  local first=${mirrors%%,*}
  [[ ${BEFORE_MIRRORS:-first} == all ]] && first=$mirrors
  if [[ -z $before ]]; then run_players zenthor "$fetch" "$2" "$3" "$mirrors"; return; fi
  if (( $1 % 2 )); then
    run_players zenthor "$fetch" "$2" "$3" "$mirrors"; run_players before "$before" "$2" "$3" "$first"
  else
    run_players before "$before" "$2" "$3" "$first"; run_players zenthor "$fetch" "$2" "$3" "$mirrors"
  fi
}

report() {  # <title> <floor s> <uplinks MiB/s> <bytes>
  local name
  for name in zenthor before; do
    [[ $name == before && -z $before ]] && continue
    local wall sent
    wall=$(median_of "$name" 2); sent=$(median_of "$name" 3)
    printf "%s %-8s %.2f s = %.3f x the floor (%.2f s), %.1f MiB/s of %s, sent %.4f x the files, shares %%:" \
      "$1" "$name" "$wall" "$(echo "$wall / $2" | bc -l)" "$2" "$(echo "$4 / $wall / 1048576" | bc -l)" "$3" "$sent"
    local f=4
    for _ in "${mirror_ports[@]}"; do printf " %s" "$(median_of "$name" $f)"; f=$((f + 1)); done
    echo
  done
}

if [[ $part != pair ]]; then
  root=$work/players
  make_files "$root" 1 24 6 4
  start_mirrors "$root" 30 10 20 40
  list=$root/list.txt
  bytes=$(awk '{s += $2} END {print s * 8}' "$list")
  floor=$(echo "$bytes / (70 * 1048576)" | bc -l)
  : > "$work/results"
  printf "== players: 8 x %d files, %d bytes in all, floor %.2f s\n" "$(wc -l < "$list")" "$bytes" "$floor"
  for round in $(seq 1 "$rounds"); do echo "round $round"; run_builds "$round" "$list" 8; done
  report "players:" "$floor" "70" "$bytes"
  echo "         goal: <= 1.2 x the floor; shares 14.3 28.6 57.1 within 10 points; sent <= 1.02"
  rm -rf "$root" "$work/out"
fi

if [[ $part != players ]]; then
  root=$work/pair
  make_files "$root" 2 64 8 8
  start_mirrors "$root" 30 16 16
  list=$root/list.txt
  bytes=$(awk '{s += $2} END {print s}' "$list")
  floor=$(echo "$bytes / (32 * 1048576)" | bc -l)
  : > "$work/results"
  printf "== pair: 1 player, %d files, %d bytes, floor %.2f s\n" "$(wc -l < "$list")" "$bytes" "$floor"
  for round in $(seq 1 "$rounds"); do echo "round $round"; run_builds "$round" "$list" 1; done
  report "pair:" "$floor" "32" "$bytes"
  echo "      goal: >= 28.8 MiB/s (0.9 x 32); sent <= 1.02"
fi

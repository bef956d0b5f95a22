#!/usr/bin/env bash
# Whole-process comparison of a download run with aria2 on loopback.
#
# nginx on 127.0.0.1 serves 64 files of 8 MiB and one of 512 MiB. Each round downloads the whole
# list twice into fresh folders: once with our run (6 workers, every file checked for size and
# SHA-256, flushed to disk before it is renamed into place) and once with `aria2c -j 6` given a
# SHA-256 checksum per file. /usr/bin/time -v gives wall time, CPU time and peak memory.
# Everything the script creates is removed at the end.
#
#   bench/download_bench.sh [build folder with download_fetch_bench] [rounds]
#
# Goals: our wall time <= 1.1 x aria2's; our peak memory <= 64 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rounds=${2:-3}
fetch=$build/bin/download_fetch_bench
[[ -x $fetch ]] || { echo "build download_fetch_bench first (-DZENTHOR_BUILD_BENCH=ON)" >&2; exit 2; }
for tool in nginx aria2c /usr/bin/time sha256sum python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zenthor-download-bench.XXXXXX")
chmod 755 "$work"  # nginx workers run as an unprivileged user
nginx_pid=
cleanup() {
  if [[ -n $nginx_pid ]]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

www=$work/www
mkdir -p "$www/mods/zenthor" "$work/nginx/logs"
echo "== making the files"
for i in $(seq -w 1 64); do
  head -c $((8 << 20)) /dev/urandom > "$www/mods/zenthor/part$i.iwd"
done
head -c $((512 << 20)) /dev/urandom > "$www/mods/zenthor/zz_big.iwd"

# The list, largest first as the launcher orders it: "<path> <size> <sha256>".
(cd "$www" && for f in mods/zenthor/zz_big.iwd mods/zenthor/part*.iwd; do
  echo "$f $(stat -c %s "$f") $(sha256sum "$f" | cut -d' ' -f1)"
done) > "$work/list.txt"
total_bytes=$(awk '{s += $2} END {print s}' "$work/list.txt")

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes 2;
pid $work/nginx/nginx.pid;
error_log $work/nginx/logs/error.log warn;
events { worker_connections 256; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  server {
    listen 127.0.0.1:$port;
    root $www;
  }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
nginx_pid=$!
mirror=http://127.0.0.1:$port
for _ in $(seq 100); do
  curl -fsS -o /dev/null "$mirror/mods/zenthor/part01.iwd" 2>/dev/null && break
  sleep 0.1
done

# aria2's input list: each URL with its folder, name and checksum.
while read -r path size digest; do
  echo "$mirror/$path"
  echo "  dir=$work/aria2/$(dirname "$path")"
  echo "  out=$(basename "$path")"
  echo "  checksum=sha-256=$digest"
done < "$work/list.txt" > "$work/aria2-input.txt"

# Runs a command under /usr/bin/time -v; prints "wall cpu peak_kib".
measure() {
  local log=$1; shift
  /usr/bin/time -v "$@" > "$log.out" 2> "$log" || { echo "failed: $*" >&2; grep -v "^	" "$log" | head -20 >&2; exit 1; }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1]*3600 + t[2]*60 + t[3] : t[1]*60 + t[2] }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident/ { rss = $2 }
    END { printf "%.2f %.2f %d\n", wall, user + sys, rss }' "$log"
}

verify_tree() {
  (cd "$1" && awk '{print $3 "  " $1}' "$work/list.txt" | sha256sum --quiet -c -) \
    || { echo "files under $1 do not match the list" >&2; exit 1; }
}

echo "== $rounds rounds, $(wc -l < "$work/list.txt") files, $total_bytes bytes, mirror $mirror"
printf "%-6s %-8s %9s %9s %10s\n" round tool wall_s cpu_s peak_MiB
ours=() theirs=()
for round in $(seq 1 "$rounds"); do
  rm -rf "$work/ours" "$work/aria2"
  read -r wall cpu rss < <(measure "$work/ours.time" "$fetch" "$work/list.txt" "$mirror" "$work/ours" 6)
  verify_tree "$work/ours"
  printf "%-6s %-8s %9s %9s %10.1f\n" "$round" zenthor "$wall" "$cpu" "$(echo "$rss / 1024" | bc -l)"
  ours+=("$wall $cpu $rss")
  rm -rf "$work/ours"

  read -r wall cpu rss < <(measure "$work/aria2.time" aria2c -j 6 -i "$work/aria2-input.txt" \
    --allow-overwrite=true --auto-file-renaming=false --file-allocation=none \
    --max-connection-per-server=1 --split=1 --console-log-level=error --summary-interval=0 \
    --download-result=hide --quiet=true)
  verify_tree "$work/aria2"
  printf "%-6s %-8s %9s %9s %10.1f\n" "$round" aria2 "$wall" "$cpu" "$(echo "$rss / 1024" | bc -l)"
  theirs+=("$wall $cpu $rss")
  rm -rf "$work/aria2"
done

# Medians of each figure over the rounds.
median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }
field() { local i=$1; shift; for row in "$@"; do echo "$row" | cut -d' ' -f"$i"; done; }
our_wall=$(field 1 "${ours[@]}" | median); our_cpu=$(field 2 "${ours[@]}" | median)
our_rss=$(field 3 "${ours[@]}" | median)
aria_wall=$(field 1 "${theirs[@]}" | median); aria_cpu=$(field 2 "${theirs[@]}" | median)
aria_rss=$(field 3 "${theirs[@]}" | median)
gib=$(echo "$total_bytes / 1073741824" | bc -l)

echo "== medians"
printf "zenthor: wall %.2f s, cpu %.2f s (%.2f s/GiB), peak %.1f MiB\n" "$our_wall" "$our_cpu" \
  "$(echo "$our_cpu / $gib" | bc -l)" "$(echo "$our_rss / 1024" | bc -l)"
printf "aria2:   wall %.2f s, cpu %.2f s (%.2f s/GiB), peak %.1f MiB\n" "$aria_wall" "$aria_cpu" \
  "$(echo "$aria_cpu / $gib" | bc -l)" "$(echo "$aria_rss / 1024" | bc -l)"
ratio=$(echo "$our_wall / $aria_wall" | bc -l)
printf "wall ratio zenthor/aria2: %.3f (goal <= 1.1); peak memory goal <= 64 MiB\n" "$ratio"
awk -v r="$ratio" -v m="$our_rss" 'BEGIN { exit !(r <= 1.1 && m <= 65536) }' \
  && echo "goals met" || { echo "goals NOT met"; exit 1; }

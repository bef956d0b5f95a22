#!/usr/bin/env bash
# Whole-process comparison of a download run with generic tools on loopback nginx, where the run
# has to keep every connection busy until the last byte.
#
#   capped:   nginx `limit_rate 8m` per connection; 32 files of 8 MiB and one of 256 MiB; our run
#             with 6 workers against `aria2c -j 1 -x 6 -s 6 -k 1M` (the same six connections),
#             and against the floor: total bytes / (6 x the measured speed of one connection).
#   uncapped: 64 files of 8 MiB and one of 512 MiB; our run with 6 workers against unverified
#             `curl -Z --parallel-max 6`, and against the same followed by `sync` (our files are
#             flushed to the disk before they are renamed into place; curl's are not).
#
# Each round runs every tool once, side by side (ours and BEFORE in turns first); the figures are
# medians over the rounds. Our run verifies size and SHA-256 of every file and flushes it before
# renaming it into place.
# /usr/bin/time -v gives wall time and peak memory. Everything the script creates is removed.
#
#   bench/split_download_bench.sh [build folder with download_fetch_bench] [rounds] [scale]
#
# `scale` divides every file size (2 = half the bytes) for slow machines; aria2 splits no piece
# below 1 MiB, so its small files lose their split as the scale grows. BEFORE=<another
# download_fetch_bench> adds a column for an earlier build of the launcher. PART=capped or
# PART=uncapped runs only that half.
#
# Goals: capped <= 1.05 x aria2 and <= 1.1 x the floor; uncapped <= 1.2 x curl; peak <= 64 MiB.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build/release}
rounds=${2:-3}
scale=${3:-1}
fetch=$build/bin/download_fetch_bench
before=${BEFORE:-}
part=${PART:-both}
[[ -x $fetch ]] || { echo "build download_fetch_bench first (-DZENTHOR_BUILD_BENCH=ON)" >&2; exit 2; }
for tool in nginx aria2c curl /usr/bin/time sha256sum python3 bc; do
  command -v "$tool" >/dev/null || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/zenthor-split-bench.XXXXXX")
chmod 755 "$work"  # nginx workers run as an unprivileged user
nginx_pid=
cleanup() {
  if [[ -n $nginx_pid ]]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mib=$(( (1 << 20) / scale ))
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mirror=http://127.0.0.1:$port

start_nginx() {  # <root> <limit_rate or 0>
  if [[ -n $nginx_pid ]]; then kill "$nginx_pid"; wait "$nginx_pid" 2>/dev/null || true; fi
  mkdir -p "$work/nginx/logs"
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
    root $1;
    limit_rate $2;
  }
}
CONF
  nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
  nginx_pid=$!
  for _ in $(seq 100); do
    curl -fsS -o /dev/null -r 0-0 "$mirror/list.txt" 2>/dev/null && return
    sleep 0.1
  done
  echo "nginx did not start" >&2; exit 1
}

make_files() {  # <root> <count> <big MiB>
  local root=$1
  mkdir -p "$root/mods/zenthor"
  for i in $(seq -w 1 "$2"); do head -c $((8 * mib)) /dev/urandom > "$root/mods/zenthor/part$i.iwd"; done
  head -c $(($3 * mib)) /dev/urandom > "$root/mods/zenthor/zz_big.iwd"
  # "<path> <size> <sha256>", largest first as the launcher orders it.
  (cd "$root" && for f in mods/zenthor/zz_big.iwd mods/zenthor/part*.iwd; do
    echo "$f $(stat -c %s "$f") $(sha256sum "$f" | cut -d' ' -f1)"
  done) > "$root/list.txt"
}

# Runs a command under /usr/bin/time -v; prints "wall peak_kib".
measure() {
  local log=$1; shift
  /usr/bin/time -v "$@" > "$log.out" 2> "$log" || { echo "failed: $*" >&2; grep -v "^	" "$log" | head -20 >&2; exit 1; }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1]*3600 + t[2]*60 + t[3] : t[1]*60 + t[2] }
    /Maximum resident/ { rss = $2 }
    END { printf "%.2f %d\n", wall, rss }' "$log"
}

verify_tree() {  # <folder> <list>
  (cd "$1" && awk '{print $3 "  " $1}' "$2" | sha256sum --quiet -c -) \
    || { echo "files under $1 do not match the list" >&2; exit 1; }
}

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# One tool's rounds: "<name> <wall> <peak_kib>" per line in $work/results.
record() { echo "$1 $2 $3" >> "$work/results"; printf "  %-8s %8.2f s %8.1f MiB\n" "$1" "$2" "$(echo "$3 / 1024" | bc -l)"; }
median_of() { awk -v n="$1" -v f="$2" '$1 == n { print $f }' "$work/results" | median; }

run_ours() {  # <name> <binary> <list>
  rm -rf "$work/out"
  read -r wall rss < <(measure "$work/$1.time" "$2" "$3" "$mirror" "$work/out" 6)
  verify_tree "$work/out" "$3"
  record "$1" "$wall" "$rss"
}

# Ours, and the earlier build when there is one; which goes first alternates by round, so that
# neither always runs on the machine as the other left it.
run_builds() {  # <round> <list>
  if [[ -z $before ]]; then run_ours zenthor "$fetch" "$2"; return; fi
  if (( $1 % 2 )); then
    run_ours zenthor "$fetch" "$2"; run_ours before "$before" "$2"
  else
    run_ours before "$before" "$2"; run_ours zenthor "$fetch" "$2"
  fi
}

# -- capped --------------------------------------------------------------------------------
if [[ $part != uncapped ]]; then
root=$work/capped
make_files "$root" 32 256
start_nginx "$root" 8m
list=$root/list.txt
total=$(awk '{s += $2} END {print s}' "$list")
# The speed of one capped connection, measured over 3 s of the big file (a small file fits in
# the socket buffers and looks faster than the cap).
one=$(curl -s -o /dev/null --max-time 3 -w '%{speed_download}' "$mirror/mods/zenthor/zz_big.iwd" || true)
floor=$(echo "$total / (6 * $one)" | bc -l)
while read -r path size digest; do
  echo "$mirror/$path"; echo "  dir=$work/out/$(dirname "$path")"; echo "  out=$(basename "$path")"
  echo "  checksum=sha-256=$digest"
done < "$list" > "$work/aria2-input.txt"
: > "$work/results"
printf "== capped: %d files, %d bytes, one connection %.1f MB/s, floor %.2f s\n" \
  "$(wc -l < "$list")" "$total" "$(echo "$one / 1000000" | bc -l)" "$floor"
for round in $(seq 1 "$rounds"); do
  echo "round $round"
  run_builds "$round" "$list"
  rm -rf "$work/out"
  read -r wall rss < <(measure "$work/aria2.time" aria2c -j 1 -x 6 -s 6 -k 1M -i "$work/aria2-input.txt" \
    --allow-overwrite=true --auto-file-renaming=false --file-allocation=none \
    --console-log-level=error --summary-interval=0 --download-result=hide --quiet=true)
  verify_tree "$work/out" "$list"
  record aria2 "$wall" "$rss"
done
capped_ours=$(median_of zenthor 2); capped_aria=$(median_of aria2 2); capped_rss=$(median_of zenthor 3)
capped_before=$([[ -n $before ]] && median_of before 2 || echo 0)
capped_before_rss=$([[ -n $before ]] && median_of before 3 || echo 0)
rm -rf "$root" "$work/out"
fi

# -- uncapped ------------------------------------------------------------------------------
if [[ $part != capped ]]; then
root=$work/uncapped
make_files "$root" 64 512
start_nginx "$root" 0
list=$root/list.txt
total=$(awk '{s += $2} END {print s}' "$list")
: > "$work/results"
printf "== uncapped: %d files, %d bytes\n" "$(wc -l < "$list")" "$total"
for round in $(seq 1 "$rounds"); do
  echo "round $round"
  run_builds "$round" "$list"
  rm -rf "$work/out"; mkdir -p "$work/out"
  read -r wall rss < <(cd "$work/out" && measure "$work/curl.time" curl -sS -Z --parallel-max 6 \
    --create-dirs $(awk -v m="$mirror" '{print "-o " $1 " " m "/" $1}' "$list"))
  record curl "$wall" "$rss"
  # The same, made durable as ours is (each file is flushed before its rename): curl, then sync.
  rm -rf "$work/out"; mkdir -p "$work/out"
  read -r wall rss < <(cd "$work/out" && measure "$work/curl-sync.time" bash -c \
    'curl -sS -Z --parallel-max 6 --create-dirs "$@" && sync -f .' curl-sync \
    $(awk -v m="$mirror" '{print "-o " $1 " " m "/" $1}' "$list"))
  record curl+sync "$wall" "$rss"
done
free_ours=$(median_of zenthor 2); free_curl=$(median_of curl 2); free_rss=$(median_of zenthor 3)
free_synced=$(median_of curl+sync 2)
free_before=$([[ -n $before ]] && median_of before 2 || echo 0)
free_before_rss=$([[ -n $before ]] && median_of before 3 || echo 0)
fi

echo "== medians (scale 1/$scale)"
if [[ $part != uncapped ]]; then
printf "capped:   zenthor %.2f s, aria2 %.2f s, floor %.2f s: %.3f x aria2 (goal <= 1.05), %.3f x floor (goal <= 1.1)\n" \
  "$capped_ours" "$capped_aria" "$floor" "$(echo "$capped_ours / $capped_aria" | bc -l)" "$(echo "$capped_ours / $floor" | bc -l)"
[[ -n $before ]] && printf "          before %.2f s: %.3f x aria2\n" "$capped_before" "$(echo "$capped_before / $capped_aria" | bc -l)"
printf "peak memory: capped %.1f MiB (goal <= 64)\n" "$(echo "$capped_rss / 1024" | bc -l)"
[[ -n $before ]] && printf "             before %.1f MiB\n" "$(echo "$capped_before_rss / 1024" | bc -l)"
fi
[[ $part == capped ]] && exit 0
printf "uncapped: zenthor %.2f s, curl %.2f s: %.3f x curl (goal <= 1.2)\n" \
  "$free_ours" "$free_curl" "$(echo "$free_ours / $free_curl" | bc -l)"
printf "          curl then sync %.2f s: %.3f x curl+sync\n" \
  "$free_synced" "$(echo "$free_ours / $free_synced" | bc -l)"
[[ -n $before ]] && printf "          before %.2f s: %.3f x curl\n" "$free_before" "$(echo "$free_before / $free_curl" | bc -l)"
printf "peak memory: uncapped %.1f MiB (goal <= 64)\n" "$(echo "$free_rss / 1024" | bc -l)"
if [[ -n $before ]]; then
  printf "             before %.1f MiB\n" "$(echo "$free_before_rss / 1024" | bc -l)"
fi

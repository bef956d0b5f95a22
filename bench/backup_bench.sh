#!/usr/bin/env bash
# The game folder backup against `rsync -a` on the same pair of folders:
#   first   a first backup of a folder of mixed files (default 2 GiB) into an empty folder;
#   repeat  a backup of an unchanged folder of many small files (default 20,000) that is
#           already in place: metadata only, no file data read (the read counts come from strace).
# Usage: bench/backup_bench.sh [path/to/zenthor] [first MiB] [repeat files]
set -euo pipefail
zenthor=${1:-build/release/bin/zenthor}
first_mib=${2:-2048}
repeat_files=${3:-20000}
work=$(mktemp -d "${TMPDIR:-/tmp}/zenthor-backup-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"

make_game() {  # folder: iw3mp.exe, main/ and the files given by the caller
  mkdir -p "$1/main"
  printf 'MZ' >"$1/iw3mp.exe"
}

# Mixed sizes: a few large archives, many middle-sized and small files.
mixed="$work/mixed"
make_game "$mixed"
remaining=$((first_mib * 1024 * 1024))
sizes=(134217728 16777216 1048576 65536 4096)
i=0
while ((remaining > 0)); do
  size=${sizes[$((i % ${#sizes[@]}))]}
  ((size > remaining)) && size=$remaining
  mkdir -p "$mixed/main/d$((i % 16))"
  head -c "$size" /dev/urandom >"$mixed/main/d$((i % 16))/f$i.iwd"
  remaining=$((remaining - size))
  i=$((i + 1))
done
sync

echo "first backup of $(du -sh "$mixed" | cut -f1) in $(find "$mixed" -type f | wc -l) files"
hyperfine --runs 3 --prepare "rm -rf '$work/out-z' '$work/out-r'; sync; echo 3 >/proc/sys/vm/drop_caches || true" \
  "'$zenthor' backup --game-dir '$mixed' '$work/out-z'" \
  "rsync -a '$mixed/' '$work/out-r/'"

small="$work/small"
make_game "$small"
for ((d = 0; d < 100; d++)); do
  mkdir -p "$small/main/d$d"
  for ((f = 0; f < repeat_files / 100; f++)); do printf '%s' "$d-$f" >"$small/main/d$d/f$f"; done
done
"$zenthor" backup --game-dir "$small" "$work/small-z" >/dev/null
rsync -a "$small/" "$work/small-r/"
echo "repeat backup of $(find "$small" -type f | wc -l) unchanged files"
hyperfine --warmup 1 --runs 5 \
  "'$zenthor' backup --game-dir '$small' '$work/small-z'" \
  "rsync -a '$small/' '$work/small-r/'"
echo "system calls of one repeat backup (no read of file data expected):"
strace -f -c -e trace=read,openat,newfstatat,statx,copy_file_range \
  "$zenthor" backup --game-dir "$small" "$work/small-z" 2>&1 >/dev/null | tail -n 12

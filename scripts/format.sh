#!/usr/bin/env bash
# Formats the project's C++ sources with the one clang-format version the setup script installs.
#   bash scripts/format.sh           rewrites what differs
#   bash scripts/format.sh --check   lists what differs and fails, changing nothing; also fails on
#                                    an #include against the layering (scripts/check_includes.py)
set -euo pipefail
cd "$(dirname "$0")/.."

clang_format=clang-format-14
mapfile -t sources < <(git ls-files -- '*.cpp' '*.hpp')
if [[ "${1:-}" == "--check" ]]; then
  "$clang_format" --dry-run -Werror "${sources[@]}"
  echo "format: ${#sources[@]} files formatted as .clang-format says"
  python3 scripts/check_includes.py
else
  "$clang_format" -i "${sources[@]}"
fi

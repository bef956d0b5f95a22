#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need; with --packaging
# also what scripts/package-linux.sh needs to make and check the Debian package, and with
# --windows what the Windows cross-build and its tests under Wine need.
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git clang-format-14
  # libraries
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libfmt-dev libcli11-dev
  libimgui-dev libglfw3-dev libgl-dev libstb-dev fonts-inter fonts-play ca-certificates
  # tests and fuzzing
  libgtest-dev libgmock-dev libcpp-httplib-dev clang libclang-rt-14-dev clang-16 libclang-rt-16-dev
  xvfb xauth xdotool imagemagick openssl libx11-dev openarena-server qstat
  fonts-wqy-microhei  # a CJK font for the tests of glyphs added on demand
  # benchmarks and their peers
  libbenchmark-dev hyperfine nginx-light aria2 curl rsync strace
)
for option in "$@"; do
  case "$option" in
    --packaging)
      # the manual page, the package and its checks
      packages+=(help2man dpkg-dev fakeroot desktop-file-utils appstream lintian man-db)
      ;;
    --windows)
      # the MinGW-w64 compiler with POSIX threads, Wine to run its programs, and GoogleTest's
      # sources to build it for Windows
      packages+=(g++-mingw-w64-x86-64-posix wine64 googletest)
      ;;
    *) echo "setup: unknown option $option (--packaging, --windows)" >&2; exit 2 ;;
  esac
done

# One dpkg-query for the whole list keeps the no-op run quick.
declare -A installed=()
while read -r name state; do
  [[ "$state" == "installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

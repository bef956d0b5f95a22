#!/usr/bin/env bash
# Builds the Debian package dist/zenthor_{version}_amd64.deb from the release build: the launcher,
# `zenthor` and `zenthor-serve` in /usr/bin, the menu entry, icons, AppStream metadata and manual
# pages.
#
#   scripts/package-linux.sh [--check] [-DZENTHOR_DEFAULT_MANIFEST_URL=https://.../manifest.json]
#
# Further -D options go to CMake: a host's packagers name their file list there, as a package
# installs no launcher.json beside the programs. --check then validates the package and installs,
# uses and removes it on this machine (packaging/linux/check.sh; it changes the system, so it is
# not part of scripts/test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

check=0
cmake_options=()
for argument in "$@"; do
  case "$argument" in
    --check) check=1 ;;
    -D*) cmake_options+=("$argument") ;;
    *)
      echo "usage: scripts/package-linux.sh [--check] [-DNAME=VALUE ...]" >&2
      exit 2
      ;;
  esac
done

bash scripts/setup.sh --packaging
# A compiler cache speeds repeated packaging where one is installed; nothing needs it.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR-$PWD}
fi

# Only what the package holds is built: the release build's tests are not needed for it.
cmake --preset release -DZENTHOR_PACKAGE_LINUX=ON -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON \
  "${cmake_options[@]}"
cmake --build --preset release --target zenthor zenthor-serve zenthor-launcher zenthor_package_files

version=$(sed -n 's/^project(zenthor_launcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
architecture=$(dpkg --print-architecture)
package="dist/zenthor_${version}_${architecture}.deb"
rm -f "$package"
(cd build/release && cpack -G DEB)
echo "package-linux: wrote $package"
dpkg-deb --info "$package" | sed -n '/Package:/,$p'

if ((check)); then
  bash packaging/linux/check.sh "$package"
fi

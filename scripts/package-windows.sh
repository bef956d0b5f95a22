#!/usr/bin/env bash
# Builds dist/zenthor-{version}-win64.zip from the Windows release build (MinGW-w64): zenthor.exe,
# linked statically so that it needs nothing beside it, and a short README.
#
#   scripts/package-windows.sh [-DZENTHOR_DEFAULT_MANIFEST_URL=https://.../manifest.json]
#
# Further -D options go to CMake: a host's packagers name their file list there.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake_options=()
for argument in "$@"; do
  case "$argument" in
    -D*) cmake_options+=("$argument") ;;
    *)
      echo "usage: scripts/package-windows.sh [-DNAME=VALUE ...]" >&2
      exit 2
      ;;
  esac
done

bash scripts/setup.sh --windows
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER-ccache}
  export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER-ccache}
  export CCACHE_BASEDIR=${CCACHE_BASEDIR-$PWD}
fi

cmake --preset windows-release "${cmake_options[@]}" >/dev/null
cmake --build --preset windows-release --target zenthor

version=$(sed -n 's/^project(zenthor_launcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="zenthor-${version}-win64"
staging=build/windows-release/package/$name
rm -rf "$staging"
mkdir -p "$staging" dist
cp build/windows-release/bin/zenthor.exe "$staging/"
x86_64-w64-mingw32-strip "$staging/zenthor.exe"
# Windows line ends, for Notepad.
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' packaging/windows/README.txt >"$staging/README.txt"

archive=$PWD/dist/$name.zip
rm -f "$archive"
(cd "$(dirname "$staging")" && cmake -E tar cf "$archive" --format=zip "$name")
echo "package-windows: wrote dist/$name.zip"
cmake -E tar tf "$archive"

#!/usr/bin/env bash
# Builds dist/zenthor-{version}-win64.zip from the Windows release build (MinGW-w64): the launcher
# zenthor-launcher.exe, the command line zenthor.exe with its local web server zenthor-serve.exe
# (each linked statically, so that nothing else is needed beside them), an example launcher.json
# for distributors, a short README and the host's guide.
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
cmake --build --preset windows-release --target zenthor-launcher zenthor zenthor-serve

version=$(sed -n 's/^project(zenthor_launcher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="zenthor-${version}-win64"
staging=build/windows-release/package/$name
rm -rf "$staging"
mkdir -p "$staging" dist
for program in zenthor-launcher zenthor zenthor-serve; do
  cp "build/windows-release/bin/$program.exe" "$staging/"
  x86_64-w64-mingw32-strip "$staging/$program.exe"
done
# Windows line ends, for Notepad. The example is not called launcher.json: beside the launcher
# that name is read, and would send players to the example's address.
for text in README.txt launcher.example.json; do
  sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "packaging/windows/$text" >"$staging/$text"
done
sed -e 's/$/\r/' docs/hosting.md >"$staging/hosting.md"

archive=$PWD/dist/$name.zip
rm -f "$archive"
(cd "$(dirname "$staging")" && cmake -E tar cf "$archive" --format=zip "$name")
echo "package-windows: wrote dist/$name.zip"
cmake -E tar tf "$archive"

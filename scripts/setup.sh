#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need; with --packaging
# also what scripts/package-linux.sh needs to make and check the Debian package, and with
# --windows what the Windows cross-build and its tests under Wine need, and builds libcurl and GLFW
# for Windows from Debian's source packages and unpacks ImGui's (once; build/deps/windows/ keeps
# them).
# Safe to run again: it only calls apt-get when something is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

windows=0

packages=(
  # build
  build-essential cmake ninja-build pkg-config git clang-format-14 ccache
  # libraries
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libsimdjson-dev libfmt-dev libcli11-dev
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
      # libcurl's source package is unpacked and configured with these
      packages+=(dpkg-dev)
      # the HTTPS tests' relay on the Linux side (tests/support/tls_relay.py)
      packages+=(python3)
      windows=1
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

((windows)) || exit 0

# Five libraries for Windows come from Debian's own source packages, into build/deps/windows:
#   libcurl     cross-built as a static library on Schannel (the system's TLS, so no OpenSSL) with
#               nothing optional in it
#   cpp-httplib the tests' HTTP server as one header (Debian's binary package splits it into a
#               Linux library)
#   simdjson    the fast JSON reader as its one source and header (cmake/windows_dependencies.cmake
#               compiles it; Debian's binary package is a Linux library)
#   GLFW        cross-built as a static library with its own CMake: the launcher's window is the
#               same GLFW window on both systems, so app/core/glfw_window.cpp and every screen
#               serve Windows unchanged instead of a second window class on raw Win32
#   ImGui       the core sources and the GLFW and OpenGL 3 back ends, the ones Debian's Linux
#               library holds; the Windows build compiles them itself (cmake/windows_dependencies.cmake)
# stb needs no source package: its Linux headers are the whole library (libstb-dev).
# Each has a stamp naming the version taken and the recipe; while the recipe is the same, a later
# setup does nothing (remove build/deps/windows to take a newer Debian version).
deps=$PWD/build/deps/windows
curl_prefix=$deps/curl
curl_recipe="schannel-static-1"
httplib_prefix=$deps/cpp-httplib
httplib_recipe="single-header-1"
simdjson_prefix=$deps/simdjson
simdjson_recipe="single-source-1"
glfw_prefix=$deps/glfw
glfw_recipe="static-1"
imgui_prefix=$deps/imgui
imgui_recipe="glfw-opengl3-sources-1"
curl_configure=(
  --host=x86_64-w64-mingw32 --prefix="$curl_prefix"
  # Schannel alone (curl refuses --without-ssl beside it: choosing one TLS library is enough)
  --disable-shared --enable-static --with-schannel
  # only HTTP and HTTPS
  --disable-ftp --disable-file --disable-ldap --disable-ldaps --disable-rtsp --disable-dict
  --disable-telnet --disable-tftp --disable-pop3 --disable-imap --disable-smb --disable-smtp
  --disable-gopher --disable-mqtt --disable-manual
  # no optional library: every one would have to be cross-built too
  --without-zlib --without-brotli --without-zstd --without-nghttp2 --without-ngtcp2
  --without-nghttp3 --without-libpsl --without-libidn2 --without-librtmp --without-libssh2
  --without-libssh --without-libgsasl
  # Schannel takes the system's roots; a bundle path of the build machine must not be baked in
  --without-ca-bundle --without-ca-path --without-ca-fallback
)

up_to_date() {  # up_to_date PREFIX RECIPE FILE
  [[ -f $1/stamp && -f $1/$3 ]] && grep -qx "recipe $2" "$1/stamp"
}
curl_done=0
httplib_done=0
simdjson_done=0
glfw_done=0
imgui_done=0
up_to_date "$curl_prefix" "$curl_recipe" lib/libcurl.a && curl_done=1
up_to_date "$httplib_prefix" "$httplib_recipe" include/httplib.h && httplib_done=1
up_to_date "$simdjson_prefix" "$simdjson_recipe" src/simdjson.cpp && simdjson_done=1
up_to_date "$glfw_prefix" "$glfw_recipe" lib/libglfw3.a && glfw_done=1
up_to_date "$imgui_prefix" "$imgui_recipe" include/imgui.h && imgui_done=1
((curl_done && httplib_done && simdjson_done && glfw_done && imgui_done)) && exit 0

log=$deps/build.log
mkdir -p "$deps"
: >"$log"
fail_with_log() {
  echo "setup: $1 (log: $log)" >&2
  tail -n 60 "$log" >&2
  exit 1
}

# A deb-src list with the machine's own Debian sources, kept in build/deps and given to apt on
# its command line only: the machine's apt set-up is left as it is.
rm -rf "$deps/apt"
mkdir -p "$deps/apt/lists/partial"
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
  source_list=$deps/apt/deb-src.sources
  sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$source_list"
elif [[ -f /etc/apt/sources.list ]]; then
  source_list=$deps/apt/deb-src.list
  sed -nE 's/^deb([[:space:]])/deb-src\1/p' /etc/apt/sources.list >"$source_list"
else
  echo "setup: no Debian source configured (/etc/apt/sources.list.d/debian.sources or" \
    "/etc/apt/sources.list)" >&2
  exit 1
fi
apt_options=(-o "Dir::Etc::sourcelist=$source_list" -o Dir::Etc::sourceparts=/dev/null
  -o "Dir::State::Lists=$deps/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o "APT::Sandbox::User=$(id -un)")
apt-get "${apt_options[@]}" update >>"$log" 2>&1 || fail_with_log "apt-get update of the deb-src list failed"

# fetch_source NAME: downloads and unpacks Debian's source package NAME into $deps/src/NAME and
# sets `version` to the version taken.
fetch_source() {
  rm -rf "$deps/src/$1" "$deps/src/$1"_*
  mkdir -p "$deps/src"
  (cd "$deps/src" && apt-get "${apt_options[@]}" source --download-only "$1") >>"$log" 2>&1 \
    || fail_with_log "apt-get source $1 failed"
  local dsc
  dsc=$(ls "$deps/src/$1"_*.dsc)
  version=$(sed -n 's/^Version: //p' "$dsc")
  (cd "$deps/src" && dpkg-source --no-check -x "$dsc" "$1") >>"$log" 2>&1 \
    || fail_with_log "unpacking $dsc failed"
}

if ((!curl_done)); then
  started=$SECONDS
  echo "setup: building libcurl for Windows from Debian's source package (once)"
  fetch_source curl
  rm -rf "$curl_prefix"
  (
    cd "$deps/src/curl" && ./configure "${curl_configure[@]}" && make -C lib -j"$(nproc)" &&
      make -C lib install && make -C include install
  ) >>"$log" 2>&1 || fail_with_log "building libcurl $version for Windows failed"
  printf 'curl %s\nrecipe %s\n' "$version" "$curl_recipe" >"$curl_prefix/stamp"
  echo "setup: libcurl $version for Windows built in $((SECONDS - started)) s"
fi

if ((!httplib_done)); then
  fetch_source cpp-httplib
  rm -rf "$httplib_prefix"
  mkdir -p "$httplib_prefix/include"
  cp "$deps/src/cpp-httplib/httplib.h" "$httplib_prefix/include/httplib.h"
  printf 'cpp-httplib %s\nrecipe %s\n' "$version" "$httplib_recipe" >"$httplib_prefix/stamp"
  echo "setup: cpp-httplib $version's single header taken for the Windows tests"
fi

if ((!simdjson_done)); then
  fetch_source simdjson
  rm -rf "$simdjson_prefix"
  mkdir -p "$simdjson_prefix/include" "$simdjson_prefix/src"
  cp "$deps/src/simdjson/singleheader/simdjson.h" "$simdjson_prefix/include/"
  cp "$deps/src/simdjson/singleheader/simdjson.cpp" "$simdjson_prefix/src/"
  printf 'simdjson %s\nrecipe %s\n' "$version" "$simdjson_recipe" >"$simdjson_prefix/stamp"
  echo "setup: simdjson $version's single source taken for Windows"
fi

if ((!glfw_done)); then
  started=$SECONDS
  echo "setup: building GLFW for Windows from Debian's source package (once)"
  fetch_source glfw3
  rm -rf "$glfw_prefix" "$deps/src/glfw3-build"
  (
    cmake -S "$deps/src/glfw3" -B "$deps/src/glfw3-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$glfw_prefix" -DBUILD_SHARED_LIBS=OFF \
      -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF &&
      cmake --build "$deps/src/glfw3-build" -j"$(nproc)" &&
      cmake --install "$deps/src/glfw3-build"
  ) >>"$log" 2>&1 || fail_with_log "building GLFW $version for Windows failed"
  printf 'glfw3 %s\nrecipe %s\n' "$version" "$glfw_recipe" >"$glfw_prefix/stamp"
  echo "setup: GLFW $version for Windows built in $((SECONDS - started)) s"
fi

if ((!imgui_done)); then
  fetch_source imgui
  rm -rf "$imgui_prefix"
  mkdir -p "$imgui_prefix/include/backends" "$imgui_prefix/src"
  source=$deps/src/imgui
  cp "$source"/imconfig.h "$source"/imgui.h "$source"/imgui_internal.h "$source"/imstb_*.h \
    "$imgui_prefix/include/"
  cp "$source"/imgui.cpp "$source"/imgui_draw.cpp "$source"/imgui_tables.cpp \
    "$source"/imgui_widgets.cpp "$imgui_prefix/src/"
  for backend in glfw opengl3; do
    cp "$source"/backends/imgui_impl_"$backend".* "$imgui_prefix/include/backends/"
  done
  cp "$source"/backends/imgui_impl_opengl3_loader.h "$imgui_prefix/include/backends/"
  mv "$imgui_prefix"/include/backends/*.cpp "$imgui_prefix/src/"
  printf 'imgui %s\nrecipe %s\n' "$version" "$imgui_recipe" >"$imgui_prefix/stamp"
  echo "setup: ImGui $version's sources and its GLFW and OpenGL 3 back ends taken for Windows"
fi

#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need; with --packaging
# also what scripts/package-linux.sh needs to make and check the Debian package, and with
# --windows what the Windows cross-build and its tests under Wine need, and builds libcurl and GLFW
# for Windows from Debian's source packages and unpacks ImGui's (once per machine, in a cache
# outside the clone: see below).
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

# Five libraries for Windows come from Debian's own source packages:
#   libcurl     cross-built as a static library on Schannel (the system's TLS, so no OpenSSL) with
#               nothing optional in it
#   cpp-httplib the tests' HTTP server as one header (Debian's binary package splits it into a
#               Linux library)
#   simdjson    the fast JSON reader as its one source and header (cmake/windows_dependencies.cmake
#               compiles it; Debian's binary package is a Linux library)
#   GLFW        cross-built as a static library with its own CMake: the launcher's window is the
#               same GLFW window on both systems, so the window code and every screen serve Windows
#               unchanged instead of a second window class on raw Win32
#   ImGui       the core sources and the GLFW and OpenGL 3 back ends, the ones Debian's Linux
#               library holds; the Windows build compiles them itself (cmake/windows_dependencies.cmake)
# stb needs no source package: its Linux headers are the whole library (libstb-dev).
#
# They are made once per machine, outside every clone, in a folder named by the library, the
# Debian version taken (that of the installed Linux package built from the same source), the
# compiler for the two that are compiled, and the recipe below; a clone's build/deps/windows/NAME
# is a link to it. A new Debian version, compiler or recipe makes a new folder; an unchanged one
# is reused at once by every clone. ZENTHOR_CACHE_DIR moves the whole cache (default
# $XDG_CACHE_HOME/zenthor, else ~/.cache/zenthor).
cache_root=${ZENTHOR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/zenthor}
store=$cache_root/windows-deps
links=$PWD/build/deps/windows
mkdir -p "$store" "$links"

# name | Debian source | Linux package of the same source | compiled | recipe | file that shows it is whole
recipes=(
  "curl|curl|libcurl4-openssl-dev|yes|schannel-static-1|lib/libcurl.a"
  "cpp-httplib|cpp-httplib|libcpp-httplib-dev|no|single-header-1|include/httplib.h"
  "simdjson|simdjson|libsimdjson-dev|no|single-source-1|src/simdjson.cpp"
  "glfw|glfw3|libglfw3-dev|yes|static-1|lib/libglfw3.a"
  "imgui|imgui|libimgui-dev|no|glfw-opengl3-sources-1|include/imgui.h"
)
compiler=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix)
curl_configure=(
  --host=x86_64-w64-mingw32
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

# The folder each library belongs in, from what is installed now.
declare -A wanted=()
missing=()
for row in "${recipes[@]}"; do
  IFS='|' read -r name source package compiled recipe whole <<<"$row"
  version=$(dpkg-query -W -f='${Version}' "$package")
  key="$name-$version-$recipe"
  [[ $compiled == yes ]] && key="$name-$version-mingw$compiler-$recipe"
  wanted[$name]=$store/${key//[:~]/_}
  [[ -f ${wanted[$name]}/$whole ]] || missing+=("$row")
done

link_all() {
  rm -rf "${links:?}/apt" "$links/src" "$links/build.log"  # what an older setup left in the clone
  for name in "${!wanted[@]}"; do
    [[ -L $links/$name || ! -e $links/$name ]] || rm -rf "${links:?}/$name"  # a copy of old
    ln -sfn "${wanted[$name]}" "$links/$name"
  done
}
if ((${#missing[@]} == 0)); then
  link_all
  exit 0
fi

# One builder at a time per machine: a second clone waits, then finds the work done.
exec 9>"$store/.lock"
flock 9

work=$(mktemp -d "$store/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$store/build.log
: >"$log"
fail_with_log() {
  echo "setup: $1 (log: $log)" >&2
  tail -n 60 "$log" >&2
  exit 1
}

# A deb-src list with the machine's own Debian sources, given to apt on its command line only:
# the machine's apt set-up is left as it is.
mkdir -p "$work/apt/lists/partial"
if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
  source_list=$work/apt/deb-src.sources
  sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$source_list"
elif [[ -f /etc/apt/sources.list ]]; then
  source_list=$work/apt/deb-src.list
  sed -nE 's/^deb([[:space:]])/deb-src\1/p' /etc/apt/sources.list >"$source_list"
else
  echo "setup: no Debian source configured (/etc/apt/sources.list.d/debian.sources or" \
    "/etc/apt/sources.list)" >&2
  exit 1
fi
apt_options=(-o "Dir::Etc::sourcelist=$source_list" -o Dir::Etc::sourceparts=/dev/null
  -o "Dir::State::Lists=$work/apt/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
  -o "APT::Sandbox::User=$(id -un)")
apt_updated=0

# fetch_source SOURCE PACKAGE: downloads and unpacks Debian's source package SOURCE, at the
# version of the installed PACKAGE when the archive still has it, into $work/src/SOURCE; sets
# `version` to the version taken.
fetch_source() {
  if ((!apt_updated)); then
    apt-get "${apt_options[@]}" update >>"$log" 2>&1 || fail_with_log "apt-get update of the deb-src list failed"
    apt_updated=1
  fi
  local installed=${2%%+b*}
  mkdir -p "$work/src"
  (cd "$work/src" && { apt-get "${apt_options[@]}" source --download-only "$1=$installed" ||
    apt-get "${apt_options[@]}" source --download-only "$1"; }) >>"$log" 2>&1 \
    || fail_with_log "apt-get source $1 failed"
  local dsc
  dsc=$(ls "$work/src/$1"_*.dsc)
  version=$(sed -n 's/^Version: //p' "$dsc")
  (cd "$work/src" && dpkg-source --no-check -x "$dsc" "$1") >>"$log" 2>&1 \
    || fail_with_log "unpacking $dsc failed"
}

# make_curl PREFIX, make_cpp_httplib PREFIX, ...: put the library into PREFIX from $work/src.
make_curl() {
  (
    cd "$work/src/curl" && ./configure "${curl_configure[@]}" --prefix="$1" &&
      make -C lib -j"$(nproc)" && make -C lib install && make -C include install
  ) >>"$log" 2>&1
}
make_cpp_httplib() {
  mkdir -p "$1/include" && cp "$work/src/cpp-httplib/httplib.h" "$1/include/httplib.h"
}
make_simdjson() {
  mkdir -p "$1/include" "$1/src" &&
    cp "$work/src/simdjson/singleheader/simdjson.h" "$1/include/" &&
    cp "$work/src/simdjson/singleheader/simdjson.cpp" "$1/src/"
}
make_glfw() {
  (
    cmake -S "$work/src/glfw3" -B "$work/src/glfw3-build" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$1" -DBUILD_SHARED_LIBS=OFF \
      -DGLFW_BUILD_EXAMPLES=OFF -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF &&
      cmake --build "$work/src/glfw3-build" -j"$(nproc)" &&
      cmake --install "$work/src/glfw3-build"
  ) >>"$log" 2>&1
}
make_imgui() {
  local source=$work/src/imgui
  mkdir -p "$1/include/backends" "$1/src" &&
    cp "$source"/imconfig.h "$source"/imgui.h "$source"/imgui_internal.h "$source"/imstb_*.h \
      "$1/include/" &&
    cp "$source"/imgui.cpp "$source"/imgui_draw.cpp "$source"/imgui_tables.cpp \
      "$source"/imgui_widgets.cpp "$1/src/" &&
    for backend in glfw opengl3; do cp "$source"/backends/imgui_impl_"$backend".* "$1/include/backends/"; done &&
    cp "$source"/backends/imgui_impl_opengl3_loader.h "$1/include/backends/" &&
    mv "$1"/include/backends/*.cpp "$1/src/"
}

for row in "${missing[@]}"; do
  IFS='|' read -r name source package compiled recipe whole <<<"$row"
  target=${wanted[$name]}
  [[ -f $target/$whole ]] && continue  # another clone made it while this one waited
  started=$SECONDS
  echo "setup: making $name for Windows from Debian's source package (once per machine)"
  fetch_source "$source" "$(dpkg-query -W -f='${Version}' "$package")"
  partial=$work/made-$name
  rm -rf "$partial"
  "make_${name//-/_}" "$partial" || fail_with_log "making $name $version for Windows failed"
  printf '%s %s\nrecipe %s\n' "$source" "$version" "$recipe" >"$partial/stamp"
  [[ $compiled == yes ]] && printf 'compiler x86_64-w64-mingw32-g++-posix %s\n' "$compiler" >>"$partial/stamp"
  # Moved into place whole, so that a folder that is there is always complete.
  rm -rf "$target"
  mv "$partial" "$target"
  rm -rf "$work/src"
  echo "setup: $name $version for Windows ready in $((SECONDS - started)) s"
done
link_all

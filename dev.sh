#!/usr/bin/env bash
# Builds, tests and runs trilab on Debian, installing whatever Debian packages are missing.
#
#   ./dev.sh run             build and start the window (in build-run/)
#   ./dev.sh test            build and run the whole test suite (in build/)
#   ./dev.sh test-sanitize   the same tests, built with AddressSanitizer and UBSan
#   ./dev.sh bench           build and run the benchmarks
#   ./dev.sh package         build build-package/trilab_<version>_amd64.deb and check it
#   ./dev.sh windows         cross-build trilab.exe and its tests for Windows (in build-windows/),
#                            run them under Wine and Xvfb, and make the portable zip
#   ./dev.sh windows-screenshots   the same, then the window's pictures in docs/
#   ./dev.sh --help          this text
#
# Each command has a build directory of its own and names every option it relies on, so that
# no command inherits another's cached settings. Sourced, the script only defines them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(
  g++ cmake ninja-build                  # toolchain
  clang-format                           # the tests check the tree's layout
  qt6-base-dev libgl-dev                 # Qt 6 Widgets, Gui and Test
  libgtest-dev libbenchmark-dev          # tests and benchmarks
  libcli11-dev nlohmann-json3-dev        # trilab-cli
  libtbb-dev                             # trilab-cli: agree and map on every core
  libfast-float-dev                      # trilab-cli: check --input's numbers, read fast
  libcgal-dev libgeos-dev libboost-dev   # the methods people use instead, beside the four
  zlib1g-dev                             # trilab-cli: map's PNG
  binutils-mingw-w64-x86-64              # checks the Windows resource script
  librsvg2-bin imagemagick               # checks that the icons are the scalable one's design
  fonts-liberation2                      # a font with Tahoma's widths where Tahoma is missing
  libxkbcommon-dev                       # Qt's optional keyboard library, so that configuring finds it
  dpkg-dev                               # the .deb: build flags and dependencies
  lintian desktop-file-utils appstream   # and its checks
  python3-jsonschema                     # checks study's JSON against docs/study.schema.json
  qt6-charts-dev qt6-svg-dev             # trilab-cli report: its charts, drawn as SVG
  chromium python3-websocket             # opens the report in a headless browser to check it
  optipng                                # keeps the report's screenshot in docs/ small
  groff-base                             # renders the manual page in the tests, at three widths
  locales                                # the tests make decimal-comma locales with localedef
)

# The Windows build: a cross compiler, Wine to run its programs, and a display for the window.
windows_packages=(
  cmake ninja-build                      # toolchain
  g++-mingw-w64-x86-64-posix             # the cross compiler with std::thread (POSIX threads)
  libgtest-dev                           # GoogleTest's sources, built for Windows
  wine64 fonts-wine xvfb                 # runs the programs and the window; Wine's Tahoma and Marlett
  locales                                # ru_RU.UTF-8, from which Wine takes its decimal comma
  zip nsis                               # the portable archive and the installer
)

# install_missing [PACKAGE...]: the given packages, by default the Linux build's.
install_missing() {
  [ $# -gt 0 ] || set -- "${packages[@]}"
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# ccache where it is installed (CMAKE_CXX_COMPILER_LAUNCHER in the environment overrides it,
# empty for none). Paths under the source folder are hashed relative to it, so that another
# clone or worktree finds these objects in the cache.
compiler_launcher() {
  if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER+set}" ]; then
    echo "$CMAKE_CXX_COMPILER_LAUNCHER"
  elif command -v ccache >/dev/null; then
    echo ccache
  fi
}
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"

# configure DIR [cmake options...]
configure() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTRILAB_WARNINGS_AS_ERRORS=ON \
    -DCMAKE_CXX_COMPILER_LAUNCHER="$(compiler_launcher)" "$@"
}

# build DIR [cmake options...]
build() {
  configure "$@"
  cmake --build "$1"
}

run_tests() {
  local dir=$1; shift
  build "$dir" "$@"
  # A suite that finds no test has tested nothing: that is a failure, not a pass.
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)"
}

run_dir=build-run
run_options=(-DCMAKE_BUILD_TYPE=Release -DTRILAB_BUILD_TESTS=OFF)
test_dir=build
test_options=(-DCMAKE_BUILD_TYPE=Release -DTRILAB_BUILD_TESTS=ON -DTRILAB_SANITIZE=OFF)
# Debug information names the source folder as ".", as the package's does, so that ccache
# shares these objects between clones too (it otherwise keys them on the build folder). -O1, as
# the sanitizers' authors advise: several times faster than -O0, with assertions still on.
sanitize_options=(-DCMAKE_BUILD_TYPE=Debug -DTRILAB_BUILD_TESTS=ON -DTRILAB_SANITIZE=ON
  "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$PWD=. -O1")

windows_dir=build-windows
windows_options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
  -DTRILAB_BUILD_UI=OFF -DTRILAB_BUILD_CLI=OFF -DTRILAB_BUILD_PEERS=OFF -DTRILAB_BUILD_BENCH=OFF
  -DTRILAB_BUILD_WIN32_UI=ON -DTRILAB_BUILD_TESTS=ON -DTRILAB_GTEST_SOURCE=/usr/src/googletest)

usage() {
  sed -n '2,/^set -e/{/^#/p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
}

[[ "${BASH_SOURCE[0]}" == "$0" ]] || return 0

case "${1:-}" in
  run)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "trilab needs a display; without one, run it under Xvfb: apt-get install xvfb && xvfb-run -a ./dev.sh run" >&2
      exit 1
    fi
    install_missing
    build "$run_dir" "${run_options[@]}"
    exec "$run_dir"/ui/qt/trilab
    ;;
  test)
    install_missing
    run_tests "$test_dir" "${test_options[@]}"
    ;;
  test-sanitize)
    install_missing
    run_tests build-sanitize "${sanitize_options[@]}"
    ;;
  bench)
    install_missing
    build build-bench -DCMAKE_BUILD_TYPE=Release -DTRILAB_BUILD_TESTS=OFF -DTRILAB_BUILD_UI=OFF \
      -DTRILAB_BUILD_CLI=OFF -DTRILAB_BUILD_BENCH=ON
    build-bench/bench/trilab_bench "${@:2}"
    ;;
  package)
    install_missing
    # Debian's own compiler and linker flags, hardening included.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
      build build-package -DCMAKE_BUILD_TYPE=Release -DTRILAB_BUILD_TESTS=OFF
    (cd build-package && cpack -G DEB)
    deb=$(ls build-package/trilab_*_amd64.deb)
    bash packaging/check-package.sh --build build-package
    echo "Built $deb; install it as root with: apt-get install ./$deb"
    ;;
  windows)
    install_missing "${windows_packages[@]}"
    exec bash tools/windows-build.sh "$windows_dir" "${windows_options[@]}"
    ;;
  windows-screenshots)
    install_missing "${windows_packages[@]}" imagemagick optipng
    TRILAB_WINDOWS_SCREENSHOTS=$PWD/docs exec bash tools/windows-build.sh "$windows_dir" "${windows_options[@]}"
    ;;
  -h|--help|help)
    usage
    ;;
  *)
    usage >&2
    exit 2
    ;;
esac

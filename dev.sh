#!/usr/bin/env bash
# Builds, tests and runs trilab on Debian, installing whatever Debian packages are missing.
#
#   ./dev.sh run             build and start the window
#   ./dev.sh test            build and run the whole test suite
#   ./dev.sh test-sanitize   the same tests, built with AddressSanitizer and UBSan
#   ./dev.sh bench           build and run the benchmarks
#   ./dev.sh package         build build-package/trilab_<version>_amd64.deb and check it
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  g++ cmake ninja-build                  # toolchain
  qt6-base-dev libgl-dev                 # Qt 6 Widgets, Gui and Test
  libgtest-dev libbenchmark-dev          # tests and benchmarks
  libcli11-dev nlohmann-json3-dev        # trilab-cli
  libtbb-dev                             # trilab-cli: agree and map on every core
  libcgal-dev libgeos-dev libboost-dev   # the methods people use instead, beside the four
  zlib1g-dev                             # trilab-cli: map's PNG
  binutils-mingw-w64-x86-64              # checks the Windows resource script
  fonts-liberation2                      # a font with Tahoma's widths where Tahoma is missing
  dpkg-dev help2man                      # the .deb: build flags, dependencies, trilab-cli(1)
  lintian desktop-file-utils appstream   # and its checks
  python3-jsonschema                     # checks study's JSON against docs/study.schema.json
)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q "${missing[@]}"
}

# build DIR [cmake options...]
build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DTRILAB_WARNINGS_AS_ERRORS=ON "$@"
  cmake --build "$dir"
}

run_tests() {
  local dir=$1; shift
  build "$dir" "$@"
  ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
}

case "${1:-}" in
  run)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release -DTRILAB_BUILD_TESTS=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "trilab needs a display; without one, run it under Xvfb: apt-get install xvfb && xvfb-run -a ./dev.sh run" >&2
      exit 1
    fi
    exec build/ui/trilab
    ;;
  test)
    install_missing
    run_tests build -DCMAKE_BUILD_TYPE=Release
    ;;
  test-sanitize)
    install_missing
    run_tests build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTRILAB_SANITIZE=ON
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
    bash packaging/check-package.sh "$deb"
    echo "Built $deb; install it with: sudo apt install ./$deb"
    ;;
  *)
    sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Checks a trilab .deb as Debian's tools see it: lintian with no errors, a valid desktop entry
# and AppStream metadata, manual pages, and a packaged trilab-cli that runs.
#
#   check-package.sh FILE.deb         check that package
#   check-package.sh --build DIR      pack the build tree DIR with CPack first, then check it
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "${1:-}" = "--build" ]; then
  cpack --config "$2/CPackConfig.cmake" -G DEB -B "$work/pack" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
  deb=$(ls "$work"/pack/trilab_*_amd64.deb)
else
  deb=$1
fi
passes=0 failures=0
check() {
  local name=$1
  shift
  if "$@" >"$work/out" 2>&1; then
    passes=$((passes + 1))
  else
    echo "FAIL $name: $*"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}

root="$work/root"
dpkg-deb -x "$deb" "$root"
check lintian_finds_no_error lintian --fail-on error "$deb"
check desktop_entry_is_valid desktop-file-validate "$root/usr/share/applications/trilab.desktop"
check appstream_metadata_is_valid appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
check depends_on_the_qt_runtime bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"
for page in trilab trilab-cli; do
  check "man_page_$page" bash -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q '^.SH'"
done
check man_page_lists_exit_statuses bash -c "zcat '$root/usr/share/man/man1/trilab-cli.1.gz' | grep -q 'EXIT STATUS'"
check packaged_cli_runs bash -c "'$root/usr/bin/trilab-cli' check 10 10 200 50 60 180 80 80 | grep -Eq '^exact +inside'"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

#!/usr/bin/env bash
# Checks a trilab .deb as Debian's tools see it: lintian with no errors, a valid desktop entry
# and AppStream tree, the dependencies the window needs, manual pages with a section per
# trilab-cli command, a packaged trilab-cli that runs without Qt and draws through its helper,
# one version in the program, the changelog, NEWS, the manual pages and AppStream, the docs,
# a bash completion that completes, one description in the package and in AppStream, and, from
# a build tree, a package whose bytes do not depend on when it was packed.
#
#   check-package.sh FILE.deb         check that package
#   check-package.sh --build DIR      pack the build tree DIR twice with CPack, then check it
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

if [ "${1:-}" = "--build" ]; then
  for pack in pack1 pack2; do
    cpack --config "$2/CPackConfig.cmake" -G DEB -B "$work/$pack" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
    sleep 1 # a clock that leaks into the package shows up as a difference
  done
  deb=$(ls "$work"/pack1/trilab_*_amd64.deb)
  check two_packings_are_identical cmp "$deb" "$(ls "$work"/pack2/trilab_*_amd64.deb)"
else
  deb=$1
fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
check lintian_finds_no_error lintian --fail-on error "$deb"
check desktop_entry_is_valid desktop-file-validate "$root/usr/share/applications/trilab.desktop"
check appstream_tree_is_valid appstreamcli validate-tree --no-net "$root"
check depends_on_the_qt_runtime bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6widgets6"
# The window's captions fit only in a font with Tahoma's widths.
check depends_on_the_layout_font bash -c "dpkg-deb -f '$deb' Depends | grep -qw fonts-liberation2"
for page in trilab trilab-cli; do
  check "man_page_$page" bash -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q '^.SH'"
done
check man_page_lists_exit_statuses bash -c "zcat '$root/usr/share/man/man1/trilab-cli.1.gz' | grep -q 'EXIT STATUS'"
commands=$("$root/usr/bin/trilab-cli" --help | awk 'tolower($0) ~ /^(sub)?commands:/ {on = 1; next} on && NF == 0 {on = 0} on {print $1}')
check cli_lists_its_commands test -n "$commands"
for command in $commands; do
  check "man_page_section_$command" bash -c "zcat '$root/usr/share/man/man1/trilab-cli.1.gz' | grep -qx '.SS $command'"
done
check packaged_cli_runs bash -c "'$root/usr/bin/trilab-cli' check 10 10 200 50 60 180 80 80 | grep -Eq '^exact +inside'"
# report's charts come from Qt Charts and Qt SVG; the window links neither.
check depends_on_qt_charts_and_svg bash -c "dpkg-deb -f '$deb' Depends | grep -q libqt6charts6 && dpkg-deb -f '$deb' Depends | grep -q libqt6svg6"
check window_links_no_charts bash -c "! readelf -d '$root/usr/bin/trilab' | grep -Eq 'libQt6(Charts|Svg)'"
# trilab-cli starts without Qt; map and report run their helpers, outside PATH, map's without
# report's widgets.
helpers="$root/usr/libexec/trilab"
check cli_links_no_qt bash -c "readelf -d '$root/usr/bin/trilab-cli' | grep -q NEEDED && ! readelf -d '$root/usr/bin/trilab-cli' | grep -q 'libQt6'"
check map_helper_is_installed test -x "$helpers/trilab-cli-map"
check report_helper_is_installed test -x "$helpers/trilab-cli-report"
check map_helper_links_gui_alone bash -c "readelf -d '$helpers/trilab-cli-map' | grep -q 'libQt6Gui' && ! readelf -d '$helpers/trilab-cli-map' | grep -Eq 'libQt6(Widgets|Charts|Svg)'"
check report_helper_links_charts bash -c "readelf -d '$helpers/trilab-cli-report' | grep -q 'libQt6Charts'"
# No program looks for libraries in the folder it is run from: every RUNPATH and RPATH entry is
# an absolute folder or one anchored at $ORIGIN (an empty entry, '.' or 'lib' is the current
# folder's).
anchored_search_paths() {
  readelf -d "$1" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p' |
    awk -F: '{ bad = NF == 0; for (i = 1; i <= NF; i++) if ($i !~ /^(\/|\$ORIGIN(\/|$)|\$\{ORIGIN\}(\/|$))/) bad = 1 }
             bad { print "searches [" $0 "]"; found = 1 } END { exit found }'
}
for program in "$root/usr/bin/"* "$helpers/"*; do
  check "searches_no_relative_folder_${program##*/}" anchored_search_paths "$program"
done
check packaged_map_runs bash -c "'$root/usr/bin/trilab-cli' map 10 10 200 50 60 180 -o '$work/map.png' | grep -q 'pixels, points'"
check packaged_report_runs bash -c "'$root/usr/bin/trilab-cli' report --cases 10 --timed-cases 1 --repetitions 1 --classes pixel --methods area,exact -o '$work/report.html' && tail -n 1 '$work/report.html' | grep -qx '</html>'"

# What the package is: one version everywhere, the docs beside the license, the completion.
version=$(dpkg-deb -f "$deb" Version)
check version_is_the_programs bash -c "'$root/usr/bin/trilab-cli' --version | head -n 1 | grep -q '^trilab-cli $version ('"
check version_is_the_changelogs bash -c "zcat '$root/usr/share/doc/trilab/changelog.gz' | head -n 1 | grep -qF 'trilab ($version)'"
check version_is_the_news bash -c "zcat '$root/usr/share/doc/trilab/NEWS.gz' | head -n 1 | grep -q '^trilab $version '"
check version_is_the_manual_pages bash -c "zcat '$root/usr/share/man/man1/trilab.1.gz' '$root/usr/share/man/man1/trilab-cli.1.gz' | grep '^.TH' | grep -c '\"trilab $version\"' | grep -qx 2"
check version_is_the_appstream_release bash -c "grep -q '<release version=\"$version\"' '$root'/usr/share/metainfo/*.metainfo.xml"
for doc in NEWS README.md trilab-cli.md; do
  check "doc_$doc" bash -c "zcat '$root/usr/share/doc/trilab/$doc.gz' | grep -q trilab"
done
check desktop_entry_in_russian bash -c "grep -q '^Name\[ru\]=' '$root/usr/share/applications/trilab.desktop' && grep -q '^Comment\[ru\]=' '$root/usr/share/applications/trilab.desktop'"
# The Description and the AppStream description say the same, word for word, and more than
# the four tests.
dpkg-deb -f "$deb" Description | tail -n +2 | grep -vx ' \.' | tr -s ' \n' '\n' | grep -v '^$' >"$work/description.words"
awk '/<description>/ {on = 1; next} /<\/description>/ {exit} on' "$root"/usr/share/metainfo/*.metainfo.xml |
  grep -v -e '<p>' -e '</p>' | tr -s ' \n' '\n' | grep -v '^$' >"$work/metainfo.words"
check descriptions_agree cmp "$work/description.words" "$work/metainfo.words"
for word in CGAL GEOS Boost.Geometry double studies HTML; do
  check "description_names_$word" grep -q "^$word" "$work/description.words"
done
completion="$root/usr/share/bash-completion/completions/trilab-cli"
check bash_completion_is_installed test -f "$completion"
check bash_completion_completes bash -c "source '$completion' && COMP_WORDS=(trilab-cli bench --ch) COMP_CWORD=2 && _trilab_cli && [ \"\${COMPREPLY[*]}\" = --checks ] && COMP_WORDS=(trilab-cli st) COMP_CWORD=1 && _trilab_cli && [ \"\${COMPREPLY[*]}\" = study ]"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]

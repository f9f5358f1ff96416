#!/usr/bin/env bash
# One design at every size: the window's 32-pixel icon and the Windows icon are the scalable
# icon rendered at 32 pixels, so a desktop shows the same picture whichever size it picks.
# After a change to the SVG:
#   rsvg-convert -w 32 -h 32 packaging/trilab.svg | convert - -strip PNG32:ui/resources/trilab.png
#   convert ui/resources/trilab.png ui/resources/trilab.ico
#
#   Icons.sh SOURCE_DIR
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rsvg-convert -w 32 -h 32 "$1/packaging/trilab.svg" -o "$work/rendered.png"

failures=0
for icon in ui/resources/trilab.png ui/resources/trilab.ico; do
  # Pixels that differ by more than 2 % in any channel; a renderer's rounding stays below.
  differing=$(compare -metric AE -fuzz 2% "$work/rendered.png" "$1/$icon" null: 2>&1) || true
  if [ "$differing" != "0" ]; then
    echo "FAIL: $icon is not packaging/trilab.svg at 32 pixels ($differing pixels differ)"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "the icons are one design"
[ "$failures" -eq 0 ]

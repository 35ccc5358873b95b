#!/usr/bin/env bash
# The committed icon files show what icon.svg draws: each is compared with a fresh render, pixel
# by pixel (the PNGs inside icon.ico and icon.icns too), so that an encoder that packs the same
# image differently does not count as a change.
set -euo pipefail
icons=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvane-icon-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

same_pixels() {
  local differing
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ "$differing" == 0 ]] || fail "$3: $differing pixels differ from a fresh render of icon.svg"
}

# The images inside an icon file, one PNG per entry, in a stable order.
unpack() {
  mkdir -p "$3"
  case "$1" in
    ico) icotool --extract --output="$3" "$2" ;;
    icns) icns2png --extract --output "$3" "$2" >/dev/null ;;
  esac
  (cd "$3" && ls | sort)
}

"$icons/render" "$work/fresh"
for png in 32x32.png 128x128.png 128x128@2x.png; do
  same_pixels "$icons/$png" "$work/fresh/$png" "$png"
done
for kind in ico icns; do
  committed=$(unpack "$kind" "$icons/icon.$kind" "$work/committed.$kind")
  fresh=$(unpack "$kind" "$work/fresh/icon.$kind" "$work/fresh.$kind")
  [[ "$committed" == "$fresh" ]] || { fail "icon.$kind holds other sizes than a fresh render"; continue; }
  for entry in $committed; do
    same_pixels "$work/committed.$kind/$entry" "$work/fresh.$kind/$entry" "icon.$kind ($entry)"
  done
done
((failed == 0)) && echo "the committed icons match icon.svg"
exit "$failed"

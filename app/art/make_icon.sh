#!/usr/bin/env bash
# Draws the application icon with ImageMagick: a dark rounded tile with a light
# "M" and a blue underline. Writes resources/Marquell.ico (the usual icon sizes),
# the desktop icons packaging/icons/hicolor/<size>/apps/marquell.png, the
# drawing of packaging/icons/marquell.svg, and the macOS bundle icon
# packaging/macos/Marquell.icns. Run after changing the drawing; the results
# are kept in the source tree.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$here/../.."
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
convert -size 256x256 xc:none \
  -fill '#1e1e1e' -stroke '#3a5a8a' -strokewidth 8 -draw 'roundrectangle 8,8 247,247 44,44' \
  -stroke none -fill '#d4d4d4' \
  -draw 'polygon 56,188 56,68 82,68 128,138 174,68 200,68 200,188 174,188 174,114 136,170 120,170 82,114 82,188' \
  -fill '#569cd6' -draw 'roundrectangle 56,204 200,214 5,5' \
  "PNG32:$tmp/icon.png"
convert "$tmp/icon.png" -define icon:auto-resize=256,128,64,48,32,16 "$root/resources/Marquell.ico"
for size in 16 32 48 64 128 256; do
  mkdir -p "$root/packaging/icons/hicolor/${size}x${size}/apps"
  convert "$tmp/icon.png" -resize "${size}x${size}" "PNG32:$root/packaging/icons/hicolor/${size}x${size}/apps/marquell.png"
done

# The macOS icon file: "icns", its total length, then one entry per size, each
# a type code, its length (both lengths big-endian, headers included) and PNG
# data (ic07 128, ic08 256, ic09 512 pixels).
be32() {
  local n=$1
  printf "\\$(printf '%03o' $(((n >> 24) & 255)))\\$(printf '%03o' $(((n >> 16) & 255)))"
  printf "\\$(printf '%03o' $(((n >> 8) & 255)))\\$(printf '%03o' $((n & 255)))"
}
entries="$tmp/entries.bin"
: > "$entries"
for pair in ic07:128 ic08:256 ic09:512; do
  type="${pair%%:*}" size="${pair##*:}"
  convert "$tmp/icon.png" -resize "${size}x${size}" -strip "PNG32:$tmp/$size.png"
  { printf '%s' "$type"; be32 $(( $(stat -c %s "$tmp/$size.png") + 8 )); cat "$tmp/$size.png"; } >> "$entries"
done
mkdir -p "$root/packaging/macos"
{ printf 'icns'; be32 $(( $(stat -c %s "$entries") + 8 )); cat "$entries"; } > "$root/packaging/macos/Marquell.icns"

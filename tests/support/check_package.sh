#!/usr/bin/env bash
# Builds the Debian package and checks it from a scratch root:
#   check_package.sh <build folder> <paths probe program>
# - the listing holds the programs, the core library, the resource folder (icon,
#   logos, root certificates, libvoxa; no FFmpeg: the loudness is measured in process),
#   the desktop entry and icons, and no build-tree paths in RPATH;
# - Depends names the runtime packages, and every library the programs load comes
#   from a package that Depends pulls in (what a clean system would install);
# - unpacked with dpkg-deb -x, an installed program finds its resources,
#   libvoxa and core library in the scratch root; marquell-loudness --version
#   runs there.
set -euo pipefail
build="$1"
probe="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/mql-package.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/pkg") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
debs=("$work"/pkg/marquell_*.deb)
[ -f "${debs[0]}" ] || fail "no marquell_*.deb built"
deb="${debs[0]}"
echo "package: $(basename "$deb")"

# -- Contents -------------------------------------------------------------------
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}//' >"$work/list"
for entry in \
  "./usr/bin/marquell -> ../lib/marquell/Marquell" \
  "./usr/bin/marquell-loudness -> ../lib/marquell/marquell-loudness" \
  "./usr/lib/marquell/Marquell" \
  "./usr/lib/marquell/marquell-loudness" \
  "./usr/lib/marquell/libmql_core.so" \
  "./usr/lib/marquell/resources/libvoxa.so" \
  "./usr/lib/marquell/resources/cacert.pem" \
  "./usr/lib/marquell/resources/Marquell.ico" \
  "./usr/lib/marquell/resources/bkw_marquell_header.png" \
  "./usr/lib/marquell/resources/bkw_marquell_about@2x.png" \
  "./usr/lib/marquell/resources/bkwLogo@3x.png" \
  "./usr/lib/marquell/resources/bkwLogo_hover.png" \
  "./usr/share/applications/marquell.desktop" \
  "./usr/share/icons/hicolor/scalable/apps/marquell.svg" \
  "./usr/share/icons/hicolor/48x48/apps/marquell.png" \
  "./usr/share/icons/hicolor/256x256/apps/marquell.png" \
  "./usr/share/doc/marquell/copyright"; do
  grep -qxF -- "$entry" "$work/list" || fail "not in the package: $entry"
done
grep -qi "ffmpeg" "$work/list" && fail "the package still holds FFmpeg: $(grep -i ffmpeg "$work/list")"

# -- Dependencies ---------------------------------------------------------------
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for pkg in fonts-dejavu-core libqt6widgets6 libqt6network6 libsndfile1 libebur128-1 libfftw3-double3 \
  libprotobuf32 libc6; do
  grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg"
done
grep -q "grpc++" <<<"$depends" || fail "Depends lacks the gRPC library"
# The logos and the look's images are drawn at build time: no SVG renderer.
grep -q "libqt6svg" <<<"$depends" && fail "Depends names Qt's SVG module"
grep -q "/resources/.*\.svg$" "$work/list" && fail "an SVG drawing in the resource folder: $(grep "/resources/.*\.svg$" "$work/list")"
grep -qi "mql\|marquell" <<<"$depends" && fail "Depends names our own library"
grep -qi "ffmpeg" <<<"$depends" && fail "Depends still names FFmpeg"

dpkg-deb -x "$deb" "$work/root"
root="$work/root"
private="$root/usr/lib/marquell"

for elf in "$private/Marquell" "$private/marquell-loudness" "$private/libmql_core.so"; do
  rpath="$(readelf -d "$elf" | sed -nE 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]/\2/p')"
  [ "$rpath" = '$ORIGIN' ] || fail "$(basename "$elf") has RPATH '$rpath' (expected \$ORIGIN)"
done

# Every library the programs load, outside the package, belongs to a package that
# Depends pulls in.
dep_names="$(sed -E 's/\([^)]*\)//g; s/\|/,/g; s/ //g' <<<"$depends" | tr ',' '\n' | sed '/^$/d')"
# shellcheck disable=SC2086
apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts --no-breaks --no-replaces \
  --no-enhances $dep_names 2>/dev/null | sed -nE 's/^([a-z0-9][^ :]*)(:[a-z0-9]+)?$/\1/p' | sort -u >"$work/closure"
[ -s "$work/closure" ] || fail "could not compute the dependency closure"
# The libraries, each once, and their packages in one dpkg query (with the other
# spelling of merged /usr paths for those not found).
for elf in "$private/Marquell" "$private/marquell-loudness" "$private/resources/libvoxa.so"; do
  ldd "$elf" >"$work/ldd.txt"
  sed -nE 's/.*=> (\/[^ ]+) .*/\1/p' "$work/ldd.txt"
done | grep -v "^$root/" | sort -u >"$work/libs"
owners() { { xargs -r dpkg -S 2>/dev/null || true; } | sed -nE 's/^([^:, ]+)(:[a-z0-9]+)?: (.*)$/\3 \1/p'; }
owners <"$work/libs" >"$work/owners"
awk '{print $1}' "$work/owners" | sort -u >"$work/owned"
comm -23 "$work/libs" "$work/owned" | sed -E 's#^/usr/lib/#/lib/#; t; s#^/lib/#/usr/lib/#' | owners >>"$work/owners"
missing=0
while read -r lib; do
  alt="$(sed -E 's#^/usr/lib/#/lib/#; t; s#^/lib/#/usr/lib/#' <<<"$lib")"
  pkg="$(awk -v a="$lib" -v b="$alt" '$1 == a || $1 == b {print $2; exit}' "$work/owners")"
  if [ -z "$pkg" ]; then echo "no package owns $lib" >&2; missing=1; continue; fi
  if ! grep -qxF "$pkg" "$work/closure"; then
    echo "$lib comes from $pkg, which Depends does not pull in" >&2
    missing=1
  fi
done <"$work/libs"
echo "$(wc -l <"$work/libs") libraries, all from packages that Depends pulls in"
[ "$missing" -eq 0 ] || fail "libraries outside the declared dependencies"

# -- The installed programs in the scratch root -------------------------------
cp "$probe" "$private/mql_paths_probe"
mkdir -p "$work/cwd"
out="$(cd "$work/cwd" && "$private/mql_paths_probe")"
echo "$out"
want() { grep -qxF -- "$1" <<<"$out" || fail "installed program sees '$(grep "^${1%%=*}=" <<<"$out")', expected '$1'"; }
want "build_tree=0"
want "resource_dir=$private/resources"
want "libvoxa=$private/resources/libvoxa.so"
want "core=$private/libmql_core.so"
[ -f "$private/resources/libvoxa.so" ] || fail "libvoxa.so missing"

version_line="$(cd "$work/cwd" && "$root/usr/bin/marquell-loudness" --version)" || fail "marquell-loudness --version"
echo "marquell-loudness --version: $version_line"
ldd "$private/marquell-loudness" >"$work/ldd.txt"
grep -qF "libmql_core.so => $private/libmql_core.so " "$work/ldd.txt" ||
  fail "marquell-loudness does not take the installed core library"
echo "package checks passed"

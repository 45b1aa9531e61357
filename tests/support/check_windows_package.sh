#!/usr/bin/env bash
# The Windows package (the windows-mingw build's CPack ZIP), checked the way a
# user meets it, under Wine on this machine:
#   check_windows_package.sh <windows build folder> <Linux build folder>
# - the ZIP holds the programs, libvoxa.dll, the Qt libraries and the plugins
#   they load, the drawing, audio and loudness libraries, the resource folder
#   with the root certificates;
# - unpacked into a fresh folder and run in a fresh Wine prefix with no search
#   path of ours (only what the ZIP holds), marquell-loudness.exe measures the
#   demo session's audio (speech, music, a 5.1 stem, effects) with the same
#   figures as the Linux build's marquell-loudness;
# - Marquell.exe starts in a window under a virtual X server against the Linux
#   stand-in on 127.0.0.1:31416 (in a network namespace of its own, so no other
#   program's port is in the way), says it is connected to Pro Tools, and
#   Generate Preview, Apply and Undo rename the session's clips and back, as
#   the stand-in's command log shows. Screenshots land in <windows build>/package-check/.
set -euo pipefail
build="$1"
linux="$2"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in unzip Xvfb xdotool import unshare ip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/packages.txt)"
done
[ -x "$linux/ptsl-sim" ] || fail "the Linux build's stand-in is missing ($linux/ptsl-sim): ./run build first"
[ -x "$linux/marquell-loudness" ] || fail "the Linux build's marquell-loudness is missing ($linux)"

work="$(mktemp -d "${TMPDIR:-/tmp}/mql-winpkg.XXXXXX")"
shots="$build/package-check"
rm -rf "$shots"; mkdir -p "$shots"
cleanup() {
  WINEPREFIX="$work/wine" /usr/lib/wine/wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G ZIP -B "$work/pkg") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
zips=("$work"/pkg/*.zip)
[ -f "${zips[0]}" ] || fail "no ZIP built"
zip="${zips[0]}"
echo "package: $(basename "$zip") ($(du -h "$zip" | cut -f1))"
grep -E "Libraries copied|Windows' own" "$work/cpack.log" | sed 's/^-- //'

# -- Contents -------------------------------------------------------------------
unzip -q "$zip" -d "$work/unpacked"
top=("$work"/unpacked/*)
app="${top[0]}"
[ -d "$app" ] || fail "the ZIP has no top folder"
(cd "$app" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/list"
for entry in Marquell.exe marquell-loudness.exe resources/libvoxa.dll resources/cacert.pem resources/Marquell.ico \
  resources/bkw_marquell_header.png resources/bkwLogo.png \
  Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll Qt6Network.dll Qt6Charts.dll \
  platforms/qwindows.dll platforms/qoffscreen.dll styles/qwindowsvistastyle.dll \
  tls/qschannelbackend.dll imageformats/qjpeg.dll \
  libcairo-2.dll libpango-1.0-0.dll libpangocairo-1.0-0.dll libsndfile.dll libfftw3.dll \
  libstdc++-6.dll libwinpthread-1.dll libgcc_s_seh-1.dll; do
  grep -qxF -- "$entry" "$work/list" || fail "not in the package: $entry"
done
# The loudness meter, once the product links it.
if x86_64-w64-mingw32-objdump -p "$app/marquell-loudness.exe" | grep -qi 'DLL Name: libebur128'; then
  grep -qxF libebur128.dll "$work/list" || fail "not in the package: libebur128.dll"
fi
grep -q '^resources/ffmpeg_bin/' "$work/list" && fail "the package carries an FFmpeg"
echo "$(wc -l <"$work/list") files, the expected ones among them"

# -- A fresh Wine prefix with nothing of ours on its search path ---------------
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
unset WINEPATH
/usr/lib/wine/wine64 cmd /c exit 0 >/dev/null 2>&1 </dev/null || true
/usr/lib/wine/wineserver -w
user_dir="$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)"
[ -d "$user_dir" ] || fail "the Wine prefix has no user folder"

wine_run() {  # program args...: output in files, printed without carriage returns
  local status=0
  /usr/lib/wine/wine64 "$@" </dev/null >"$work/out" 2>"$work/err" || status=$?
  tr -d '\r' <"$work/out"
  return "$status"
}

version="$(wine_run "$app/marquell-loudness.exe" --version)" || true
grep -q "marquell-loudness" <<<"$version" || { cat "$work/err" >&2; fail "marquell-loudness.exe --version printed '$version'"; }
echo "marquell-loudness.exe --version: $version"

# -- The corpus: the demo session's audio, measured by both builds -------------
"$linux/ptsl-sim-demo" --out "$work/demo" >/dev/null
mapfile -t clips < <(find "$work/demo/Audio Files" -name '*.wav' | LC_ALL=C sort)
[ "${#clips[@]}" -gt 0 ] || fail "the demo session has no audio"
"$linux/marquell-loudness" -q -j 4 -f json -o "$work/linux.json" "${clips[@]}" || true
wine_run "$app/marquell-loudness.exe" -q -j 4 -f json -o 'Z:'"$(tr / '\\' <<<"$work/windows.json")" "${clips[@]}" >/dev/null || true
[ -s "$work/windows.json" ] || { cat "$work/err" >&2; fail "marquell-loudness.exe wrote no results"; }
python3 "$here/compare_loudness.py" "$work/linux.json" "$work/windows.json" || fail "the Windows figures differ from the Linux ones"

# -- Marquell.exe in a window against the stand-in ------------------------------
mkdir -p "$user_dir/AppData/Roaming/Marquell"
printf '{"accepted": true, "eula_version": "1.0", "accepted_at": "2027-01-01T00:00:00.000000+00:00"}\n' \
  >"$user_dir/AppData/Roaming/Marquell/eula.json"
cp -r "$work/demo" "$work/session"
export MQL_CHECK_APP="$app" MQL_CHECK_WORK="$work" MQL_CHECK_SHOTS="$shots" MQL_CHECK_LINUX="$linux"
unshare -n bash "$here/windows_package_window.sh" || fail "the window check"
echo "package checks passed"

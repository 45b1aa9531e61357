#!/usr/bin/env bash
# The Windows package, end to end under Wine, as a user would use it.
#
#   tests/package/windows_package_e2e.sh [ZIP]
#
# Unpacks the ZIP of `./run package windows` (default: the newest in
# build-windows/package/) into a fresh folder and a fresh Wine prefix with
# nothing else on the search path, starts the Pro Tools stand-in on
# 127.0.0.1:31416 with the demo session (real audio), starts Marquell.exe in a
# window on an X display of its own and drives it by the keyboard alone
# (xdotool): the terms, Generate Preview -> Apply -> Undo, a loudness report
# saved as PDF and as CSV, a sort by copy, Quit. Every outcome is checked from
# outside: the stand-in's session state and command log, the PDF (poppler), the
# CSV, the copied tree, the libraries Marquell.exe loaded (all from the package).
# Then marquell-loudness.exe from the package measures the demo clips and its
# CSV must equal the Linux build's, its JSON figures within 1e-12.
#
# The stand-in is the Windows build's ptsl-sim.exe in the same Wine prefix (its
# own libraries on its own WINEPATH only): Pro Tools runs on the user's computer,
# so the paths it is given and gives back are Windows paths.
#
# The whole test runs in a private network namespace (port 31416 is fixed), where
# that can be had (root); otherwise the port must be free.
#
# Environment: MQL_BUILD_DIR (the Linux build: ptsl-sim-demo, marquell-loudness;
# default build/), MQL_WINDOWS_BUILD_DIR (default build-windows/: ptsl-sim.exe),
# MQL_WINDOWS_PREFIX (the dependency prefix; default: from the build's cache),
# MQL_E2E_OUT (output folder; default <windows build>/package-e2e). Screenshots of
# every step are kept in <output>/shots/.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
BUILD="${MQL_BUILD_DIR:-$ROOT/build}"
WIN_BUILD="${MQL_WINDOWS_BUILD_DIR:-$ROOT/build-windows}"
OUT="${MQL_E2E_OUT:-$WIN_BUILD/package-e2e}"
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver
PORT=31416

say() { printf '[package-e2e] %s\n' "$*" >&2; }

# --- A private network namespace, so the fixed port never clashes ------------
if [ -z "${MQL_E2E_IN_NETNS:-}" ]; then
  if [ "$(id -u)" -eq 0 ] && unshare -n true 2>/dev/null; then
    MQL_E2E_IN_NETNS=1 exec unshare -n "$BASH" "${BASH_SOURCE[0]}" "$@"
  fi
  say "no private network namespace here (needs root): using the machine's port $PORT"
  if ss -ltn 2>/dev/null | awk '{print $4}' | grep -qE "[:.]$PORT\$"; then
    say "FAILED: port $PORT is busy (Pro Tools or another stand-in listens there)"
    exit 1
  fi
else
  ip link set lo up || { say "FAILED: the loopback device of the private network namespace"; exit 1; }
fi

ZIP="${1:-}"
if [ -z "$ZIP" ]; then
  ZIP="$(ls -t "$WIN_BUILD"/package/*.zip 2>/dev/null | head -n 1)"
fi
[ -f "$ZIP" ] || { say "FAILED: no package ZIP (run ./run package windows first)"; exit 1; }
for tool in "$WINE" "$WINESERVER" Xvfb xdotool import unzip pdfinfo pdftotext python3; do
  command -v "$tool" >/dev/null || { say "FAILED: $tool is missing (scripts/packages.txt)"; exit 1; }
done
for program in "$BUILD/ptsl-sim-demo" "$BUILD/marquell-loudness" "$WIN_BUILD/ptsl-sim.exe"; do
  [ -x "$program" ] || [ -f "$program" ] || { say "FAILED: $program is missing (./run build, ./run build windows)"; exit 1; }
done
if [ -z "${MQL_WINDOWS_PREFIX:-}" ] && [ -f "$WIN_BUILD/CMakeCache.txt" ]; then
  MQL_WINDOWS_PREFIX="$(sed -n 's/^MQL_WINDOWS_PREFIX:[A-Z]*=//p' "$WIN_BUILD/CMakeCache.txt")"
fi
[ -d "${MQL_WINDOWS_PREFIX:-/nonexistent}/bin" ] || { say "FAILED: the Windows dependency prefix is not known"; exit 1; }

rm -rf "$OUT"
mkdir -p "$OUT/shots" "$OUT/home" "$OUT/results" "$OUT/sorted"
OUT="$(cd "$OUT" && pwd)"
SHOTS="$OUT/shots"
winpath_of() { printf 'Z:%s' "$1" | tr / '\\'; }   # a Unix path as Wine's Z: drive names it

STEP="setting up"
SHOT_NO=0
T0=$SECONDS
XVFB_PID=""
APP_PID=""
export HOME="$OUT/home"   # nothing of the machine's user leaks into the prefix
export WINEPREFIX="$OUT/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WINEPATH

shot() {  # a screenshot of the whole display into the output folder
  SHOT_NO=$((SHOT_NO + 1))
  import -window root "$(printf '%s/%02d-%s.png' "$SHOTS" "$SHOT_NO" "$1")" 2>/dev/null || true
}
cleanup() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
fail() {
  say "FAILED at step \"$STEP\": $*"
  [ -n "${DISPLAY:-}" ] && shot "failed"
  say "screenshots: $SHOTS; the app's output: $OUT/marquell.err; the stand-in's: $OUT/stand-in.err"
  exit 1
}
step() { STEP="$1"; say "$(printf '%3d s' $((SECONDS - T0)))  $STEP"; }

# --- Waits: poll, never a fixed sleep for an outcome -------------------------
app_ended() { [ ! -d "/proc/$APP_PID" ] || grep -q '^State:.*Z' "/proc/$APP_PID/status" 2>/dev/null; }
EXPECT_APP=0   # while 1, Marquell.exe ending is a failure at once
wait_until() {  # TIMEOUT_S WHAT COMMAND...: poll COMMAND every 0.2 s
  local limit=$(($1 * 5)) what="$2" i; shift 2
  for ((i = 0; i < limit; i++)); do
    "$@" && return 0
    if [ "$EXPECT_APP" = 1 ] && app_ended; then fail "Marquell.exe ended while waiting for $what (see $OUT/marquell.err)"; fi
    sleep 0.2
  done
  fail "timed out after $((limit / 5)) s waiting for $what"
}
window_id() { xdotool search --name "^$1\$" 2>/dev/null | tail -n 1; }
has_window() { [ -n "$(window_id "$1")" ]; }
no_window() { ! has_window "$1"; }
wait_window() { wait_until "${2:-60}" "the window \"$1\"" has_window "$1"; sleep 0.5; }
wait_gone() { wait_until "${2:-60}" "the window \"$1\" to close" no_window "$1"; sleep 0.3; }
has_file() { [ -s "$1" ]; }
log_has() { grep -q -- "$2" "$1" 2>/dev/null; }
focus() {  # gives the window of that name the keyboard (no window manager here)
  local id; id="$(window_id "$1")"
  [ -n "$id" ] || fail "no window \"$1\" to type into"
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  sleep 0.2
}
keys() { xdotool key --delay 120 "$@"; sleep 0.2; }
type_text() { xdotool type --delay 25 -- "$1"; sleep 0.2; }

# --- The package, unpacked into a fresh folder and a fresh Wine prefix -------
step "unpacking $(basename "$ZIP")"
unzip -q "$ZIP" -d "$OUT/unpacked" || fail "unzip"
APP_DIR="$(find "$OUT/unpacked" -maxdepth 2 -name Marquell.exe -printf '%h\n' | head -n 1)"
[ -n "$APP_DIR" ] || fail "no Marquell.exe in the package"
for f in marquell-loudness.exe resources/libvoxa.dll resources/cacert.pem platforms/qwindows.dll; do
  [ -f "$APP_DIR/$f" ] || fail "the package lacks $f"
done

step "starting an X display of its own"
exec 8>"$OUT/display"
Xvfb -displayfd 8 -screen 0 1366x768x24 -nolisten tcp >"$OUT/xvfb.log" 2>&1 &
XVFB_PID=$!
exec 8>&-
wait_until 20 "the X display" has_file "$OUT/display"
export DISPLAY=":$(tr -dc 0-9 <"$OUT/display")"

step "making a fresh Wine prefix"
"$WINE" wineboot -i >"$OUT/wineboot.log" 2>&1 </dev/null
"$WINESERVER" -w
[ -f "$WINEPREFIX/system.reg" ] || fail "wineboot made no prefix (see $OUT/wineboot.log)"

# --- The stand-in with the demo session --------------------------------------
step "writing the demo session and starting the stand-in on 127.0.0.1:$PORT"
SESSION="$OUT/session"
"$BUILD/ptsl-sim-demo" --out "$SESSION" >"$OUT/demo.log" 2>&1 || fail "ptsl-sim-demo (see $OUT/demo.log)"
python3 - "$SESSION/session.json" >"$OUT/original-clips.txt" <<'EOF' || fail "reading the demo session"
import json, sys
for t in json.load(open(sys.argv[1]))["tracks"]:
    for c in t["clips"]:
        print(t["name"] + "\t" + c["name"])
EOF
(
  export WINEPATH="$MQL_WINDOWS_PREFIX/bin;/usr/lib/gcc/x86_64-w64-mingw32/12-posix;/usr/x86_64-w64-mingw32/lib"
  exec "$WINE" "$WIN_BUILD/ptsl-sim.exe" --session "$(winpath_of "$SESSION/session.json")" \
    --listen "127.0.0.1:$PORT" --log "$(winpath_of "$OUT/commands.log")" --state "$(winpath_of "$OUT/state.json")"
) >"$OUT/stand-in.out" 2>"$OUT/stand-in.err" </dev/null &
wait_until 60 "the stand-in to listen (is port $PORT in use?)" log_has "$OUT/stand-in.out" "^LISTENING $PORT"
wait_until 20 "the stand-in's state file" has_file "$OUT/state.json"

clip_names() { python3 - "$OUT/state.json" <<'EOF'
import json, sys
for t in json.load(open(sys.argv[1]))["tracks"]:
    for c in t["clips"]:
        print(t["name"] + "\t" + c["name"])
EOF
}
count_commands() { grep -c "\"command\":\"$1\"" "$OUT/commands.log" 2>/dev/null || true; }

# --- Marquell.exe in its window -----------------------------------------------
step "starting Marquell.exe from the unpacked package"
# Under Wine, Qt's GDI font engine leaves a line edit's text in the default
# dialog font ("MS Shell Dlg") unpainted (the text is there; a bare QLineEdit
# without our look shows the same; Wine's own fonts do not help), so the
# screenshots would not show it: Qt's own FreeType engine draws it.
# The update check is off: the test never reaches the internet.
(
  cd "$APP_DIR" || exit 1
  WINEDEBUG=-all,+loaddll WINEQT_QPA_PLATFORM="windows:fontengine=freetype" MQL_UPDATE_URL=none \
    exec "$WINE" "$(winpath_of "$APP_DIR/Marquell.exe")"
) >"$OUT/marquell.out" 2>"$OUT/marquell.err" </dev/null &
APP_PID=$!
EXPECT_APP=1
TERMS="Marquell — License Agreement & Privacy Policy"
wait_window "$TERMS" 90
shot "terms"

step "accepting the terms (read to the end, then I Agree)"
focus "$TERMS"
keys ctrl+End Tab Tab
shot "terms-read"
keys Return
wait_gone "$TERMS"
wait_window "Marquell"
DATA="$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Marquell"
wait_until 10 "the acceptance in the roaming application data ($DATA/eula.json)" has_file "$DATA/eula.json"
shot "main-window"

step "Generate Preview (project name typed, clip type Reels, Ctrl+Enter)"
focus "Marquell"
type_text "Harbour"                      # the focus starts in Project Name
keys Tab Tab Tab Tab Tab Down            # Export Version, Format, Today, date format, Clip Type: Reels
keys ctrl+Return
preview_exported() { [ -n "$(find "$WINEPREFIX/drive_c/users" -name session_info_mql.txt -size +0 2>/dev/null)" ]; }
wait_until 30 "the preview's session export (the stand-in writes it into Windows' temporary folder)" preview_exported
sleep 1
shot "preview"

step "Apply Renaming (from the menu: Alt+M, Apply Renaming)"
keys alt+m
keys Down Down Down Down Down
shot "menu-apply"
keys Return
wait_window "Done!" 60
shot "applied"
keys Return
wait_gone "Done!"
PATTERN='^[0-9]{6}_Harbour_V1_R[0-9]{2}_Theatrical_'
some_renamed() { clip_names | cut -f2 | grep -qE "$PATTERN"; }
wait_until 10 "renamed clips in the stand-in's session" some_renamed
clip_names >"$OUT/clips-after-apply.txt"
python3 - "$OUT/original-clips.txt" "$OUT/clips-after-apply.txt" "$PATTERN" >"$OUT/apply-check.txt" <<'EOF' || fail "the names after Apply: $(cat "$OUT/apply-check.txt")"
import re, sys
before = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
after = [l.rstrip("\n").split("\t") for l in open(sys.argv[2])]
assert len(before) == len(after), "clip count changed"
renamed = 0
for (track, old), (_, new) in zip(before, after):
    if new != old:
        assert re.match(sys.argv[3] + re.escape(track) + "_OV_EN_24fps_24bit_48khz$", new), f"{old} -> {new}"
        renamed += 1
assert renamed >= 4, f"only {renamed} clips renamed"
print(renamed)
EOF
RENAMED="$(cat "$OUT/apply-check.txt")"
say "      $RENAMED of $(grep -c . "$OUT/original-clips.txt") clips renamed (the others have fades: Pro Tools refuses them)"
APPLY_RENAMES="$(count_commands CId_RenameTargetClip)"

step "Undo Last Rename (Ctrl+Z, then Yes)"
focus "Marquell"
keys ctrl+z
wait_window "Undo Rename"
shot "undo-question"
keys y
wait_window "Undo Complete" 60
shot "undone"
keys Return
wait_gone "Undo Complete"
clip_names >"$OUT/clips-after-undo.txt"
cmp -s "$OUT/original-clips.txt" "$OUT/clips-after-undo.txt" ||
  fail "the names after Undo differ from the session's: $(diff "$OUT/original-clips.txt" "$OUT/clips-after-undo.txt" | head -5 | tr '\n' ' ')"
UNDO_RENAMES=$(($(count_commands CId_RenameTargetClip) - APPLY_RENAMES))
[ "$UNDO_RENAMES" -eq "$RENAMED" ] ||
  fail "Undo sent $UNDO_RENAMES renames for the clips Apply renamed"
say "      every clip has its name back ($UNDO_RENAMES renames undone)"

step "Loudness Report (Ctrl+L, Run Analysis)"
focus "Marquell"
keys ctrl+l
wait_window "Analysis Options"
shot "analysis-options"
keys Return
wait_window "Loudness Report"
wait_until 180 "the analysis to finish" log_has "$DATA/diagnostics.log" "Loudness analysis complete"
sleep 0.5
shot "report"

PDF="$OUT/results/Harbour report.pdf"
step "Save PDF Report (Ctrl+S, report settings, file dialog)"
focus "Loudness Report"
keys ctrl+s
wait_window "Report Settings"
shot "report-settings"
keys Return
wait_window "Save Loudness Report"
sleep 1
shot "save-pdf-dialog"
keys End shift+Home
type_text "$(winpath_of "$PDF")"
keys Return
wait_until 120 "the PDF" has_file "$PDF"
wait_until 60 "the PDF to be complete" log_has "$DATA/diagnostics.log" "Loudness report saved"
sleep 1
if has_window "Report Saved"; then keys Return; wait_gone "Report Saved"; fi   # no PDF viewer under Wine
shot "pdf-saved"

CSV="$OUT/results/Harbour log.csv"
step "Save CSV (Ctrl+Shift+S, file dialog)"
focus "Loudness Report"
keys ctrl+shift+s
wait_window "Save Loudness Log"
sleep 1
keys End shift+Home
type_text "$(winpath_of "$CSV")"
shot "save-csv-dialog"
keys Return
wait_until 60 "the CSV" log_has "$DATA/diagnostics.log" "Loudness log saved"
wait_gone "Save Loudness Log"
shot "csv-saved"
focus "Loudness Report"
keys Escape
wait_gone "Loudness Report"

step "checking the PDF and the CSV"
pdfinfo "$PDF" >"$OUT/pdfinfo.txt" 2>&1 || fail "pdfinfo cannot read the PDF"
grep -q '^Title:.*Harbour Lights 104 R2' "$OUT/pdfinfo.txt" || fail "the PDF's title: $(grep Title "$OUT/pdfinfo.txt")"
pdftotext -layout "$PDF" "$OUT/report.txt" || fail "pdftotext"
python3 - "$OUT/original-clips.txt" "$SESSION/session.json" "$CSV" "$OUT/report.txt" >"$OUT/report-check.txt" <<'EOF' || fail "the report: $(cat "$OUT/report-check.txt")"
import csv, json, sys
selected = {t["name"] for t in json.load(open(sys.argv[2]))["tracks"] if t.get("selected", True)}
clips = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
wanted = [(track, name) for track, name in clips if track in selected]
raw = open(sys.argv[3], "rb").read()
assert raw.count(b"\r\n") == raw.count(b"\n"), "CSV lines must end with CR LF"
rows = list(csv.DictReader(open(sys.argv[3], newline="", encoding="utf-8")))
got = [(r["track"], r["name"]) for r in rows]
# A clip named after its file shows its name without the extension.
norm = lambda n: n[:-4] if n.endswith(".wav") else n
assert sorted(got) == sorted((t, norm(n)) for t, n in wanted), f"CSV rows {got} != clips {wanted}"
for r in rows:
    assert not r["error"], f"{r['name']}: {r['error']}"
    float(r["lufs"]); float(r["true_peak"])
    assert r["file"].startswith("Z:"), f"{r['name']}: file {r['file']} is not a Windows path"
text = open(sys.argv[4], encoding="utf-8").read()
assert "LOUDNESS REPORT" in text, "no report heading in the PDF"
missing = [n for _, n in got if n not in text]
assert not missing, f"clips missing from the PDF: {missing}"
print(f"{len(rows)} clips in the CSV and the PDF")
EOF
say "      $(cat "$OUT/report-check.txt"), $(sed -n 's/^Pages: *//p' "$OUT/pdfinfo.txt") PDF pages"

step "Sort Files to Folders by copy (Ctrl+Shift+S, Track level, destination, Copy)"
focus "Marquell"
keys ctrl+shift+s
wait_window "Sort Files to Folders"
sleep 1
shot "sort-dialog"
focus "Sort Files to Folders"
keys Tab Tab Tab Tab Tab space          # the focus starts on the first element chip (Date): Track
sleep 0.5
keys Tab Tab Tab Tab Tab                # OV/DUB ... Sample Rate, then the destination's Browse
keys space
wait_window "Select Destination Root"
sleep 1
type_text "$(winpath_of "$OUT/sorted")"
keys Return
wait_gone "Select Destination Root"
shot "sort-planned"
focus "Sort Files to Folders"
keys Tab Tab Tab Tab space              # template Browse, folder tree, unsorted list, Copy
keys Tab Tab Tab                        # Rescan, Cancel, Copy Files
shot "sort-copy-chosen"
keys space
wait_window "Copy Files"
shot "copy-question"
keys y
wait_window "Copy Complete" 120
shot "copied"
keys Return                             # Enter is OK, the default (Show Folder must be chosen)
wait_gone "Copy Complete"
sleep 1
[ -z "$(xdotool search --name 'sorted' 2>/dev/null)" ] || fail "Enter on \"Copy Complete\" opened a file manager"

step "checking the copied tree"
python3 - "$SESSION" "$OUT/sorted" >"$OUT/sort-check.txt" <<'EOF' || fail "the copied tree: $(cat "$OUT/sort-check.txt")"
import filecmp, json, os, sys
session, dest = sys.argv[1], sys.argv[2]
doc = json.load(open(os.path.join(session, "session.json")))
paths = {f["id"]: f["path"] for f in doc["files"]}
want = {}
for t in doc["tracks"]:
    if not t.get("selected", True):
        continue
    for c in t["clips"]:
        ids = c["files"] if isinstance(c["files"], list) else [c["files"]]
        for i in ids:
            want[os.path.join(t["name"], os.path.basename(paths[i]))] = os.path.join(session, paths[i])
got = {os.path.relpath(os.path.join(d, f), dest) for d, _, fs in os.walk(dest) for f in fs}
assert got == set(want), f"copied {sorted(got)}, expected {sorted(want)}"
for rel, src in want.items():
    assert filecmp.cmp(src, os.path.join(dest, rel), shallow=False), f"{rel} differs from its source"
    assert os.path.exists(src), f"the source {src} is gone (a copy must leave it)"
print(f"{len(got)} files copied into {len({os.path.dirname(r) for r in got})} track folders")
EOF
say "      $(cat "$OUT/sort-check.txt")"

step "quitting (Ctrl+Q)"
wait_gone "Sort Files to Folders"
focus "Marquell"
keys ctrl+q
EXPECT_APP=0
wait_until 60 "Marquell.exe to end" app_ended
shot "quit"

step "checking the libraries Marquell.exe loaded"
python3 - "$OUT/marquell.err" "$(winpath_of "$APP_DIR")" >"$OUT/dll-check.txt" <<'EOF' || fail "$(cat "$OUT/dll-check.txt")"
import re, sys
app = sys.argv[2].lower() + "\\"
native = [m.group(1).replace("\\\\", "\\") for m in re.finditer(r'Loaded L"(.*?)" at \S+: native', open(sys.argv[1], errors="replace").read())]
outside = sorted({p for p in native if not p.lower().startswith(app)})
assert native, "no library loads were logged"
assert not outside, "loaded from outside the package: " + ", ".join(outside)
print(f"{len(set(native))} libraries, every one from the package")
EOF
say "      $(cat "$OUT/dll-check.txt")"

# --- marquell-loudness.exe against the Linux build ----------------------------
step "marquell-loudness.exe measuring the demo clips, compared with the Linux build"
python3 - "$SESSION/session.json" >"$OUT/clip-args.txt" <<'EOF' || fail "listing the demo clips"
import json, sys
doc = json.load(open(sys.argv[1]))
paths = {f["id"]: f["path"] for f in doc["files"]}
seen, used = [], set()
for t in doc["tracks"]:
    for c in t["clips"]:
        ids = c["files"] if isinstance(c["files"], list) else [c["files"]]
        used.update(ids)
        arg = ",".join(paths[i] for i in ids)
        if arg not in seen:
            seen.append(arg)
seen += [p for i, p in paths.items() if i not in used]
print("\n".join(seen))
EOF
mapfile -t CLIPS <"$OUT/clip-args.txt"
(cd "$SESSION" && for format in csv json; do
  "$BUILD/marquell-loudness" -q -f "$format" -o "$OUT/results/linux.$format" "${CLIPS[@]}" || exit 1
done) || fail "the Linux marquell-loudness"
(cd "$SESSION" && for format in csv json; do
  "$WINE" "$(winpath_of "$APP_DIR/marquell-loudness.exe")" -q -f "$format" \
    -o "$(winpath_of "$OUT/results/windows.$format")" "${CLIPS[@]}" </dev/null >>"$OUT/loudness-exe.out" 2>&1
done)
for format in csv json; do
  has_file "$OUT/results/windows.$format" || fail "marquell-loudness.exe wrote no $format (see $OUT/loudness-exe.out)"
done
python3 - "$OUT/results" "$(winpath_of "$SESSION")" "$SESSION" >"$OUT/loudness-check.txt" <<'EOF' || fail "$(cat "$OUT/loudness-check.txt")"
import csv, io, json, math, re, sys
folder, win_dir, unix_dir = sys.argv[1], sys.argv[2], sys.argv[3]
# The files' own paths differ by platform (Windows': Z:\...\Audio Files\x.wav), nothing else may.
win_path = re.compile(re.escape(win_dir) + r'[^,;"\n]*')   # a clip's files are joined by ;
unix = lambda s: win_path.sub(lambda m: unix_dir + m.group(0)[len(win_dir):].replace("\\", "/"), s)
lin_csv = open(f"{folder}/linux.csv", "rb").read().decode("utf-8")
win_csv = open(f"{folder}/windows.csv", "rb").read().decode("utf-8")
files = [r["file"] for r in csv.DictReader(io.StringIO(win_csv))]
bad = [f for f in files if f.startswith("Z:") and (not f.startswith(win_dir + "\\") or "/" in f)]
assert files and not bad, f"marquell-loudness.exe wrote paths not in Windows' form: {bad[:3]}"
if unix(win_csv) != lin_csv:
    diff = [(a, b) for a, b in zip(lin_csv.splitlines(), unix(win_csv).splitlines()) if a != b]
    raise SystemExit(f"the CSVs differ: {diff[:3]}")
stats = {"numbers": 0, "identical": 0, "largest": 0.0}
def walk(a, b, where):
    if isinstance(a, str) and isinstance(b, str):
        assert a == unix(b), f"{where}: {a!r} != {b!r}"
    elif isinstance(a, bool) or a is None:
        assert a == b, f"{where}: {a!r} != {b!r}"
    elif isinstance(a, (int, float)):
        assert isinstance(b, (int, float)) and not isinstance(b, bool), f"{where}: {a!r} != {b!r}"
        stats["numbers"] += 1
        if a == b:
            stats["identical"] += 1
            return
        d = abs(a - b)
        stats["largest"] = max(stats["largest"], d)
        assert d <= 1e-12 * max(1.0, abs(a)), f"{where}: {a!r} != {b!r}"
    elif isinstance(a, list):
        assert isinstance(b, list) and len(a) == len(b), f"{where}: lengths differ"
        for i, (x, y) in enumerate(zip(a, b)):
            walk(x, y, f"{where}[{i}]")
    else:
        assert isinstance(b, dict) and set(a) == set(b), f"{where}: keys differ"
        for k in a:
            walk(a[k], b[k], f"{where}.{k}")
lin = json.load(open(f"{folder}/linux.json"))
walk(lin, json.load(open(f"{folder}/windows.json")), "")
print(f"{len(lin)} clips: CSV identical; JSON {stats['identical']:,} of {stats['numbers']:,} numbers bit-identical, "
      f"the rest within {stats['largest']:.1e}")
EOF
say "      $(cat "$OUT/loudness-check.txt")"

STEP="done"
say "passed in $((SECONDS - T0)) s (screenshots: $SHOTS)"

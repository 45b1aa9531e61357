#!/usr/bin/env bash
# The Windows dependency prefix: Debian 12's own source packages cross-built
# with MinGW-w64 (packages.list, recipes/, patches/).
#
#   build-prefix.sh          make sure the prefix exists; print its path (last line)
#   build-prefix.sh --key    print the recipe's key only
#   build-prefix.sh --path   print where the prefix lives (built or not)
#   build-prefix.sh --check  print the prefix or its archive if either is here; else exit 1
#
# The prefix is keyed by a hash of everything in this folder (the recipe and the
# pinned source versions) and kept at $MQL_WINDOWS_CACHE/windows-prefix-<key>
# (default /var/cache/marquell), shared by every clone on the machine. When
# ../shared/windows-prefix-<key>.tar.xz exists beside the clone, it is unpacked
# instead of building. Building takes processor-hours once; later runs reuse it.
# Packages are built one after the other in a work folder and remembered one by
# one, so an interrupted or failed build resumes at the package it stopped at.
set -euo pipefail

# The whole script is one function, read before it runs: editing the file
# while a build runs cannot change what that build does.
main() {
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
CACHE="${MQL_WINDOWS_CACHE:-/var/cache/marquell}"
JOBS="${MQL_PREFIX_JOBS:-8}"
SOURCES="$CACHE/windows-sources"
WORK="$CACHE/windows-prefix-work"

say() { printf '[windows-prefix] %s\n' "$*" >&2; }

hash_files() {  # content hash of the named files, with their names relative to HERE
  local f
  for f in "$@"; do
    printf '%s\n' "${f#"$HERE"/}"
    sha256sum <"$f"
  done | sha256sum | cut -c1-16
}

recipe_key() {
  local files
  mapfile -t files < <(find "$HERE" -type f ! -name '*~' | LC_ALL=C sort)
  hash_files "${files[@]}"
}

KEY="$(recipe_key)"
FINAL="$CACHE/windows-prefix-$KEY"

case "${1:-}" in
  --key) echo "$KEY"; exit 0 ;;
  --path) echo "$FINAL"; exit 0 ;;
  --check)  # is the prefix here, or an archive of it beside the clone?
    [ -f "$FINAL/.marquell-prefix" ] && { echo "$FINAL"; exit 0; }
    for archive in "$ROOT/../shared/windows-prefix-$KEY.tar.xz" "$ROOT/../../shared/windows-prefix-$KEY.tar.xz"; do
      [ -f "$archive" ] && { echo "$archive"; exit 0; }
    done
    exit 1 ;;
  "") ;;
  *) echo "usage: $0 [--key|--path|--check]" >&2; exit 2 ;;
esac

if [ -f "$FINAL/.marquell-prefix" ]; then
  echo "$FINAL"
  exit 0
fi

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Text files of a prefix (pkg-config, CMake, libtool files) name the folder it
# was built in (.marquell-prefix): point them at the folder it will live in.
relocate() {
  local dir="$1" target="$2" from
  from="$(cat "$dir/.marquell-prefix")"
  if [ "$from" != "$target" ]; then
    grep -rlIF --null -e "$from" "$dir" | xargs -0 -r sed -i "s|$from|$target|g"
  fi
  echo "$target" >"$dir/.marquell-prefix"
}

mkdir -p "$CACHE"
# One build at a time on the machine: a second caller waits, then finds the prefix.
exec 8>"$CACHE/windows-prefix.lock"
if ! flock -n 8; then
  say "another build of the Windows dependency prefix is running: waiting for it"
  flock 8
fi
if [ -f "$FINAL/.marquell-prefix" ]; then
  echo "$FINAL"
  exit 0
fi

# A prefix made elsewhere for the same recipe.
for archive in "$ROOT/../shared/windows-prefix-$KEY.tar.xz" "$ROOT/../../shared/windows-prefix-$KEY.tar.xz"; do
  if [ -f "$archive" ]; then
    say "unpacking $archive"
    rm -rf "$FINAL.unpack"
    mkdir -p "$FINAL.unpack"
    tar -xJf "$archive" -C "$FINAL.unpack" --strip-components=1
    [ -f "$FINAL.unpack/.marquell-prefix" ] || { say "$archive holds no prefix"; exit 1; }
    relocate "$FINAL.unpack" "$FINAL"
    mv "$FINAL.unpack" "$FINAL"
    echo "$FINAL"
    exit 0
  fi
done

# The build shares the machine: it runs at a lower priority.
if [ -z "${MQL_PREFIX_NICED:-}" ]; then
  export MQL_PREFIX_NICED=1
  exec nice -n 10 bash "${BASH_SOURCE[0]}" "$@"
fi

say "the Windows dependency prefix $KEY is not on this machine: building it once from"
say "Debian's source packages (about 3 processor-hours; later runs reuse $FINAL)"

# Host tools.
missing=()
while read -r pkg; do
  pkg="${pkg%%#*}"; pkg="${pkg//[[:space:]]/}"
  [ -z "$pkg" ] && continue
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done <"$HERE/host-packages.txt"
if [ "${#missing[@]}" -gt 0 ]; then
  say "installing host packages: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Debian's source packages.
. "$HERE/sources.sh"
mapfile -t PKGS < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$HERE/packages.list")
N="${#PKGS[@]}"
mkdir -p "$SOURCES"
need_sources=0
for line in "${PKGS[@]}"; do
  read -r name src ver <<<"$line"
  [ "$src" = "-" ] && continue
  [ -f "$SOURCES/${src}_${ver#*:}.dsc" ] || need_sources=1
done
if [ "$need_sources" -eq 1 ]; then
  as_root bash -c ". '$HERE/sources.sh'; mql_add_deb_src"
  for line in "${PKGS[@]}"; do
    read -r name src ver <<<"$line"
    [ "$src" = "-" ] && continue
    [ -f "$SOURCES/${src}_${ver#*:}.dsc" ] && continue
    say "fetching the source of $src $ver"
    (cd "$SOURCES" && apt-get source --download-only -qq "$src=$ver" 2>&1 | grep -v '^W: Download is performed unsandboxed' >&2) || true
    [ -f "$SOURCES/${src}_${ver#*:}.dsc" ] || { say "could not fetch the source package $src $ver"; exit 1; }
  done
fi

# The packages, each into the work prefix, remembered by a key of what it was
# built from (its recipe, its patches, the shared files, the packages before it).
STAGE="$WORK/prefix"
mkdir -p "$WORK/stamps" "$WORK/logs" "$WORK/times" "$WORK/cpu" "$STAGE/share/marquell" "$STAGE/lib/pkgconfig"
install -m 644 "$HERE/mingw-w64-posix.cmake" "$STAGE/share/marquell/mingw-w64-posix.cmake"
sed "s|@PREFIX@|$STAGE|g" "$HERE/meson-cross.ini.in" >"$STAGE/share/marquell/meson-cross.ini"
echo "$STAGE" >"$STAGE/.marquell-prefix.building"
common="$(hash_files "$HERE/mingw-w64-posix.cmake" "$HERE/meson-cross.ini.in" "$HERE/lib.sh" "$HERE/host-packages.txt")"
chain="$common"
k=0
for line in "${PKGS[@]}"; do
  k=$((k + 1))
  read -r name src ver <<<"$line"
  recipe="$HERE/recipes/$name.sh"
  [ -f "$recipe" ] || { say "no recipe for $name ($recipe)"; exit 1; }
  files=("$recipe")
  [ -d "$HERE/patches/$name" ] && mapfile -t -O 1 files < <(find "$HERE/patches/$name" -type f | LC_ALL=C sort)
  [ "$name" = libintl ] && files+=("$HERE/libintl/libintl.h" "$HERE/libintl/libintl.c")
  chain="$(printf '%s %s %s %s\n' "$chain" "$src" "$ver" "$(hash_files "${files[@]}")" | sha256sum | cut -c1-16)"
  if [ "$(cat "$WORK/stamps/$name" 2>/dev/null)" = "$chain" ]; then
    say "$k of $N: $name already built"
    continue
  fi
  log="$WORK/logs/$name.log"
  say "$k of $N: building $name${ver:+ ($src $ver)}  [log: $log]"
  rm -f "$WORK/stamps/$name"
  rm -rf "$WORK/src/$name" "$WORK/build/$name"
  mkdir -p "$WORK/src" "$WORK/build/$name"
  start=$(date +%s)
  status=0
  dsc=-
  [ "$src" != "-" ] && dsc="$SOURCES/${src}_${ver#*:}.dsc"
  bash "$HERE/build-one.sh" "$name" "$dsc" "$WORK/src/$name" "$WORK/build/$name" "$STAGE" "$JOBS" \
    "$WORK/cpu/$name" >"$log" 2>&1 </dev/null || status=$?
  wall=$(( $(date +%s) - start ))
  if [ "$status" -ne 0 ]; then
    say "FAILED: $name ($k of $N); its log: $log"
    tail -n 25 "$log" | sed 's/^/    /' >&2
    exit 1
  fi
  cpu="$(tr -s ' ms\n' ' ' <"$WORK/cpu/$name" | awk '{c = 0; for (i = 1; i <= NF; i += 2) c += $i * 60 + $(i + 1); printf "%.0f", c}')"
  echo "$wall $cpu" >"$WORK/times/$name"
  say "$k of $N: $name done in $wall s (processor $cpu s)"
  echo "$chain" >"$WORK/stamps/$name"
  rm -rf "$WORK/src/$name" "$WORK/build/$name"
done

# Done: the finished prefix goes to its keyed place.
cat "$WORK"/times/* | awk '{w += $1; c += $2} END {printf "%.0f %.0f\n", w, c}' >"$STAGE/.marquell-build-times"
read -r wall cpu <"$STAGE/.marquell-build-times"
say "all $N packages built: ${wall} s of build time, ${cpu} s of processor time"
rm -rf "$FINAL.copy"
cp -a "$STAGE" "$FINAL.copy"
echo "$STAGE" >"$FINAL.copy/.marquell-prefix"
rm -f "$FINAL.copy/.marquell-prefix.building"
echo "$KEY" >"$FINAL.copy/.marquell-prefix-key"
relocate "$FINAL.copy" "$FINAL"
mv "$FINAL.copy" "$FINAL"
say "prefix ready: $FINAL"
echo "$FINAL"
}
main "$@"

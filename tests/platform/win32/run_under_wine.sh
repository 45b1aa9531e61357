#!/bin/sh
# Runs a Windows test program under Wine in a private, temporary Wine prefix.
# A missing Wine is a failure, never a skip: these are the only tests of the
# Windows code on this machine.
set -u
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
if [ ! -x "$wine" ]; then
  echo "Wine is missing ($wine): install the Debian package wine64 (listed in scripts/packages.txt)" >&2
  exit 1
fi
prefix=$(mktemp -d "${TMPDIR:-/tmp}/mql-wine.XXXXXX") || exit 1
trap 'WINEPREFIX="$prefix" "$wineserver" -k >/dev/null 2>&1; rm -rf "$prefix"' EXIT INT TERM
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The first start creates the prefix (about 10 s); its one "rundll32" line on
# standard error is harmless.
"$wine" "$@"

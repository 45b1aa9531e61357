# Source lines for Debian's source packages, derived from the machine's own apt
# sources: every deb entry gets a deb-src twin with the same address, suites and
# components. Sourced by build-prefix.sh.

MQL_DEB_SRC_LIST=/etc/apt/sources.list.d/marquell-deb-src.sources
MQL_DEB_SRC_LEGACY=/etc/apt/sources.list.d/marquell-deb-src.list

mql_have_deb_src() {
  grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/
}

mql_add_deb_src() {
  mql_have_deb_src && return 0
  local f tmp
  tmp="$(mktemp)"
  # deb822 files: copy each stanza whose Types name deb, with Types: deb-src.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    awk '
      function flush() { if (stanza != "" && isdeb && enabled) printf "%s\n", stanza; stanza = ""; isdeb = 0; enabled = 1 }
      BEGIN { enabled = 1 }
      /^[[:space:]]*$/ { flush(); next }
      /^#/ { next }
      /^Types:/ { if ($0 ~ /[[:space:]]deb([[:space:]]|$)/) isdeb = 1; stanza = stanza "Types: deb-src\n"; next }
      /^Enabled:[[:space:]]*no/ { enabled = 0 }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then
    install -m 644 "$tmp" "$MQL_DEB_SRC_LIST"
  fi
  # One-line sources.
  : >"$tmp"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]]\)/deb-src\1/p' "$f" >>"$tmp"
  done
  if [ -s "$tmp" ]; then
    install -m 644 "$tmp" "$MQL_DEB_SRC_LEGACY"
  fi
  rm -f "$tmp"
  DEBIAN_FRONTEND=noninteractive apt-get update -qq
}

#!/usr/bin/env bash
# Runs a program under strace and fails when it starts another program or
# process of its own (threads are fine):
#   starts_no_process.sh <program> [arguments...]
# An argument "@TONE@" is replaced by a two-second 48 kHz tone written here,
# "@PAIR@" by a per-channel pair of such tones joined by a comma.
set -euo pipefail
work="$(mktemp -d "${TMPDIR:-/tmp}/mql-no-process.XXXXXX")"
trap 'rm -rf "$work"' EXIT
sox -n -r 48000 -b 24 "$work/Tone.wav" synth 2 sine 1000 gain -20
sox -n -r 48000 -b 24 "$work/Pair.L.wav" synth 2 sine 500 gain -20
sox -n -r 48000 -b 24 "$work/Pair.R.wav" synth 2 sine 700 gain -20
args=()
for a in "$@"; do
  case "$a" in
    @TONE@) args+=("$work/Tone.wav") ;;
    @PAIR@) args+=("$work/Pair.L.wav,$work/Pair.R.wav") ;;
    *) args+=("$a") ;;
  esac
done
log="$work/trace"
if ! strace -f -qq -e trace=execve,execveat,fork,vfork,clone,clone3 -o "$log" "${args[@]}" >"$work/out" 2>"$work/err"; then
  cat "$work/err" >&2
  echo "FAIL: the program failed" >&2
  exit 1
fi
execs="$(grep -cE 'execve(at)?\(' "$log" || true)"
if [ "$execs" -ne 1 ]; then
  grep -E 'execve(at)?\(' "$log" >&2
  echo "FAIL: $((execs - 1)) other program(s) started" >&2
  exit 1
fi
if grep -E '(^|[^a-z])v?fork\(|clone3?\(' "$log" | grep -v 'CLONE_THREAD' | grep -q .; then
  grep -E '(^|[^a-z])v?fork\(|clone3?\(' "$log" | grep -v 'CLONE_THREAD' >&2
  echo "FAIL: a child process was made" >&2
  exit 1
fi
echo "no child process: $(grep -cE 'clone3?\(' "$log" || true) threads, one program"

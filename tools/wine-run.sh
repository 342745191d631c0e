#!/usr/bin/env bash
# Runs one Windows test program under Wine for CTest and the test discovery.
# Wine now and then fails to start a program at all: a non-zero status before
# the program has written a byte. Such a start is tried again, at most twice,
# and said on stderr. A program that ran and failed is never run again.
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2 3; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [[ $status -eq 0 || -s $out || -s $err ]]; then
    break
  fi
  echo "wine-run: $1 ended with status $status before writing anything (start $attempt of 3)" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"

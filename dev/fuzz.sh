#!/bin/sh
# Fuzzes every libFuzzer harness (fuzz/fuzz_<name>.cpp), two at a time, each
# for the given seconds, in the clang AddressSanitizer + UBSan tree that
# dev/test.sh tests too. Run it before a release and after touching a
# parser. New inputs that reach code the corpus did not go into
# fuzz/corpus/fuzz_<name>/ (libFuzzer's merge): commit them, with the fix of
# anything they found. A harness that finds a fault stops the run with its
# last lines; the input is kept as build-asan/fuzz_<name>-crash-*.
#
# Usage: sh dev/fuzz.sh [seconds]        (each harness; default 300)
#        sh dev/fuzz.sh --check SECONDS  (all harnesses together in about
#                                         that long, corpus left as it is,
#                                         tree built already: dev/test.sh)
# Last line: "fuzz: N passed, N failed".
set -eu
cd "$(dirname "$0")/.."
. dev/trees.sh

keep=1
if [ "${1:-}" = "--check" ]; then
  keep=0
  total=${2:?--check needs the seconds}
else
  sh dev/deps.sh
  asan_tree
fi

harnesses=""
count=0
for f in "$ASAN_TREE"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  harnesses="$harnesses $f"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "fuzz: no harness in $ASAN_TREE/fuzz"; exit 1; }
if [ "$keep" -eq 0 ]; then
  seconds=$((total * 2 / count))
  [ "$seconds" -ge 1 ] || seconds=1
else
  seconds=${1:-300}
fi
echo "== fuzz: $count harnesses, ${seconds}s each, two at a time"

# one <harness>: fuzzes it; new inputs go to a scratch folder, merged into
# the corpus when they are kept. Exit 1 when it found a fault.
one() {
  name=$(basename "$1")
  corpus=fuzz/corpus/$name
  log=$ASAN_TREE/$name.log
  scratch=$(mktemp -d)
  if ! "$1" -max_total_time="$seconds" -print_final_stats=0 -artifact_prefix="$ASAN_TREE/$name-" \
    "$scratch" "$corpus" >"$log" 2>&1; then
    tail -40 "$log"
    echo "fuzz: $name found a fault"
    rm -rf "$scratch"
    return 1
  fi
  if [ "$keep" -eq 1 ]; then
    before=$(find "$corpus" -type f | wc -l)
    "$1" -merge=1 "$corpus" "$scratch" >>"$log" 2>&1
    echo "fuzz: $name: $(($(find "$corpus" -type f | wc -l) - before)) new inputs"
  fi
  rm -rf "$scratch"
}

passed=0
failed=0
# shellcheck disable=SC2086 # the list is meant to be split
set -- $harnesses
while [ $# -gt 0 ]; do
  one "$1" &
  a=$!
  b=
  if [ $# -gt 1 ]; then
    one "$2" &
    b=$!
  fi
  if wait "$a"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  if [ -n "$b" ]; then
    if wait "$b"; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
    shift
  fi
  shift
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

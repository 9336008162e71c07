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
  # Programs only: the build keeps a folder of the same stem beside them.
  [ -f "$f" ] && [ -x "$f" ] || continue
  harnesses="$harnesses $f"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || { echo "fuzz: no harness in $ASAN_TREE/fuzz"; exit 1; }
if [ "$keep" -eq 0 ]; then
  # Each harness gets an equal share of the time left, so that the run keeps
  # to its total however long each one takes to start.
  end=$(($(date +%s) + total))
  echo "== fuzz: $count harnesses, two at a time, ${total}s in all"
else
  seconds=${1:-300}
  echo "== fuzz: $count harnesses, ${seconds}s each, two at a time"
fi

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

# worker <n> <harness...>: fuzzes every other harness of the list, from the
# n-th (0 or 1) on, one after the other, and writes "<passed> <failed>" to
# $results.<n>. Two workers share the list without waiting for each other.
results=$(mktemp)
worker() {
  n=$1
  shift
  mine=""
  i=0
  for h in "$@"; do
    [ $((i % 2)) -ne "$n" ] || mine="$mine $h"
    i=$((i + 1))
  done
  ok=0
  bad=0
  # shellcheck disable=SC2086 # the list is meant to be split
  set -- $mine
  while [ $# -gt 0 ]; do
    if [ "$keep" -eq 0 ]; then
      seconds=$(((end - $(date +%s)) / $#))
      [ "$seconds" -ge 1 ] || seconds=1
    fi
    if one "$1"; then ok=$((ok + 1)); else bad=$((bad + 1)); fi
    shift
  done
  echo "$ok $bad" >"$results.$n"
}

# shellcheck disable=SC2086 # the list is meant to be split
worker 0 $harnesses &
a=$!
# shellcheck disable=SC2086
worker 1 $harnesses &
b=$!
wait "$a" || true
wait "$b" || true
read -r p0 f0 <"$results.0" || { p0=0; f0=1; }
read -r p1 f1 <"$results.1" || { p1=0; f1=1; }
rm -f "$results" "$results.0" "$results.1"
passed=$((p0 + p1))
failed=$((f0 + f1))
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

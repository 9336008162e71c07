#!/bin/sh
# Builds the launcher and passes every test: the suite as it is, again under
# AddressSanitizer with UndefinedBehaviorSanitizer, the threaded parts under
# ThreadSanitizer, and a short run of every fuzzer over its corpus.
# Usage: dev/test.sh   (from anywhere; installs what it needs)
set -eu
cd "$(dirname "$0")/.."
sh dev/deps.sh

# The release list is asked of the test suite's own server on 127.0.0.1.
API="-DLMRK_RELEASES_API=http://127.0.0.1:47617"
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

suite() {  # suite <build dir> <ctest filter or ""> <cmake args...>
  dir=$1; filter=$2; shift 2
  echo "== $dir"
  cmake -S . -B "$dir" -G Ninja -DLMRK_BENCH=OFF $API "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  if [ -n "$filter" ]; then
    (cd "$dir" && ctest -j "$JOBS" --output-on-failure -R "$filter|^stage$")
  else
    (cd "$dir" && ctest -j "$JOBS" --output-on-failure)
  fi
}

suite build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMRK_BENCH=ON
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  suite build-asan "" -DCMAKE_BUILD_TYPE=Debug -DLMRK_SANITIZE=address,undefined
TSAN_OPTIONS=halt_on_error=1 \
  suite build-tsan "Work|Headless|Proc" -DCMAKE_BUILD_TYPE=Debug -DLMRK_SANITIZE=thread

echo "== fuzz (${FUZZ_SECONDS}s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DLMRK_FUZZ=ON -DLMRK_TESTS=OFF -DLMRK_BENCH=OFF -DLMRK_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j "$JOBS"
passed=0
for f in build-fuzz/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  scratch=$(mktemp -d)
  # New inputs go to the scratch folder; the repository's corpus is only
  # read. Absolute paths: some harnesses change folder to find their fonts.
  "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 "$scratch" "$PWD/fuzz/corpus/$name" \
    >"build-fuzz/$name.log" 2>&1 || { tail -40 "build-fuzz/$name.log"; echo "fuzz: $name failed"; exit 1; }
  rm -rf "$scratch"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"

#!/bin/sh
# Builds the launcher and passes every test: the suite as it is (every fuzz
# corpus replayed in it), again under AddressSanitizer with
# UndefinedBehaviorSanitizer (clang), the tests labelled threads under
# ThreadSanitizer, and a short fuzz of every harness, FUZZ_SECONDS in all
# (90 by default; dev/fuzz.sh fuzzes for longer). The closing lines give the
# time each phase took and the count of the whole run.
# Usage: dev/test.sh   (from anywhere; installs what it needs)
set -eu
cd "$(dirname "$0")/.."
. dev/trees.sh

times=""
passed=0
failed=0
phase_start=$(date +%s)
run_start=$phase_start

# phase <name>: the phase that just ended took its time.
phase() {
  now=$(date +%s)
  times="$times$(printf '%-14s %4ds' "$1" $((now - phase_start)))
"
  phase_start=$now
}

# suite <dir> <ctest args...>: runs the tree's tests; adds up ctest's count.
suite() {
  dir=$1
  shift
  echo "== $dir: tests"
  set +e
  (cd "$dir" && ctest -j "$JOBS" --output-on-failure "$@") >"$dir/ctest.log" 2>&1
  status=$?
  set -e
  grep -v '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed ' "$dir/ctest.log" || true
  line=$(sed -n 's/.* \([0-9][0-9]*\) tests failed out of \([0-9][0-9]*\).*/\1 \2/p' "$dir/ctest.log")
  if [ -n "$line" ]; then
    # shellcheck disable=SC2086 # two numbers, meant to be split
    set -- $line
    failed=$((failed + $1))
    passed=$((passed + $2 - $1))
  elif [ "$status" -ne 0 ]; then
    failed=$((failed + 1))
  fi
}

sh dev/deps.sh
phase deps

echo "== build"
tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLMRK_BENCH=ON
phase build
suite build
phase tests

echo "== $ASAN_TREE"
asan_tree
phase asan-build
suite "$ASAN_TREE"
phase asan-tests

echo "== build-tsan"
tree build-tsan -DCMAKE_BUILD_TYPE=Debug -DLMRK_SANITIZE=thread -DLMRK_TESTS_ONLY=threads
phase tsan-build
suite build-tsan -L threads
phase tsan-tests

set +e
sh dev/fuzz.sh --check "${FUZZ_SECONDS:-90}" | tee "$ASAN_TREE/fuzz.log"
set -e
line=$(sed -n 's/^fuzz: \([0-9][0-9]*\) passed, \([0-9][0-9]*\) failed$/\1 \2/p' "$ASAN_TREE/fuzz.log")
# shellcheck disable=SC2086 # two numbers, meant to be split
set -- ${line:-0 1}
passed=$((passed + $1))
failed=$((failed + $2))
phase fuzz

echo "== times"
printf '%s' "$times"
printf '%-14s %4ds\n' total $(($(date +%s) - run_start))
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

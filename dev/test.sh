#!/bin/sh
# Builds the launcher and passes every test: the suite as it is (every fuzz
# corpus replayed in it), again under AddressSanitizer with
# UndefinedBehaviorSanitizer (clang) but for the tests of the port's shell
# scripts, the tests labelled threads (one of the scripts' among them) under
# ThreadSanitizer, and a short fuzz of every harness, FUZZ_SECONDS in all
# (90 by default; dev/fuzz.sh fuzzes for longer). Each tree's suite runs
# while the next tree compiles, on a release-server port of its own. The
# closing lines give the time each phase took, each suite's own time and the
# count of the whole run.
# Usage: dev/test.sh   (from anywhere; installs what it needs)
set -eu
cd "$(dirname "$0")/.."
. dev/trees.sh

times=""
suites=""
suite_jobs=$JOBS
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

# suite_start <dir> <ctest args...>: starts the tree's tests in the
# background, suite_jobs at a time (their pid in suite_pid); suite_end <dir>
# waits for them, prints what did not pass and adds up ctest's count. A
# suite runs beside the next tree's compilation: much of a test's time is
# spent waiting on children, files and windows, which leaves the cores to the
# compiler.
suite_start() {
  dir=$1
  shift
  echo "== $dir: tests (in the background)"
  (
    start=$(date +%s)
    cd "$dir"
    # A test that hangs fails after ten minutes instead of holding the run.
    if ctest -j "$suite_jobs" --timeout 600 --output-on-failure "$@" >ctest.log 2>&1; then
      echo 0 >ctest.status
    else
      echo 1 >ctest.status
    fi
    echo $(($(date +%s) - start)) >ctest.seconds
  ) &
  suite_pid=$!
}

suite_end() {
  dir=$1
  wait "$2" || true
  status=$(cat "$dir/ctest.status" 2>/dev/null || echo 1)
  echo "== $dir: tests took $(cat "$dir/ctest.seconds" 2>/dev/null || echo ?)s"
  suites="$suites$(printf '%-14s %4ss' "$dir" "$(cat "$dir/ctest.seconds" 2>/dev/null || echo ?)")
"
  grep -v -e '^ *[0-9]*/[0-9]* Test *#[0-9]*: .* Passed ' -e '^ *Start  *[0-9]*: ' "$dir/ctest.log" || true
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

# The suites that test the port's shell scripts (label script) are left out
# of the AddressSanitizer tree: it cannot see into sh. The one of them that
# runs two builds from two threads stays under ThreadSanitizer.
# The release test (label release) runs on its own after this command: it
# makes Debian systems as root and takes minutes of downloads (.ci/run).
suite_start build -LE release
plain=$suite_pid
echo "== $ASAN_TREE"
asan_tree
phase asan-build
suite_end build "$plain"
phase tests-rest

suite_start "$ASAN_TREE" -LE 'script|release'
asan=$suite_pid
echo "== build-tsan"
tree build-tsan -DCMAKE_BUILD_TYPE=Debug -DLMRK_SANITIZE=thread -DLMRK_TESTS_ONLY=threads
phase tsan-build
suite_end "$ASAN_TREE" "$asan"
phase asan-rest

# The last suite runs alone, and its tests spend much of their time waiting
# on children and sleeps: one test more than cores keeps both cores busy
# (beside a compilation, the suites above would only take longer).
suite_jobs=$((JOBS + 1))
suite_start build-tsan -L threads
suite_end build-tsan "$suite_pid"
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

echo "== times (wall clock of each phase; the suites ran beside the next compilation)"
printf '%s' "$times"
echo "-- each suite's own time"
printf '%s' "$suites"
printf '%-14s %4ds\n' total $(($(date +%s) - run_start))
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "test: $passed passed, $failed failed"
[ "$failed" -eq 0 ]

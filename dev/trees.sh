# The build trees of the tests and the fuzzers, for dev/test.sh and
# dev/fuzz.sh (read with ".", from the repository's top folder).

# The release list is asked of the test suite's own server on 127.0.0.1, at
# a port of each tree's own, so that the trees' suites can run at once.
api() {
  case $1 in
    build) port=47617 ;;
    build-asan) port=47618 ;;
    build-tsan) port=47619 ;;
    *) port=47616 ;;
  esac
  echo "-DLMRK_RELEASES_API=http://127.0.0.1:$port"
}
JOBS=$(nproc)
# One clang tree serves the AddressSanitizer + UndefinedBehaviorSanitizer
# suite and the libFuzzer harnesses; an undefined behaviour ends the program.
ASAN_TREE=build-asan
export ASAN_OPTIONS=detect_leaks=0
# A page fault is dear on a virtual machine that traps each one (some 13 us
# here, a third of a second for every hundred megabytes a program touches):
# glibc's malloc asks for transparent huge pages for its heap and its large
# blocks, so that frames, atlases and the compilers' trees fault in once
# every two megabytes instead of once a page. The sanitizers' allocators do
# not read it.
export GLIBC_TUNABLES=glibc.malloc.hugetlb=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Races inside the system's uninstrumented libraries (Mesa's threads) are
# suppressed by tests/tsan.supp; ours end the program.
export TSAN_OPTIONS="halt_on_error=1:suppressions=$(pwd)/tests/tsan.supp"

# tree <dir> <cmake args...>: configures and builds the tree. Its debug
# information is line tables only (-g1): every sanitizer report and
# backtrace still names file and line, and it compiles in two thirds of the
# time that full debug information takes. Its programs are linked by lld,
# in half the time of the system's default linker: the sanitizer tree links
# its runtime into each of some forty programs.
tree() {
  dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DLMRK_BENCH=OFF "$(api "$dir")" \
    -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

# Its programs are linked at a fixed address: each start of one then applies
# a few thousand relocations instead of some three hundred thousand, a sixth
# of what starting it cost.
asan_tree() {
  tree "$ASAN_TREE" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug -DLMRK_SANITIZE=address,undefined -DLMRK_FUZZ=ON \
    "-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -no-pie"
}

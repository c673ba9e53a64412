#!/usr/bin/env bash
# Builds the door and runs every test: a plain build, the same tests again
# under valgrind's memcheck, a build under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of the fuzzer, the Debian package
# with lintian and a session of its unpacked door, and a short run of the
# benchmark (which never fails on a figure). Run as root on a fresh Debian
# machine, it first installs the Debian packages it needs.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/packages.sh
need_packages cmake make g++ libgtest-dev strace valgrind clang ansilove dpkg-dev lintian file man-db time python3
need_packages "$(clang_runtime_package)"

jobs=$(nproc)
run_suite() {  # build directory, extra cmake options...
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs")
}

echo "== plain build"
run_suite build -DMOXPEEK_TESTS=ON
echo "== valgrind memcheck (unit tests, and every door the end-to-end tests start)"
memcheck="valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect -q"
$memcheck build/tests/unit_tests --gtest_brief=1
$memcheck build/tests/posix_tests --gtest_brief=1
(cd build && MOXPEEK_TEST_WRAPPER="$memcheck" ctest --output-on-failure -j "$jobs" -L e2e)

echo "== sanitizer build"
run_suite build-sanitize -DMOXPEEK_TESTS=ON -DMOXPEEK_SANITIZE=ON

echo "== fuzzing, ${MOXPEEK_FUZZ_SECONDS:-60} s"
scripts/fuzz.sh "${MOXPEEK_FUZZ_SECONDS:-60}"

echo "== Debian package"
scripts/package.sh

echo "== benchmark, short run"
scripts/bench.sh --short

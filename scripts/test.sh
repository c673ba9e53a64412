#!/usr/bin/env bash
# Builds the door and runs every test: a plain build (warnings are errors),
# the same tests again under valgrind's memcheck, a build under
# AddressSanitizer and UndefinedBehaviorSanitizer, the suite built with
# clang++, the formatting check, the suite cross-built for s390x (big-
# endian) and armhf (32-bit ARM) and run under qemu-user, the Windows door
# and its tests built for win64 and win32 and run under wine, the DOS door
# and its tests built with DJGPP (its cross compiler built once per
# machine, about 6 minutes on 15 cores) and run in DOSBox, a short run of
# the fuzzer, the Debian package with lintian and a session of its
# unpacked door, the door behind a real telnet daemon, and a short run of
# the benchmark (which never fails on a figure). Run as root on a fresh
# Debian machine, it first installs the Debian packages it needs.
#
#   scripts/test.sh              every phase
#   scripts/test.sh --quick      the plain build and its tests alone
#   scripts/test.sh --repeat N   the plain build, then its end-to-end tests
#                                N times over, stopping at a failure (to
#                                show that none flakes)
#
# Each phase's output goes to build-logs/PHASE.log; the terminal gets one
# line for each phase, the end of the log of one that failed, and a last
# line with the verdict. A part of a phase that cannot run here says so in
# its log with a line "skipped: WHY" (a test: GoogleTest's skip, as ctest
# or GoogleTest itself reports it): the phase's line and the last line
# count them.
set -uo pipefail
cd "$(dirname "$0")/.."

quick=0
repeat=0
case "${1:-}" in
  --quick) quick=1 ;;
  --repeat)
    repeat=${2:-}
    [[ $repeat =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/test.sh --repeat N" >&2; exit 64; }
    quick=1
    ;;
  "") ;;
  *) echo "usage: scripts/test.sh [--quick | --repeat N]" >&2; exit 64 ;;
esac

. scripts/packages.sh
if ((quick)); then
  need_packages cmake make g++ libgtest-dev strace python3 tmux || exit 1
else
  need_packages cmake make g++ libgtest-dev strace valgrind clang clang-format ansilove dpkg-dev lintian file \
    man-db time python3 tmux || exit 1
  need_packages "$(clang_runtime_package)" || exit 1
fi

jobs=$(nproc)
passed=()
failed=()
failed_logs=()
skips=0
logs=build-logs
mkdir -p "$logs"
phase() {  # name, command...
  local name=$1 log started status=0
  shift
  log="$logs/$(echo "$name" | tr -c 'a-zA-Z0-9\n' '-' | sed 's/--*/-/g; s/-$//').log"
  started=$SECONDS
  printf '%-32s' "$name"
  "$@" >"$log" 2>&1 || status=$?
  # Parts that did not run: a script's "skipped: WHY", a test that ctest
  # or GoogleTest itself (in DOSBox) reports skipped.
  local skipped why
  local said='^skipped: |^[[:space:]]*[0-9]+ - .* \(Skipped\)$|^\[  SKIPPED \] [^0-9].* \([0-9]+ ms\)$'
  skipped=$(grep -cE "$said" "$log" || true)
  why=$(grep -m 1 -E "$said" "$log" |
    sed -E 's/^skipped: //; s/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/; s/^\[  SKIPPED \] (.*) \([0-9]+ ms\)$/\1/' |
    cut -c 1-60 || true)
  skips=$((skips + skipped))
  if ((status == 0)); then
    passed+=("$name")
    if ((skipped)); then
      echo "passed, $skipped part$( ((skipped == 1)) || echo s) skipped ($((SECONDS - started)) s): $why$( ((skipped == 1)) || echo ', ...')"
    else
      echo "passed ($((SECONDS - started)) s)"
    fi
  else
    failed+=("$name")
    failed_logs+=("$log")
    echo "FAILED ($((SECONDS - started)) s), log: $log"
    tail -n 40 "$log" | cut -c 1-76 | sed 's/^/    /'
  fi
}

# Every build directory is configured with all of its options, so nothing
# cached by one phase leaks into another.
suite() {  # build directory, compiler, sanitize
  local dir=$1 compiler=$2 sanitize=$3
  cmake -S . -B "$dir" -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOXPEEK_TESTS=ON \
    -DMOXPEEK_SANITIZE="$sanitize" -DMOXPEEK_FUZZ=OFF -DMOXPEEK_BENCH=OFF -DMOXPEEK_WERROR=ON >/dev/null &&
    cmake --build "$dir" -j "$jobs" &&
    (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300)
}

memcheck() {
  local valgrind="valgrind --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect -q"
  $valgrind build/tests/unit_tests --gtest_brief=1 &&
    $valgrind build/tests/posix_tests --gtest_brief=1 &&
    (cd build && MOXPEEK_TEST_WRAPPER="$valgrind" ctest --output-on-failure -j "$jobs" --timeout 600 -L e2e)
}

formatting() {
  local files
  files=$(git ls-files '*.cpp' '*.hpp')
  # shellcheck disable=SC2086
  clang-format --dry-run --Werror $files
}

e2e_repeated() {  # times
  (cd build && ctest --output-on-failure -j "$jobs" --timeout 300 -L e2e --repeat "until-fail:$1")
}

phase "plain build" suite build g++ OFF
if ((repeat)); then
  phase "end-to-end tests, $repeat times" e2e_repeated "$repeat"
fi
if ((!quick)); then
  phase "valgrind memcheck" memcheck
  phase "sanitizer build" suite build-sanitize g++ ON
  phase "clang++ build" suite build-clang clang++ OFF
  phase "formatting" formatting
  phase "s390x under qemu" scripts/cross-test.sh s390x
  phase "armhf under qemu" scripts/cross-test.sh armhf
  phase "win64 under wine, and its zip" scripts/package.sh win64
  phase "win32 under wine" scripts/cross-test.sh win32
  phase "DOS in DOSBox, and its zip" scripts/package.sh dos
  phase "fuzzing, ${MOXPEEK_FUZZ_SECONDS:-60} s" scripts/fuzz.sh "${MOXPEEK_FUZZ_SECONDS:-60}"
  phase "Debian package" scripts/package.sh
  phase "behind a telnet daemon" scripts/telnetd-test.sh
  phase "benchmark, smoke run" scripts/bench.sh --short
fi

total=$((${#passed[@]} + ${#failed[@]}))
skipped_words=""
if ((skips)); then
  skipped_words=", $skips part$( ((skips == 1)) || echo s) skipped (tests whose tools cannot run in their phase, under valgrind, qemu or the sanitizers; see above)"
fi
if ((${#failed[@]})); then
  # How each failure showed itself, last, where a reader of the run's end
  # sees it: a test's own failure lines, a crash or a time-out, a program
  # that could not start.
  for i in "${!failed[@]}"; do
    echo "why ${failed[$i]} failed (${failed_logs[$i]}):"
    grep -m 8 -A 4 -E ': Failure$|\*\*\*(Failed|Exception|Timeout)|^wine: |^err:|[Uu]nhandled|[Ss]egmentation fault' \
      "${failed_logs[$i]}" | cut -c 1-76 | head -n 24 | sed 's/^/    /'
  done
  echo "moxPeek tests: ${#failed[@]} of $total phases FAILED: $(IFS=';'; echo "${failed[*]}" | sed 's/;/; /g')$skipped_words"
  exit 1
fi
if ((repeat)); then
  echo "moxPeek tests: the end-to-end tests passed $repeat times over$skipped_words"
elif ((quick)); then
  echo "moxPeek tests: the quick run passed$skipped_words (the full run: scripts/test.sh)"
else
  echo "moxPeek tests: all $total phases passed$skipped_words"
fi

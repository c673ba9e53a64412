#!/usr/bin/env bash
# Builds the door and its tests for another machine with Debian's cross
# compilers and runs them under qemu-user: the unit tests, and the end-to-
# end tests with every door they start run by the emulator.
#   scripts/cross-test.sh s390x   big-endian, 64-bit
#   scripts/cross-test.sh armhf   32-bit ARM
#   scripts/cross-test.sh arm64   64-bit ARM
#   scripts/cross-test.sh win64   Windows, 64-bit, under wine (win32: 32-bit)
#   scripts/cross-test.sh dos     DOS (DJGPP), in DOSBox
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: cross-test.sh s390x|armhf|arm64|win64|win32|dos}
case $target in
  s390x) triple=s390x-linux-gnu qemu=qemu-s390x ;;
  armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
  arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  win64 | win32 | dos) ;;
  *) echo "cross-test.sh: no such target: $target" >&2; exit 64 ;;
esac
. scripts/packages.sh

if [ "$target" = dos ]; then
  # DOS: the door and its unit tests built with the DJGPP cross compiler
  # (built once per machine), then run in DOSBox with no display: the unit
  # tests, the DOS layer's own on DOSBox's interrupts, timer and files, and
  # the door as a DOS host starts it against the POSIX door's bytes; then
  # in a window on a virtual display, keys typed on its live console.
  need_packages cmake make g++ binutils libgtest-dev python3 dosbox file xvfb xdotool imagemagick
  djgpp=$(scripts/dos-toolchain.sh)
  dir=build-dos
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/djgpp.cmake -DMOXPEEK_DJGPP="$djgpp" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOXPEEK_TESTS=ON -DMOXPEEK_GTEST_SOURCE=/usr/src/googletest \
    -DMOXPEEK_WERROR=ON >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
  file "$dir/moxpeek.exe"
  if [ ! -x build/moxpeek ] || [ ! -x build/moxpeek-screen ]; then
    cmake -S . -B build -DMOXPEEK_TESTS=ON >/dev/null
    cmake --build build -j "$(nproc)" --target moxpeek moxpeek-screen >/dev/null
  fi
  python3 tests/dos/unit_test.py "$dir" "$PWD"
  python3 tests/dos/door_test.py "$dir" build/moxpeek "$PWD"
  python3 tests/dos/screen_test.py "$dir" build "$PWD"
  # DOSBox's live console in a window on a virtual display, keys typed.
  python3 tests/dos/live_test.py "$dir" build/moxpeek "$PWD"
  exit
fi

if [[ $target == win* ]]; then
  # Windows: the door and its unit tests built with mingw-w64 and run under
  # wine (the 32-bit wine for win32), then the end-to-end tests of this
  # machine's build run the Windows door under wine on pipes, the line a
  # Windows door shares with a POSIX one: every byte compared.
  if [ "$target" = win32 ]; then
    mingw=g++-mingw-w64-i686-posix wine_package=wine32:i386
    if [ "$(id -u)" -eq 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
      dpkg --add-architecture i386
    fi
  else
    mingw=g++-mingw-w64-x86-64-posix wine_package=wine64
  fi
  need_packages cmake make g++ libgtest-dev python3 file "$mingw" wine "$wine_package"
  export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$PWD/build-$target/wine}
  use_wine "$target"
  dir=build-$target
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw.cmake -DMOXPEEK_WINDOWS="$target" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOXPEEK_TESTS=ON -DMOXPEEK_GTEST_SOURCE=/usr/src/googletest \
    -DMOXPEEK_WERROR=ON -DMOXPEEK_WINE="$MOXPEEK_WINE" >/dev/null
  cmake --build "$dir" -j "$(nproc)" >/dev/null
  file "$dir/moxpeek.exe"
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 300)
  # The run on a console, which wine makes of a terminal: ctest has none.
  # The terminal's input is a pipe that stays open and silent: at the end
  # of its input, script would type the terminal's end-of-file character,
  # which wine's raw console reads as a key (Ctrl+@).
  rm -f "$dir/console-test.xml"
  (cd "$dir" && timeout 120 script -qec "$MOXPEEK_WINE tests/windows_layer_tests.exe --gtest_filter=WinSessionTest.* \
    --gtest_output=xml:console-test.xml" /dev/null < <(sleep 130) >/dev/null) || true
  if ! grep -q 'result="completed"' "$dir/console-test.xml" 2>/dev/null || grep -q '<failure' "$dir/console-test.xml"; then
    cat "$dir/console-test.xml" 2>/dev/null || echo "cross-test.sh: the console test left no report" >&2
    exit 1
  fi
  echo "ok   a run on the console leaves it as it was"
  # The harness is this machine's: the plain build's, or one of its own.
  if [ ! -x build/tests/e2e_tests ]; then
    cmake -S . -B build -DMOXPEEK_TESTS=ON >/dev/null
    cmake --build build -j "$(nproc)" --target e2e_tests moxpeek >/dev/null
  fi
  # Left out: what only POSIX has (signals, terminals, descriptors), the
  # usage text's toolchain, and a reader that goes away (a Windows pipe
  # tells a writer only when it writes; the rows' bounds are a native
  # start's).
  MOXPEEK_TEST_WRAPPER=$MOXPEEK_WINE MOXPEEK_TEST_BINARY="$PWD/$dir/moxpeek.exe" build/tests/e2e_tests --gtest_brief=1 \
    --gtest_filter='Lines/RunTest.*/pipes:Lines/PageTest.*/pipes:SlowLine.QuestionAndAnswerOnNonBlockingPipes:*pipes_input_ends*:-*WithoutArgumentPrintsUsage*'
  # A Windows host's DOOR32.SYS socket, through a host program of the
  # tests' own, against the POSIX door's bytes.
  python3 tests/windows/door32_test.py "$dir" build/moxpeek "$PWD"
  exit
fi
need_packages cmake make "g++-$triple" qemu-user libgtest-dev strace

dir=build-cross-$target
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake -DMOXPEEK_CROSS="$target" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOXPEEK_TESTS=ON -DMOXPEEK_GTEST_SOURCE=/usr/src/googletest -DMOXPEEK_SANITIZE=OFF -DMOXPEEK_FUZZ=OFF \
  -DMOXPEEK_BENCH=OFF -DMOXPEEK_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
file "$dir/moxpeek"
export MOXPEEK_TEST_WRAPPER="$qemu -L /usr/$triple"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 300)

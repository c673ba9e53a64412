#!/usr/bin/env bash
# Builds the door and its tests for another machine with Debian's cross
# compilers and runs them under qemu-user: the unit tests, and the end-to-
# end tests with every door they start run by the emulator.
#   scripts/cross-test.sh s390x   big-endian, 64-bit
#   scripts/cross-test.sh armhf   32-bit ARM
#   scripts/cross-test.sh arm64   64-bit ARM
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: cross-test.sh s390x|armhf|arm64}
case $target in
  s390x) triple=s390x-linux-gnu qemu=qemu-s390x ;;
  armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
  arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  *) echo "cross-test.sh: no such target: $target" >&2; exit 64 ;;
esac
. scripts/packages.sh
need_packages cmake make "g++-$triple" qemu-user libgtest-dev strace

dir=build-cross-$target
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake -DMOXPEEK_CROSS="$target" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMOXPEEK_TESTS=ON -DMOXPEEK_GTEST_SOURCE=/usr/src/googletest -DMOXPEEK_SANITIZE=OFF -DMOXPEEK_FUZZ=OFF \
  -DMOXPEEK_BENCH=OFF -DMOXPEEK_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
file "$dir/moxpeek"
export MOXPEEK_TEST_WRAPPER="$qemu -L /usr/$triple"
(cd "$dir" && ctest --output-on-failure -j "$(nproc)" --timeout 300)

#!/usr/bin/env bash
# Builds the Debian package, then checks it: lintian must report no
# errors, and the unpacked package must run a whole door session (under
# qemu-user for another machine's package) and draw a preview.
#   scripts/package.sh          amd64 (this machine), in build-package/
#   scripts/package.sh arm64    or armhf, cross-built, in build-package-ARCH/
#   scripts/package.sh win64    or win32: a zip for Windows, in build-package-ARCH/
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-$(dpkg --print-architecture)}
. scripts/packages.sh

if [[ $arch == win64 || $arch == win32 ]]; then
  # A zip for Windows sysops: the door, the default screen, the sample
  # callers, the manual as text and the entries of Windows hosts, every
  # text with CR LF line ends.
  need_packages zip man-db groff-base dos2unix
  scripts/cross-test.sh "$arch" >/dev/null
  out=build-package-$arch
  rm -rf "$out" && mkdir -p "$out/moxpeek"
  strip=$([ "$arch" = win64 ] && echo x86_64 || echo i686)-w64-mingw32-strip
  cp "build-$arch/moxpeek.exe" data/MOXPEEK.ANS "$out/moxpeek/"
  "$strip" "$out/moxpeek/moxpeek.exe"
  mkdir -p "$out/moxpeek/sample" "$out/moxpeek/examples"
  cp data/sample/* "$out/moxpeek/sample/"
  cp examples/windows/* "$out/moxpeek/examples/"
  MANWIDTH=78 man -l docs/moxpeek.1 2>/dev/null | col -bx > "$out/moxpeek/MOXPEEK.TXT"
  for text in "$out/moxpeek/MOXPEEK.TXT" "$out/moxpeek/examples/"*; do
    unix2dos -q "$text"
  done
  (cd "$out/moxpeek" && zip -q -r -X "../moxpeek-1.1-$arch.zip" .)
  unzip -l "$out/moxpeek-1.1-$arch.zip"
  exit
fi
need_packages cmake make g++ libgtest-dev dpkg-dev lintian ansilove file man-db

# The package's maintainer: whoever packages it, named as Debian's own
# tools take it (DEBFULLNAME and DEBEMAIL); without them, the project's
# contact (CMakeLists.txt).
options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DMOXPEEK_TESTS=ON -DMOXPEEK_SANITIZE=OFF
         -DMOXPEEK_FUZZ=OFF -DMOXPEEK_BENCH=OFF)
if [ -n "${DEBEMAIL:-}" ]; then
  options+=("-DMOXPEEK_MAINTAINER=${DEBFULLNAME:-moxPeek packager} <$DEBEMAIL>")
else
  options+=(-UMOXPEEK_MAINTAINER)  # not a packager's name left over from an earlier build
fi
wrapper=
if [ "$arch" = "$(dpkg --print-architecture)" ]; then
  dir=build-package
  objdump=objdump
else
  case $arch in
    arm64) triple=aarch64-linux-gnu qemu=qemu-aarch64 ;;
    armhf) triple=arm-linux-gnueabihf qemu=qemu-arm ;;
    s390x) triple=s390x-linux-gnu qemu=qemu-s390x ;;
    *) echo "package.sh: cannot build for $arch" >&2; exit 64 ;;
  esac
  need_packages "g++-$triple" qemu-user
  dir=build-package-$arch
  objdump=$triple-objdump
  wrapper="$qemu -L /usr/$triple"
  options+=(-DCMAKE_TOOLCHAIN_FILE=cmake/cross.cmake -DMOXPEEK_CROSS="$arch" -DMOXPEEK_GTEST_SOURCE=/usr/src/googletest)
fi
cmake -S . -B "$dir" "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" >/dev/null
if [ -n "$wrapper" ]; then
  # The C library versions the binaries need: the newest symbol version
  # they take from it.
  glibc=$("$objdump" -T "$dir/moxpeek" "$dir/cp437-view" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' |
          sort -V | tail -n 1)
  cmake -S . -B "$dir" "${options[@]}" -DMOXPEEK_DEBIAN_DEPENDS="libc6 (>= $glibc)" >/dev/null
fi
rm -f "$dir"/moxpeek_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(ls "$dir"/moxpeek_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb"

echo "== lintian"
lintian --fail-on error --info "$deb"

echo "== the unpacked package"
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
MOXPEEK_TEST_WRAPPER="$wrapper" MOXPEEK_TEST_BINARY="$unpacked/usr/bin/moxpeek" \
  ${wrapper:+$wrapper} "$dir/tests/e2e_tests" \
  --gtest_filter='Lines/PageTest.WholeRunForAFullRecord/terminal:Question.AnswerKeys:OtherHosts/WholeRun.*/door_sys' \
  --gtest_brief=1
if [ -z "$wrapper" ]; then
  "$unpacked/usr/bin/moxpeek-preview" -o "$unpacked/preview.png"
  file "$unpacked/preview.png"
fi
for page in moxpeek moxpeek-preview cp437-view; do
  warnings=$(man --warnings -l "$unpacked/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "man -l $page.1.gz warns: $warnings" >&2
    exit 1
  fi
done
echo "manual pages render without warnings"
